// Every figure and name whole, in every language: each screen drawn at the width the smallest
// window (1060 × 680) gives its content and at the width the default window gives it, the whole
// window at both sizes on each screen, and every other picture of snapshot mode, over the sample
// report with two of its findings held back (their tool cannot run here). A view may cut a text
// that does not fit (a path, a sentence's long word), but never an amount, a count or a name: a
// text cut in a figure style, a cut text that carries digits (outside the path style, which may
// shorten a path), the name of a project, a source or a finding, or a held-back finding's reason
// cut before the name of its tool fails, naming the picture, what should have shown and what did.
#include "AppClock.h"
#include "Demo/DemoReport.h"
#include "DesignSystem/Type.h"
#include "InterfaceStrings.h"
#include "LaunchOptions.h"
#include "MainWindow.h"
#include "PlenwickApp.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Shell/Sidebar.h"
#include "Snapshot.h"
#include "Support/ShownScreenWidth.h"
#include "Support/SnapshotLanguageFixture.h"
#include "Support/CoreStrings.h"
#include "Tools/ProcessError.h"
#include "ViewPicture.h"

#include <QRegularExpression>
#include <QSet>

namespace plenwick {
namespace {

// A cut that must not happen: what of it shows the fault.
struct Fault {
    QString picture;
    QString text;
    QString shown;
};

bool hasDigit(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

// The cuts of `record` that took part of a figure or a name. `names` holds every name and every
// word of one, folded: a wrapping text cuts one word at a time, in capitals where it is shown so.
// `tools` holds each held-back finding's reason with the name of the tool it is about: a reason
// may lose its end, never its tool.
QList<Fault> faults(const Type::CutRecord& record, const QSet<QString>& names, const QHash<QString, QString>& tools,
                    const QString& picture)
{
    QList<Fault> found;
    for (const Type::CutRecord::Cut& cut : record.cuts()) {
        const bool figure =
            cut.style.tabularDigits || (cut.style.design != TextStyle::Design::monospaced && hasDigit(cut.text));
        const auto tool = tools.constFind(cut.text);
        const bool toolCut = tool != tools.constEnd() && !cut.shown.contains(*tool);
        if (figure || toolCut || names.contains(cut.text.trimmed().toCaseFolded()))
            found.append({picture, cut.text, cut.shown});
    }
    return found;
}

// The sample with two of its findings held back as a machine without their tools has them:
// the uv cache with uv missing, the npm cache with npm found only where another account can
// change it. Each reason in the language of the scan, with the tool it names.
QHash<QString, QString> holdBack(ScanReport& report)
{
    const QHash<QString, std::pair<QString, QString>>
        reasons{{QStringLiteral("uv-cache"),
                 {QStringLiteral("uv"), ProcessError::notFound(QStringLiteral("uv")).description()}},
                {QStringLiteral("npm-cache"),
                 {QStringLiteral("npm"),
                  ProcessError::untrusted(QStringLiteral("npm"), QStringLiteral("/opt/shared/bin")).description()}}};
    QHash<QString, QString> tools;
    for (ModuleResult& module : report.modules) {
        for (CleanupItem& item : module.items) {
            const auto reason = reasons.constFind(item.id);
            if (reason == reasons.constEnd())
                continue;
            item.removal =
                RemovalStrategy::runCommand(reason->first, {QStringLiteral("cache"), QStringLiteral("clean")});
            item.toolUnavailable = reason->second;
            tools.insert(reason->second, reason->first);
        }
    }
    return tools;
}

void addName(QSet<QString>& names, const QString& name)
{
    names.insert(name.toCaseFolded());
    // A line may break after a hyphen too: "Docker-" on one line, "Festplattenabbild" cut on
    // the next.
    for (const QString& word : name.split(QRegularExpression(QStringLiteral("[ \\-]")), Qt::SkipEmptyParts))
        names.insert(word.toCaseFolded());
    for (const QString& word : name.split(u' ', Qt::SkipEmptyParts))
        names.insert(word.toCaseFolded());
}

class WholeFigures : public testkit::SnapshotLanguageFixture, public ::testing::WithParamInterface<const char*> {
protected:
};

TEST_P(WholeFigures, NoViewCutsAFigureOrANameAtTheSmallestOrTheDefaultSize)
{
    const QString language = QString::fromLatin1(GetParam());
    testkit::StagedModel& model = scannedIn(language);
    ASSERT_TRUE(model.report());
    ScanReport report = *model.report();
    const QHash<QString, QString> tools = holdBack(report);
    ASSERT_EQ(tools.size(), 2);
    model.setReport(report);
    model.selectAllSafe();

    QSet<QString> names;
    for (const Project& project : model.report()->projects)
        addName(names, project.name);
    for (const ModuleID id : allCases<ModuleID>())
        addName(names, displayName(id));
    for (const CleanupItem& item : model.report()->allItems())
        addName(names, item.title());

    QList<Fault> found;
    // Laid out and drawn once, then drawn again at another density, which every painted view
    // draws afresh for: what that last drawing cut is what the picture shows, not what a pass on
    // the way to the final size did.
    const auto draw = [&](QWidget& view, const QString& picture, ViewPicture::Options options) {
        ViewPicture::render(view, options);
        const Type::CutRecord record;
        options.ratio = 2.0;
        ViewPicture::render(view, options);
        found += faults(record, names, tools, picture);
    };

    // Each screen as wide as each window gives it (its scroll bar left out where it scrolls).
    const QList<QSize> windows{MainWindow::minimumSize, MainWindow::defaultSize};
    for (const QSize window : windows) {
        for (const Route route : allRoutes()) {
            model.setRoute(route);
            const int detail = testkit::shownScreenWidth(model, window);
            const QString where = QStringLiteral("%1 at %2 wide").arg(routeName(route)).arg(detail);
            const std::unique_ptr<QWidget> screen(RootView::makeScreen(route, model));
            draw(*screen, where, {Appearance::light, detail, std::nullopt, 1.0, true});
            RootView root(model);
            draw(root,
                 QStringLiteral("the %1 × %2 window on %3")
                     .arg(window.width())
                     .arg(window.height())
                     .arg(routeName(route)),
                 {Appearance::light, window.width(), window.height(), 1.0, false});
        }
    }

    // The sheets, onboarding and the menu bar's views, at their own sizes.
    const qint64 selected = model.selectedItems().size();
    const QFuture<Receipt> run = Snapshot::dryRun(model);
    ASSERT_TRUE(await(QFuture<void>(run)));
    const Receipt done = run.result();
    Snapshot::Stage stage{model, done, Snapshot::issuesReceipt(done, AppClock::nowInWholeSeconds()),
                          Snapshot::cleaningProgress(selected, done.bytesFreed())};
    for (const Snapshot::Picture& picture : Snapshot::pictures()) {
        if (picture.frame.width == Snapshot::kRouteWidth)
            continue;
        const AppModel::Phase phase = model.phase();
        {
            const std::unique_ptr<QWidget> view = picture.build(stage);
            draw(*view, picture.stem, {Appearance::light, picture.frame.width, picture.frame.height, 1.0, true});
        }
        model.setPhase(phase);
    }

    QStringList lines;
    for (const Fault& fault : found)
        lines << QStringLiteral("%1: \"%2\" shown as \"%3\"").arg(fault.picture, fault.text, fault.shown);
    lines.removeDuplicates();
    EXPECT_TRUE(lines.isEmpty()) << language.toStdString() << ":\n" << lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, WholeFigures, ::testing::Values("en", "de", "es", "fr", "pt-PT"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).remove(u'-').toStdString();
                         });

} // namespace
} // namespace plenwick

// The clean-up screen's states: a finding of each class and a command finding inspected (one
// whose tool cannot run here among them), the
// note on hidden selections, no match, the evidence open, the window scrolled down the list with
// the inspector pinned beside a row clicked far down; and the clean sheets: confirm with
// commands, confirm stopped by settings that cannot be trusted, cleaning, done, done with issues,
// done with a prune whose total was not counted, done with commands whose end was not seen, and
// done after an unreadable history.

#include "screens/ScreenStates.h"

#include "Demo/DemoReport.h"
#include "InterfaceText.h"
#include "Screens/CleanFlow/CleaningSheet.h"
#include "Screens/CleanFlow/ConfirmSheet.h"
#include "Screens/CleanFlow/DoneSheet.h"
#include "Screens/Cleanup/CleanupChecklist.h"
#include "Screens/Cleanup/CleanupView.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Shell/RootView.h"
#include "MainWindow.h"
#include "Support/CoreStrings.h"
#include "Tools/ProcessError.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044; // the default window less the sidebar's ideal width
constexpr int kScreenHeight = 1180;

// The sample report with its pnpm store pruned by pnpm's own command.
ScanReport sampleWithCommand()
{
    ScanReport report = DemoReport::report();
    for (ModuleResult& group : report.modules)
        for (CleanupItem& item : group.items)
            if (item.id == QLatin1String("pnpm-store"))
                item.removal = RemovalStrategy::runCommand(QStringLiteral("pnpm"),
                                                           {QStringLiteral("store"), QStringLiteral("prune")});
    return report;
}

void publishReport(ScreenStage& stage, const ScanReport& report)
{
    stage.model().setReport(report);
    stage.model().setPhase(AppModel::Phase::done());
    stage.model().selectAllSafe();
}

void publish(ScreenStage& stage)
{
    publishReport(stage, sampleWithCommand());
}

// The sample with npm's cache cleared by npm's own command, and npm not installed.
void publishWithoutTool(ScreenStage& stage)
{
    ScanReport report = sampleWithCommand();
    for (ModuleResult& group : report.modules)
        for (CleanupItem& item : group.items)
            if (item.id == QLatin1String("npm-cache")) {
                item.removal = RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                                           {QStringLiteral("npm"), QStringLiteral("cache"),
                                                            QStringLiteral("clean"), QStringLiteral("--force")});
                item.toolUnavailable =
                    CoreStrings::localizedf(QStringLiteral("Could not find %@ on this Mac."), QStringLiteral("npm"));
            }
    publishReport(stage, report);
}

// The screen with `id` inspected as a click on its row would, and the evidence open or not.
QWidget* inspecting(ScreenStage& stage, const QString& id, bool evidence = false)
{
    auto* view = static_cast<CleanupView*>(RootView::makeScreen(Route::cleanup, stage.model()));
    if (auto* list = view->findChild<CleanupChecklist*>(QStringLiteral("checklist"))) {
        for (const CleanupItem& item : stage.model().report()->allItems())
            if (item.id == id)
                Q_EMIT list->inspectRequested(item);
    }
    view->setShowsWhy(evidence);
    return view;
}

ScreenState screenState(const QString& name, std::function<void(ScreenStage&)> arrange,
                        std::function<QWidget*(ScreenStage&)> make)
{
    return {name, kDetailWidth, kScreenHeight, std::move(arrange), std::move(make)};
}

Receipt sampleReceipt(bool withIssues)
{
    Receipt receipt;
    const auto entry = [](const char* id, const char* title, quint64 bytes, RemovalMethod method,
                          std::optional<Regeneration> way) {
        ReceiptEntry e;
        e.itemID = QString::fromUtf8(id);
        e.title = QString::fromUtf8(title);
        e.bytes = bytes;
        e.method = method;
        e.regeneratedBy = std::move(way);
        return e;
    };
    receipt.entries = {
        entry("derived-data", "DerivedData", 8053063680, RemovalMethod::deleted,
              Regeneration::action(QStringLiteral("Build the project again in Xcode"))),
        entry("npm-cache", "npm cache", 5475516416, RemovalMethod::deleted,
              Regeneration::command(QStringLiteral("npm install"))),
        entry("uv-cache", "uv cache", 3113851289, RemovalMethod::deleted,
              Regeneration::command(QStringLiteral("uv sync"))),
        entry("lantern-node-modules", "lantern", 3221225472, RemovalMethod::trashed,
              Regeneration::command(QStringLiteral("pnpm install"))),
        entry("vscode-cache", "VS Code caches", 237436109, RemovalMethod::deleted,
              Regeneration::automatic(QStringLiteral("Rebuilt on next launch"))),
    };
    if (withIssues) {
        ReceiptEntry refused = entry("pip-cache", "pip cache", 0, RemovalMethod::refused, std::nullopt);
        refused.note = QStringLiteral("A process still has files open inside it.");
        ReceiptEntry failed = entry("brew-downloads", "Homebrew downloads", 0, RemovalMethod::failed, std::nullopt);
        ReceiptEntry partial = entry("crash-reports", "Crash reports", 400000000, RemovalMethod::deleted, std::nullopt);
        partial.pathFailures =
            QStringList{QStringLiteral("~/Library/Logs/DiagnosticReports/Retired: permission denied")};
        partial.note = QStringLiteral("1 path could not be removed: permission denied.");
        receipt.entries.append({refused, failed, partial});
    }
    return receipt;
}

// The window at its default size on the clean-up screen, scrolled to the list's end, after a click
// on the lowest row in view: the row stays where it was, the inspector beside it.
QWidget* pinnedInspector(ScreenStage& stage)
{
    stage.model().setRoute(Route::cleanup);
    auto* root = new RootView(stage.model());
    root->resize(MainWindow::defaultSize);
    root->show();
    QCoreApplication::processEvents();
    auto* view = root->findChild<CleanupView*>();
    auto* list = root->findChild<CleanupChecklist*>(QStringLiteral("checklist"));
    auto* area = view ? qobject_cast<QScrollArea*>(view->scaffold()->page()) : nullptr;
    if (!list || !area)
        return root;
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QRect shown(list->mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
    QString lowest;
    for (const QString& id : list->rowIDs())
        if (shown.contains(list->rowRect(id)))
            lowest = id;
    if (lowest.isEmpty())
        return root;
    const QRect row = list->rowRect(lowest);
    const QPointF at(row.left() + 80, row.center().y());
    const QPointF global = list->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list, &release);
    QCoreApplication::processEvents();
    return root;
}

// The done sheet over the sample report (the free space before is unknown here).
QWidget* done(ScreenStage& stage, const Receipt& receipt)
{
    return new DoneSheet(stage.model(), receipt);
}

// A prune that claimed more than the scan measured, whose engine then did not answer: nothing of
// it is counted, while the volume shows more free space than before (other programs' doing). Its
// title in the language shown, as a clean-up records the finding's.
Receipt uncountedReceipt()
{
    ReceiptEntry prune;
    prune.itemID = QStringLiteral("docker.buildCache");
    prune.moduleID = ModuleID::docker;
    prune.title = CoreStrings::localized(QStringLiteral("Build cache"));
    prune.method = RemovalMethod::command;
    prune.regeneratedBy = Regeneration::command(QStringLiteral("docker build"));
    prune.note = CoreStrings::localizedf(
        QStringLiteral("%@ said it freed more than Plenwick measured, and gave no answer when asked again."),
        QStringLiteral("docker"));
    Receipt receipt;
    receipt.entries = {prune};
    return receipt;
}

// Two commands that stopped their own keeper, so that how they ended could not be seen: one had
// emptied part of its cache by then, the other nothing. Their notes in the language shown.
Receipt endNotSeenReceipt()
{
    const QString unseen = ProcessError::endNotSeen().description();
    ReceiptEntry some;
    some.itemID = QStringLiteral("npm-cache");
    some.moduleID = ModuleID::node;
    some.title = QStringLiteral("npm cache");
    some.bytes = 2147483648;
    some.method = RemovalMethod::command;
    some.regeneratedBy = Regeneration::command(QStringLiteral("npm install"));
    some.note = unseen;
    some.pathFailures = QStringList{unseen};
    some.endNotSeen = true;
    ReceiptEntry nothing = some;
    nothing.itemID = QStringLiteral("uv-cache");
    nothing.moduleID = ModuleID::python;
    nothing.title = QStringLiteral("uv cache");
    nothing.bytes = 0;
    nothing.method = RemovalMethod::failed;
    nothing.regeneratedBy = std::nullopt;
    nothing.pathFailures = std::nullopt;
    Receipt receipt;
    receipt.entries = {some, nothing};
    return receipt;
}

// The sample published, the volume showing 400 MB more free than before the clean-up.
void notCounted(ScreenStage& s)
{
    publish(s);
    if (const std::optional<DiskInfo>& disk = s.model().report()->disk)
        s.model().setFreeBytesBeforeClean(disk->freeBytes - 400'000'000);
}

const ScreenStates::Registrar cleanup(QStringLiteral("cleanup"), [] {
    QList<ScreenState> states{
        screenState(QStringLiteral("protectedInspected"), publish,
                    [](ScreenStage& s) { return RootView::makeScreen(Route::cleanup, s.model()); }),
        screenState(QStringLiteral("safeInspected"), publish,
                    [](ScreenStage& s) { return inspecting(s, QStringLiteral("derived-data")); }),
        screenState(QStringLiteral("reviewProjectInspected"), publish,
                    [](ScreenStage& s) { return inspecting(s, QStringLiteral("tidepool-target")); }),
        screenState(QStringLiteral("commandInspected"), publish,
                    [](ScreenStage& s) { return inspecting(s, QStringLiteral("pnpm-store")); }),
        screenState(QStringLiteral("commandWithoutTool"), publishWithoutTool,
                    [](ScreenStage& s) { return inspecting(s, QStringLiteral("npm-cache")); }),
        screenState(QStringLiteral("evidenceOpen"), publish,
                    [](ScreenStage& s) { return inspecting(s, QStringLiteral("lantern-node-modules"), true); }),
        [] {
            ScreenState pinned{QStringLiteral("pinnedInspector-window"), MainWindow::defaultSize.width(),
                               MainWindow::defaultSize.height(), publish, pinnedInspector};
            pinned.snapshotting = false;
            return pinned;
        }(),
        screenState(
            QStringLiteral("hiddenSelection"),
            [](ScreenStage& s) {
                publish(s);
                s.model().setPendingCleanupFilter(CleanupFilter::review);
            },
            [](ScreenStage& s) { return RootView::makeScreen(Route::cleanup, s.model()); }),
        screenState(
            QStringLiteral("noMatch"),
            [](ScreenStage& s) {
                publish(s);
                s.model().setSearchQuery(QStringLiteral("kubernetes"));
            },
            [](ScreenStage& s) { return RootView::makeScreen(Route::cleanup, s.model()); }),
        {QStringLiteral("confirmWithCommands"), 0, std::nullopt,
         [](ScreenStage& s) {
             publish(s);
             QSet<QString> selection = s.model().selection();
             selection.insert(QStringLiteral("pnpm-store"));
             selection.insert(QStringLiteral("lantern-node-modules"));
             s.model().setSelection(selection);
             s.model().requestClean();
         },
         [](ScreenStage& s) { return new ConfirmSheet(s.model()); }},
        {QStringLiteral("confirmSettingsUntrusted"), 0, std::nullopt,
         [](ScreenStage& s) {
             publish(s);
             s.defaults().setText(Preferences::protectedPathsKey, DemoReport::home() + QStringLiteral("/Work"));
             s.model().requestClean();
         },
         [](ScreenStage& s) { return new ConfirmSheet(s.model()); }},
        {QStringLiteral("cleaning"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             return new CleaningSheet(CleanProgress{3, 7, QStringLiteral("DerivedData"), 13'529'000'000ULL});
         }},
        {QStringLiteral("cleaningWaitsForHistory"),
         0,
         std::nullopt,
         {},
         [](ScreenStage&) {
             return new CleaningSheet(CleanProgress{0, 7, QString(), 0}, nullptr, true);
         }},
        {QStringLiteral("done"), 0, std::nullopt, publish,
         [](ScreenStage& s) { return done(s, sampleReceipt(false)); }},
        {QStringLiteral("doneWithIssues"), 0, std::nullopt, publish,
         [](ScreenStage& s) { return done(s, sampleReceipt(true)); }},
        {QStringLiteral("doneNotCounted"), 0, std::nullopt, notCounted,
         [](ScreenStage& s) { return done(s, uncountedReceipt()); }},
        {QStringLiteral("doneHistoryUnreadable"), 0, std::nullopt,
         [](ScreenStage& s) {
             publish(s);
             s.model().setHistorySaveFailed(true);
         },
         [](ScreenStage& s) { return done(s, Receipt()); }},
        {QStringLiteral("doneHistoryBusy"), 0, std::nullopt,
         [](ScreenStage& s) {
             publish(s);
             s.model().setHistorySaveFailed(true);
             s.model().setHistoryBusy(true);
         },
         [](ScreenStage& s) { return done(s, Receipt()); }},
    };
    // Stopped for one change to the settings the file did not take, and for two, in each language;
    // and nothing counted of a prune, in each language.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                    QStringLiteral("fr"), QStringLiteral("pt-PT")}) {
        ScreenState notCountedIn{QStringLiteral("doneNotCounted-%1").arg(language), 0, std::nullopt, notCounted,
                                 [](ScreenStage& s) { return done(s, uncountedReceipt()); }};
        notCountedIn.language = language;
        states.append(notCountedIn);
        ScreenState endNotSeen{QStringLiteral("doneEndNotSeen-%1").arg(language), 0, std::nullopt, publish,
                               [](ScreenStage& s) { return done(s, endNotSeenReceipt()); }};
        endNotSeen.language = language;
        states.append(endNotSeen);
        for (const int changes : {1, 2}) {
            ScreenState state{(changes == 1 ? QStringLiteral("doneSettingsNotSaved-%1")
                                            : QStringLiteral("doneSettingsNotSavedTwo-%1"))
                                  .arg(language),
                              0, std::nullopt,
                              [changes](ScreenStage& s) {
                                  publish(s);
                                  QStringList named{text("Protect %@", {QStringLiteral("~/.cargo/registry")})};
                                  if (changes > 1)
                                      named.append(text("%@: %@",
                                                        {text("Scan %@", {displayName(ModuleID::python)}),
                                                         engineText(QStringLiteral("Off"))}));
                                  s.model().setCleanStoppedForSettings(named);
                              },
                              [](ScreenStage& s) { return done(s, Receipt()); }};
            state.language = language;
            states.append(state);
        }
    }
    return states;
});

} // namespace
} // namespace plenwick

// The duplicates screen's states: empty, comparing, with groups, with copies whose paths outrun
// their lines, after a move to the Trash, its review dialog, and the move refused for a change of
// the settings not saved. Nothing is compared or moved:
// the duplicates work is replaced by fixed reports.

#include "screens/DuplicateSamples.h"
#include "screens/ScreenStates.h"

#include "Demo/DemoReport.h"
#include "InterfaceText.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Operations/DuplicatesOperation.h"
#include "Screens/Duplicates/DuplicatesReviewDialog.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/Shell/RootView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cerrno>
#include <thread>

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044;

QString exports()
{
    return DemoReport::home() + QStringLiteral("/Downloads/Exports");
}

DuplicateFile copy(const QString& name, quint64 bytes)
{
    DuplicateFile file;
    file.path = exports() + u'/' + name;
    file.logicalBytes = bytes;
    file.allocatedBytes = bytes;
    return file;
}

DuplicateReport sampleReport()
{
    DuplicateReport report;
    report.root = exports();
    report.groups = {
        DuplicateGroup{QStringLiteral("a1"),
                       {copy(QStringLiteral("Orbit-2.4.1.ipa"), 184'300'000),
                        copy(QStringLiteral("Orbit-2.4.1 copy.ipa"), 184'300'000),
                        copy(QStringLiteral("old/Orbit-2.4.1.ipa"), 184'300'000)}},
        DuplicateGroup{QStringLiteral("b2"),
                       {copy(QStringLiteral("app-release.apk"), 42'800'000),
                        copy(QStringLiteral("backup/app-release.APK"), 42'800'000)}},
        DuplicateGroup{QStringLiteral("c3"),
                       {copy(QStringLiteral("notes.txt"), 12'000), copy(QStringLiteral("notes (1).txt"), 12'000)}},
    };
    report.skipped = {exports() + QStringLiteral("/node_modules"), exports() + QStringLiteral("/.git")};
    return report;
}

void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The duplicates screen whose comparisons answer `report` at once (or, `blocking`, only when
// cancelled), whose moves to the Trash move nothing, and whose history is never read.
DuplicatesView* duplicates(ScreenStage& stage, bool blocking = false, const DuplicateReport& report = sampleReport())
{
    DuplicateSamples::install(stage, report, blocking);
    return new DuplicatesView(stage.model());
}

DuplicatesView* compared(ScreenStage& stage, const DuplicateReport& report = sampleReport())
{
    DuplicatesView* view = duplicates(stage, false, report);
    view->scan(report.root);
    waitUntil([view] { return !view->state().busy; });
    return view;
}

void tick(DuplicatesView* view, int card, int row)
{
    const QString path = view->state().report->groups.at(card).files.at(row).path;
    view->groupList()->rowFor(path)->findChild<QAbstractButton*>(QStringLiteral("tickBox"))->click();
}

// A change the user made to the settings that the file did not take: it stands, as one another
// program's lock kept from the file.
void notSaved(ScreenStage& stage, const SettingsChanges::Asked& asked)
{
    stage.model().writeSettings(
        nullptr,
        [](const Preferences&) {
            errno = EWOULDBLOCK;
            return false;
        },
        {}, asked);
    stage.model().awaitScreenWork();
}

const ScreenStates::Registrar duplicatesStates(QStringLiteral("duplicates"), [] {
    QList<ScreenState> states{
        {QStringLiteral("empty"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return RootView::makeScreen(Route::duplicates, s.model()); }},
        {QStringLiteral("comparing"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             DuplicatesView* view = duplicates(s, true);
             view->scan(exports());
             return view;
         }},
        {QStringLiteral("groups"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             DuplicatesView* view = compared(s);
             tick(view, 0, 1);
             return view;
         }},
        {QStringLiteral("message"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             DuplicatesView* view = compared(s);
             tick(view, 0, 1);
             tick(view, 0, 2);
             view->clean();
             waitUntil([view] { return !view->state().busy; });
             return view;
         }},
        {QStringLiteral("longPaths"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             DuplicatesView* view = compared(s, DuplicateSamples::longPaths());
             tick(view, 0, 1);
             return view;
         }},
        {QStringLiteral("review"),
         DuplicatesReviewDialog::kWidth,
         std::nullopt,
         {},
         [](ScreenStage&) {
             QStringList paths;
             for (int i = 0; i < 14; ++i)
                 paths.append(exports() + QStringLiteral("/builds/Orbit-2.4.%1.ipa").arg(i));
             return new DuplicatesReviewDialog(paths);
         }},
        // Two copies whose paths just outrun their line: the list as tall as both.
        {QStringLiteral("reviewLongPaths"),
         DuplicatesReviewDialog::kWidth,
         std::nullopt,
         {},
         [](ScreenStage&) {
             const DuplicateReport report = DuplicateSamples::longPaths();
             return new DuplicatesReviewDialog(
                 {report.groups.at(0).files.at(1).path, report.groups.at(1).files.at(1).path});
         }},
    };
    // The move refused while a folder the user protected after the comparison is not saved, in
    // each language (protected before it, its copies would not be offered at all).
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                    QStringLiteral("fr"), QStringLiteral("pt-PT")}) {
        ScreenState refused{QStringLiteral("notSaved-%1").arg(language),
                            kDetailWidth,
                            std::nullopt,
                            {},
                            [](ScreenStage& s) {
                                DuplicatesView* view = compared(s);
                                tick(view, 0, 1);
                                notSaved(s,
                                         {text("Protect %@", {QStringLiteral("~/Downloads/Exports")}),
                                          Preferences::protectedPathsKey, exports(), true});
                                view->clean();
                                waitUntil([view] { return view->state().message.has_value(); });
                                return view;
                            }};
        refused.language = language;
        states.append(refused);
    }
    return states;
});

} // namespace
} // namespace plenwick

// The duplicates and history screens' states: the duplicates screen empty, comparing, with
// groups, after a move to the Trash and its review dialog; the history empty, unreadable, long
// (with "Show all"), with no match, with a receipt of trashed, failed and command entries, and
// its outcome chip. Nothing is compared or moved: the duplicates work is replaced by fixed
// reports, and the histories are files written into a folder of this program's own.

#include "screens/ScreenStates.h"

#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Demo/DemoReport.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Screens/Duplicates/DuplicatesOperation.h"
#include "Screens/Duplicates/DuplicatesReviewDialog.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/History/HistoryView.h"
#include "Screens/RootView.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>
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

// Three groups of made-up copies under the exports folder: three copies of one 184,300,000-byte
// file, two copies whose names differ only in the case of the extension, and two small text files.
// Two folders are listed as skipped so the screen has something to show for them.
DuplicateReport sampleReport()
{
    DuplicateReport report;
    report.root = exports();
    report.groups = {
        DuplicateGroup{QStringLiteral("a1"), {copy(QStringLiteral("Orbit-2.4.1.ipa"), 184'300'000),
                                              copy(QStringLiteral("Orbit-2.4.1 copy.ipa"), 184'300'000),
                                              copy(QStringLiteral("old/Orbit-2.4.1.ipa"), 184'300'000)}},
        DuplicateGroup{QStringLiteral("b2"), {copy(QStringLiteral("app-release.apk"), 42'800'000),
                                              copy(QStringLiteral("backup/app-release.APK"), 42'800'000)}},
        DuplicateGroup{QStringLiteral("c3"), {copy(QStringLiteral("notes.txt"), 12'000),
                                              copy(QStringLiteral("notes (1).txt"), 12'000)}},
    };
    report.skipped = {exports() + QStringLiteral("/node_modules"), exports() + QStringLiteral("/.git")};
    return report;
}

// Polls for up to 5000 ms, handing the event loop at most 10 ms per pass so queued results from
// the operation get delivered. It returns whether or not `done` became true, so after a timeout
// the caller carries on with whatever state the view has reached.
void waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The duplicates screen whose comparisons answer the sample report at once (or, `blocking`,
// only when cancelled), whose moves to the Trash move nothing, and whose history is never read.
DuplicatesView* duplicates(ScreenStage& stage, bool blocking = false)
{
    // Each service is replaced, so the operation never touches the disk and every picture comes
    // out the same on each run.
    DuplicatesOperation::Services services;
    // Both paths are ignored. When `blocking`, it wakes every 5 ms to check for cancellation,
    // which keeps the view busy until it is cancelled; either way it answers with the fixed
    // sample.
    services.compare = [blocking](const QString&, const QString&, const CancellationTest& isCancelled) {
        while (blocking && !isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return sampleReport();
    };
    services.trash = [](const DuplicateReport& report, const QSet<QString>& selection, const SafetyGuard&,
                        const CancellationTest&) {
        Receipt receipt;
        // A new id on each call, but a fixed time, so the drawn date never changes.
        receipt.id = QUuid::createUuid();
        receipt.performedAt = DemoReport::anchor();
        for (const DuplicateGroup& group : report.groups)
            for (const DuplicateFile& file : group.files)
                if (selection.contains(file.path)) {
                    ReceiptEntry entry;
                    entry.itemID = file.path;
                    entry.paths = {file.path};
                    // Only the first selected file in report order counts as trashed, and each
                    // later one is refused with 0 bytes. For example, ticking rows 1 and 2 of the
                    // first group trashes "Orbit-2.4.1 copy.ipa" for 184,300,000 bytes and refuses
                    // "old/Orbit-2.4.1.ipa", so one receipt shows both outcomes.
                    entry.method = receipt.entries.isEmpty() ? RemovalMethod::trashed : RemovalMethod::refused;
                    entry.bytes = entry.method == RemovalMethod::trashed ? file.logicalBytes : 0;
                    receipt.entries.append(entry);
                }
        return receipt;
    };
    // The history reads as empty, and appending reports success without writing anything.
    services.loadHistory = [] { return QList<Receipt>(); };
    services.appendHistory = [](const Receipt&) { return true; };
    // Made-up copies: every export may be ticked.
    services.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
    DuplicatesOperation::install(stage.model(), services);
    return new DuplicatesView(stage.model());
}

DuplicatesView* compared(ScreenStage& stage)
{
    // The non-blocking compare answers at once, so the wait returns as soon as the view has taken
    // in the result.
    DuplicatesView* view = duplicates(stage);
    view->scan(exports());
    waitUntil([view] { return !view->state().busy; });
    return view;
}

void tick(DuplicatesView* view, int card, int row)
{
    // `card` indexes the report's groups and `row` that group's files, so the view must already
    // hold a report, as it does after `compared`. The click goes through the row's own tick box,
    // as a user's would, rather than setting the selection directly.
    const QString path = view->state().report->groups.at(card).files.at(row).path;
    view->groupList()->rowFor(path)->findChild<QAbstractButton*>(QStringLiteral("tickBox"))->click();
}

// A folder of this program's own for the histories it draws.
QString historyFolder(const QString& name)
{
    // Created once, on first use, and shared by every state in the run, so each state must pass
    // its own name to keep its files apart. The folder and its contents are removed when the
    // program exits. `mkpath` also succeeds when the folder already exists.
    static QTemporaryDir root;
    const QString folder = root.filePath(name);
    QDir().mkpath(folder);
    return folder;
}

ReceiptEntry entry(const QString& id, const QString& title, ModuleID module, RemovalMethod method, quint64 bytes)
{
    ReceiptEntry e;
    e.itemID = id;
    e.title = title;
    e.moduleID = module;
    e.method = method;
    e.bytes = bytes;
    // A single made-up path, the home folder joined to the id, so every entry has something to
    // list.
    e.paths = {DemoReport::home() + QStringLiteral("/") + id};
    return e;
}

QList<Receipt> sampleHistory(int count)
{
    QList<Receipt> receipts;
    const QDateTime anchor = DemoReport::anchor();
    for (int i = 0; i < count; ++i) {
        Receipt r;
        // The last twelve digits are `i + 1`, padded with zeros, which gives each receipt a
        // distinct id that is stable from run to run.
        r.id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i + 1, 12, 10, QLatin1Char('0')));
        // Each receipt is nine days older than the one before, plus `i % 5` hours. For example, i
        // = 2 gives the anchor less 18 days and 2 hours, in UTC.
        r.performedAt = QDateTime::fromSecsSinceEpoch(anchor.toSecsSinceEpoch() - qint64(i) * 86400 * 9 - 3600 * (i % 5),
                                                      QTimeZone::utc());
        // Only the newest receipt mixes the trashed, failed, command and deleted methods. The
        // others each hold two deleted entries, e.g. i = 3 gives "Cache 3" at 200,000,000 + 3 ×
        // 37,000,000 = 311,000,000 bytes.
        if (i == 0) {
            ReceiptEntry trashed = entry(QStringLiteral("Library/Developer/Xcode/DerivedData"), QStringLiteral("DerivedData"),
                                         ModuleID::xcode, RemovalMethod::trashed, 8'400'000'000);
            trashed.classification = Classification::safe;
            trashed.regeneratedBy = Regeneration::automatic(QStringLiteral("Xcode rebuilds it on the next build."));
            // Nothing is ever created at this path. The trashGone state depends on that.
            trashed.trashedPaths = QStringList{DemoReport::home() + QStringLiteral("/.local/share/Trash/files/DerivedData")};
            ReceiptEntry failed = entry(QStringLiteral(".gradle/caches"), QStringLiteral("Gradle caches"), ModuleID::android,
                                        RemovalMethod::failed, 0);
            failed.note = QStringLiteral("The folder is in use by another process.");
            ReceiptEntry command = entry(QStringLiteral("docker.builder"), QStringLiteral("Docker build cache"),
                                         ModuleID::docker, RemovalMethod::command, 3'100'000'000);
            command.action = QStringLiteral("docker builder prune --force");
            command.regeneratedBy = Regeneration::command(QStringLiteral("docker buildx build ."));
            command.classification = Classification::review;
            ReceiptEntry deleted = entry(QStringLiteral(".npm/_cacache"), QStringLiteral("npm cache"), ModuleID::node,
                                         RemovalMethod::deleted, 1'250'000'000);
            deleted.regeneratedBy = Regeneration::command(QStringLiteral("npm ci"));
            r.entries = {trashed, failed, command, deleted};
        } else {
            r.entries = {entry(QStringLiteral("cache-%1").arg(i), QStringLiteral("Cache %1").arg(i), ModuleID::node,
                               RemovalMethod::deleted, 200'000'000 + quint64(i) * 37'000'000),
                         entry(QStringLiteral("derived-%1").arg(i), QStringLiteral("DerivedData"), ModuleID::xcode,
                               RemovalMethod::deleted, 900'000'000)};
        }
        receipts.append(r);
    }
    return receipts;
}

QString writeHistory(const QString& name, const QByteArray& bytes)
{
    const QString folder = historyFolder(name);
    // If the file cannot be opened, nothing is written and the folder is still returned, so the
    // screen reads it as a history with no file.
    QFile file(folder + QStringLiteral("/history.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return folder;
}

// The screen with its history read (a picture shows what was read, not the reading).
HistoryView* history(ScreenStage& stage, const std::optional<QString>& folder)
{
    auto* view = new HistoryView(stage.model());
    // With no folder given, the store points at the empty "none" folder, so the load finds no file
    // at all.
    view->setHistoryStore(HistoryStore(folder.value_or(historyFolder(QStringLiteral("none")))));
    view->load();
    return view;
}

HistoryView* loaded(ScreenStage& stage, const QString& name, int count)
{
    // Each state passes a different name, so no state reads a file another state wrote.
    return history(stage, writeHistory(name, HistoryCodec::encode(sampleHistory(count))));
}

const ScreenStates::Registrar duplicatesStates(QStringLiteral("duplicates"), [] {
    return QList<ScreenState>{
        {QStringLiteral("empty"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) { return RootView::makeScreen(Route::duplicates, s.model()); }},
        {QStringLiteral("comparing"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             // No wait here: the blocking compare keeps the view busy, and the picture is taken
             // mid-comparison.
             DuplicatesView* view = duplicates(s, true);
             view->scan(exports());
             return view;
         }},
        {QStringLiteral("groups"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             DuplicatesView* view = compared(s);
             tick(view, 0, 1);
             return view;
         }},
        {QStringLiteral("message"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             // Two copies of the first group are ticked, so the fake trash service trashes one and
             // refuses the other before the message is drawn.
             DuplicatesView* view = compared(s);
             tick(view, 0, 1);
             tick(view, 0, 2);
             view->clean();
             waitUntil([view] { return !view->state().busy; });
             return view;
         }},
        {QStringLiteral("review"), DuplicatesReviewDialog::kWidth, std::nullopt, {},
         [](ScreenStage&) {
             QStringList paths;
             // Fourteen paths, numbered 0 to 13, to fill the dialog's list.
             for (int i = 0; i < 14; ++i)
                 paths.append(exports() + QStringLiteral("/builds/Orbit-2.4.%1.ipa").arg(i));
             return new DuplicatesReviewDialog(paths);
         }},
    };
});

const ScreenStates::Registrar historyStates(QStringLiteral("history"), [] {
    return QList<ScreenState>{
        {QStringLiteral("empty"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) { return history(s, std::nullopt); }},
        {QStringLiteral("unreadable"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) { return history(s, writeHistory(QStringLiteral("unreadable"), "{ broken")); }},
        {QStringLiteral("list"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) { return loaded(s, QStringLiteral("list"), 11); }},
        {QStringLiteral("noMatch"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("noMatch"), 3);
             // The query appears in none of the sample's titles, ids or actions.
             view->setQuery(QStringLiteral("terraform"));
             return view;
         }},
        {QStringLiteral("receipt"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("receipt"), 2);
             // Selects the first row, so its receipt's details are what the picture shows.
             view->select(0);
             return view;
         }},
        // The sample's Trash locations are not there: the window says so.
        {QStringLiteral("trashGone"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("trashGone"), 2);
             view->select(0);
             // Nothing of a picture reaches the desktop's file manager.
             view->setFileRevealer(nullptr);
             if (auto* button = view->findChild<QAbstractButton*>(QStringLiteral("showInTrashButton")))
                 button->click();
             return view;
         }},
        {QStringLiteral("chipFiltered"), kDetailWidth, std::nullopt, {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("chip"), 4);
             // Among the four receipts, only the newest holds a command entry, so the filter
             // narrows the list to that one.
             view->setOutcome(QStringLiteral("command"));
             return view;
         }},
    };
});

} // namespace
} // namespace plenwick

// The history screen's states: empty, unreadable, long (with "Show all"), with no match, with a
// receipt of trashed, failed and command entries and toolchains' paths, with its Trash locations gone, and its outcome
// chip, and that receipt in each of the five languages. The histories are files written into a
// folder of this program's own, in the words of the language a state is drawn in, as a clean-up
// in it records them (its findings' titles and notes; a way back is kept in English and read in
// the language of the moment).

#include "screens/ScreenStates.h"

#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "Demo/DemoReport.h"
#include "Desktop/FileRevealer.h"
#include "MainWindow.h"
#include "Screens/History/HistoryView.h"
#include "Support/CoreStrings.h"
#include "Support/ShownScreenWidth.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace plenwick {
namespace {

// Shows nothing: a picture never reaches the desktop's file manager.
class InertRevealer final : public FileRevealer {
public:
    void reveal(const QStringList&) override {}
    void showTrash(const QStringList&) override {}
};

constexpr int kDetailWidth = 1044;

// A folder of this program's own for the histories it draws.
QString historyFolder(const QString& name)
{
    static QTemporaryDir root;
    const QString folder = root.filePath(name);
    QDir().mkpath(folder);
    return folder;
}

// An entry of a finding titled `title` (an English title, recorded in the language of the moment).
ReceiptEntry entry(const QString& id, const QString& title, ModuleID module, RemovalMethod method, quint64 bytes)
{
    ReceiptEntry e;
    e.itemID = id;
    e.title = CoreStrings::localized(title);
    e.moduleID = module;
    e.method = method;
    e.bytes = bytes;
    e.paths = {DemoReport::home() + QStringLiteral("/") + id};
    return e;
}

QList<Receipt> sampleHistory(int count)
{
    QList<Receipt> receipts;
    const QDateTime anchor = DemoReport::anchor();
    for (int i = 0; i < count; ++i) {
        Receipt r;
        r.id = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(i + 1, 12, 10, QLatin1Char('0')));
        r.performedAt =
            QDateTime::fromSecsSinceEpoch(anchor.toSecsSinceEpoch() - qint64(i) * 86400 * 9 - 3600 * (i % 5),
                                          QTimeZone::utc());
        if (i == 0) {
            ReceiptEntry trashed =
                entry(QStringLiteral("Library/Developer/Xcode/DerivedData"), QStringLiteral("DerivedData"),
                      ModuleID::xcode, RemovalMethod::trashed, 8'400'000'000);
            trashed.classification = Classification::safe;
            trashed.regeneratedBy = Regeneration::action(QStringLiteral("Build the project again in Xcode"));
            trashed.trashedPaths =
                QStringList{DemoReport::home() + QStringLiteral("/.local/share/Trash/files/DerivedData")};
            ReceiptEntry failed = entry(QStringLiteral(".gradle/caches"), QStringLiteral("Gradle cache"),
                                        ModuleID::android, RemovalMethod::failed, 0);
            failed.note = CoreStrings::localized(QStringLiteral("Could not validate the directory tree."));
            ReceiptEntry command = entry(QStringLiteral("docker.builder"), QStringLiteral("Build cache"),
                                         ModuleID::docker, RemovalMethod::command, 3'100'000'000);
            command.action = QStringLiteral("docker builder prune --force");
            command.regeneratedBy = Regeneration::command(QStringLiteral("docker buildx build ."));
            command.classification = Classification::review;
            ReceiptEntry deleted = entry(QStringLiteral(".npm/_cacache"), QStringLiteral("npm cache"), ModuleID::node,
                                         RemovalMethod::deleted, 1'250'000'000);
            deleted.regeneratedBy = Regeneration::command(QStringLiteral("npm ci"));
            // Toolchains, whose names hold hyphens and versions: each path breaks only after a "/".
            ReceiptEntry archives = entry(QStringLiteral(".nvm/.cache/bin"), QStringLiteral("nvm download archives"),
                                          ModuleID::tools, RemovalMethod::deleted, 412'000'000);
            archives.paths = {DemoReport::home() + QStringLiteral("/.nvm/.cache/bin/node-v18.17.0-linux-x64"),
                              DemoReport::home() + QStringLiteral("/.nvm/.cache/bin/node-v20.5.1-linux-x64")};
            ReceiptEntry pythons = entry(QStringLiteral(".pyenv/versions"), QStringLiteral("pyenv versions"),
                                         ModuleID::python, RemovalMethod::deleted, 2'300'000'000);
            pythons.paths = {DemoReport::home() + QStringLiteral("/.pyenv/versions/3.11.0"),
                             DemoReport::home()
                                 + QStringLiteral("/.local/share/uv/python/cpython-3.11.0-linux-x86_64-gnu")};
            r.entries = {trashed, failed, command, deleted, archives, pythons};
        } else {
            static const QStringList caches{QStringLiteral("npm cache"), QStringLiteral("pnpm store"),
                                            QStringLiteral("Yarn cache")};
            r.entries = {entry(QStringLiteral("cache-%1").arg(i), caches.at(i % caches.size()), ModuleID::node,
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
    QFile file(folder + QStringLiteral("/history.json"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return folder;
}

// The screen with its history read (a picture shows what was read, not the reading).
HistoryView* history(ScreenStage& stage, const std::optional<QString>& folder)
{
    auto* view = new HistoryView(stage.model());
    view->setHistoryLoad(
        [store = HistoryStore(folder.value_or(historyFolder(QStringLiteral("none"))))] { return store.loadChecked(); });
    view->load();
    return view;
}

HistoryView* loaded(ScreenStage& stage, const QString& name, int count)
{
    return history(stage, writeHistory(name, HistoryCodec::encode(sampleHistory(count))));
}

const ScreenStates::Registrar historyStates(QStringLiteral("history"), [] {
    QList<ScreenState> states{
        {QStringLiteral("empty"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return history(s, std::nullopt); }},
        {QStringLiteral("unreadable"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return history(s, writeHistory(QStringLiteral("unreadable"), "{ broken")); }},
        {QStringLiteral("list"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return loaded(s, QStringLiteral("list"), 11); }},
        {QStringLiteral("noMatch"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("noMatch"), 3);
             view->setQuery(QStringLiteral("terraform"));
             return view;
         }},
        {QStringLiteral("receipt"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("receipt"), 2);
             view->select(0);
             return view;
         }},
        // The sample's Trash locations are not there: the window says so.
        {QStringLiteral("trashGone"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("trashGone"), 2);
             view->select(0);
             if (auto* button = view->findChild<QAbstractButton*>(QStringLiteral("showInTrashButton")))
                 button->click();
             return view;
         },
         // Nothing of a picture reaches the desktop's file manager.
         [](AppModel::Services& services) { services.desktop.fileRevealer = std::make_shared<InertRevealer>(); }},
        {QStringLiteral("chipFiltered"),
         kDetailWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) {
             HistoryView* view = loaded(s, QStringLiteral("chip"), 4);
             view->setOutcome(QStringLiteral("command"));
             return view;
         }},
    };
    // The long history with its first receipt open, in each language: its words, dates and
    // numbers as that language's users have them.
    for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
        ScreenState state{QStringLiteral("receipt-%1").arg(QString::fromLatin1(language)),
                          kDetailWidth,
                          std::nullopt,
                          {},
                          [language](ScreenStage& s) {
                              HistoryView* view =
                                  loaded(s, QStringLiteral("receipt-%1").arg(QString::fromLatin1(language)), 11);
                              view->select(0);
                              return view;
                          }};
        state.language = QString::fromLatin1(language);
        states.append(state);
        // The same at the width the smallest window gives the screen, where the entries' titles
        // have the least room beside their badge, outcome and amount.
        ScreenState smallest{QStringLiteral("receiptSmallest-%1").arg(QString::fromLatin1(language)),
                             0,
                             std::nullopt,
                             {},
                             [language](ScreenStage& s) {
                                 HistoryView* view =
                                     loaded(s, QStringLiteral("receiptSmallest-%1").arg(QString::fromLatin1(language)),
                                            11);
                                 view->select(0);
                                 return view;
                             }};
        smallest.language = QString::fromLatin1(language);
        smallest.widthIn = [](ScreenStage& s) {
            s.model().setRoute(Route::history);
            return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize);
        };
        states.append(smallest);
    }
    return states;
});

} // namespace
} // namespace plenwick

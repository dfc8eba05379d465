// How fast the history and duplicates screens answer the user, offscreen: over a generated
// history of N receipts (1 to 20 entries each, every removal method) the reader's load, the
// first paint after it, a search keystroke, a search that lists every receipt, an outcome
// change and a row click; the screen opening on a history of O receipts (1 to 3 entries each):
// its first paint (the reading state), the longest the event loop waits while the history is
// read and drawn, and the time until it shows; then the duplicates screen showing M groups (its
// first paint), one tick and a jump to a far group. One JSON line per step with the median and
// every run in milliseconds; every step includes drawing the window.
//
//     plenwick-history-screen-bench [--receipts N] [--open-receipts O] [--groups M]

#include "BenchJson.h"
#include "BenchSupport.h"
#include "PictureSupport.h"

#include "AppModel.h"
#include "Cleaning/HistoryCodec.h"
#include "Cleaning/HistoryStore.h"
#include "InterfaceStrings.h"
#include "Platform/DefaultsStore.h"
#include "Platform/HeapPolicy.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupList.h"
#include "Operations/DuplicatesOperation.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Screens/History/HistoryScreenLogic.h"
#include "Screens/History/HistoryView.h"
#include "Support/CoreStrings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>
#include <cmath>
#include <cstdio>

using namespace plenwick;

namespace {

void printLine(const QString& name, const std::vector<double>& seconds, const QJsonObject& extra = {})
{
    // Every run's figure beside the median: the first opening in a process (nothing of it drawn
    // yet) and the later ones differ, and a median of three hides which one was slow.
    QJsonArray each;
    for (const double s : seconds)
        each.append(std::round(s * 10000.0) / 10.0);
    QJsonObject line{{"name", name},
                     {"medianMs", bench::median(seconds) * 1000.0},
                     {"runs", int(seconds.size())},
                     {"runsMs", each}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        line.insert(it.key(), it.value());
    bench::printJsonLine(line);
}

void settle()
{
    QCoreApplication::processEvents();
}

// Everything the user would see drawn now.
void paint(QWidget& window)
{
    settle();
    (void)window.grab();
}

QList<Receipt> generate(int count, const QString& home, int mostEntries = 20)
{
    QRandomGenerator random(20261214);
    const RemovalMethod methods[] = {RemovalMethod::deleted, RemovalMethod::trashed, RemovalMethod::command,
                                     RemovalMethod::refused, RemovalMethod::failed};
    const QList<ModuleID> modules = allCases<ModuleID>();
    const QStringList words{QStringLiteral("DerivedData"), QStringLiteral("node_modules"), QStringLiteral("cache"),
                            QStringLiteral("Caches"),      QStringLiteral("build"),        QStringLiteral("wheels")};
    QList<Receipt> receipts;
    receipts.reserve(count);
    const qint64 newest = QDateTime::currentSecsSinceEpoch();
    for (int i = 0; i < count; ++i) {
        Receipt r;
        r.id = QUuid::createUuid();
        r.performedAt = QDateTime::fromSecsSinceEpoch(newest - qint64(i) * 3600, QTimeZone::utc());
        const int entries = 1 + int(random.bounded(mostEntries));
        for (int e = 0; e < entries; ++e) {
            ReceiptEntry entry;
            entry.itemID = QStringLiteral("item-%1-%2").arg(i).arg(e);
            entry.moduleID = modules.at(int(random.bounded(int(modules.size()))));
            entry.method = methods[(i + e) % 5];
            const QString word = words.at(int(random.bounded(int(words.size()))));
            entry.title = word + QStringLiteral(" ") + QString::number(e);
            entry.paths = {home + QStringLiteral("/Projects/app-%1/%2").arg(i % 300).arg(word)};
            const bool removed = entry.method != RemovalMethod::refused && entry.method != RemovalMethod::failed;
            entry.bytes = removed ? 1000 + quint64(random.bounded(quint64(5000000000ull))) : 0;
            if (entry.method == RemovalMethod::trashed)
                entry.trashedPaths = QStringList{home + QStringLiteral("/.local/share/Trash/files/") + word};
            if (entry.method == RemovalMethod::command) {
                entry.action = QStringLiteral("docker builder prune --force");
                entry.regeneratedBy = Regeneration::command(QStringLiteral("docker buildx build ."));
            } else if (removed) {
                entry.regeneratedBy = Regeneration::automatic(QStringLiteral("Rebuilt on the next build."));
            } else {
                entry.note = QStringLiteral("Refused: the folder is in use.");
            }
            r.entries.append(entry);
        }
        receipts.append(r);
    }
    return receipts;
}

bool writeHistory(const QString& folder, const QList<Receipt>& receipts)
{
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/history.json"));
    return file.open(QIODevice::WriteOnly) && file.write(HistoryCodec::encode(receipts)) >= 0;
}

// One opening of the screen, in seconds.
struct Opening {
    double firstPaint = 0;  // from its making to its first picture (the reading state)
    double longestWait = 0; // the longest the event loop was held until the history showed
    double shown = 0;       // from its making to the history drawn
};

Opening openScreen(AppModel& model)
{
    Opening opening;
    QElapsedTimer clock;
    clock.start();
    auto view = std::make_unique<HistoryView>(model);
    view->resize(1044, 820);
    view->show();
    paint(*view);
    opening.firstPaint = double(clock.nsecsElapsed()) / 1e9;

    // A zero-timer posted again each time it runs: how late it runs is how long the loop was held.
    qint64 posted = clock.nsecsElapsed();
    bool ticking = true;
    std::function<void()> tick = [&] {
        opening.longestWait = std::max(opening.longestWait, double(clock.nsecsElapsed() - posted) / 1e9);
        if (!ticking)
            return;
        posted = clock.nsecsElapsed();
        QTimer::singleShot(0, tick);
    };
    QTimer::singleShot(0, tick);
    while (view->isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Drawing what was read holds the loop as well.
    const qint64 before = clock.nsecsElapsed();
    paint(*view);
    opening.longestWait = std::max(opening.longestWait, double(clock.nsecsElapsed() - before) / 1e9);
    opening.shown = double(clock.nsecsElapsed()) / 1e9;
    ticking = false;
    QCoreApplication::processEvents();
    return opening;
}

DuplicateReport duplicateReport(int groups, const QString& home)
{
    DuplicateReport report;
    report.root = home + QStringLiteral("/Exports");
    for (int g = 0; g < groups; ++g) {
        DuplicateGroup group;
        group.hash = QStringLiteral("%1").arg(g, 64, 16, QLatin1Char('0'));
        const int files = 2 + g % 2;
        for (int f = 0; f < files; ++f) {
            DuplicateFile file;
            file.path = report.root + QStringLiteral("/build-%1/App-%2.ipa").arg(g).arg(f);
            file.logicalBytes = 5'000'000'000ull - quint64(g) * 1000;
            group.files.append(file);
        }
        report.groups.append(group);
    }
    return report;
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-history-screen-bench [--receipts N] [--open-receipts O] [--groups M]\n"
    "Times the history screen offscreen over N receipts (default 10,000), its opening on O\n"
    "receipts (default 100,000), and the duplicates screen over M groups (default 2,000).\n";

int main(int argc, char** argv)
{
    int receiptCount = 10000;
    int openCount = 100000;
    int groupCount = 2000;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--receipts"))
            receiptCount = arguments.count();
        else if (arguments.is("--open-receipts"))
            openCount = arguments.count();
        else if (arguments.is("--groups"))
            groupCount = arguments.count();
        else
            arguments.unknown();
    }
    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    // The program's own heap, as it sets it when it starts.
    HeapPolicy::apply();
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());

    QTemporaryDir home;
    AppModel::Services services;
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    services.preferences = Preferences(defaults, home.path());
    services.home = home.path();
    services.historyDirectory = home.filePath(QStringLiteral("history"));
    services.recordsDiskState = false;
    services.scanOperation = [](const ScanContext&, const AppModel::ModuleFinished&) { return ScanReport(); };
    AppModel model(services);

    // The screen opening on a long history, read by a model of its own.
    {
        AppModel::Services opening = services;
        opening.historyDirectory = home.filePath(QStringLiteral("opening"));
        QList<Receipt> receipts = generate(openCount, home.path(), 3);
        if (!writeHistory(*opening.historyDirectory, receipts)) {
            std::fprintf(stderr, "cannot write the history\n");
            return 1;
        }
        qsizetype openEntries = 0;
        for (const Receipt& r : receipts)
            openEntries += r.entries.size();
        receipts.clear();
        AppModel openingModel(opening);
        std::vector<double> firstPaints;
        std::vector<double> waits;
        std::vector<double> shown;
        for (int run = 0; run < 3; ++run) {
            const Opening o = openScreen(openingModel);
            firstPaints.push_back(o.firstPaint);
            waits.push_back(o.longestWait);
            shown.push_back(o.shown);
        }
        const QJsonObject what{{"receipts", openCount}, {"entries", int(openEntries)}};
        QJsonObject goal = what;
        goal.insert(QStringLiteral("goalMs"), 100);
        printLine(QStringLiteral("historyOpenFirstPaint"), firstPaints, goal);
        goal.insert(QStringLiteral("goalMs"), 50);
        printLine(QStringLiteral("historyOpenLongestEventLoopWait"), waits, goal);
        printLine(QStringLiteral("historyOpenShown"), shown, what);
    }

    // The history file.
    const QList<Receipt> generated = generate(receiptCount, home.path());
    if (!writeHistory(*services.historyDirectory, generated)) {
        std::fprintf(stderr, "cannot write the history\n");
        return 1;
    }
    qsizetype entries = 0;
    for (const Receipt& r : generated)
        entries += r.entries.size();
    const QJsonObject size{{"receipts", receiptCount}, {"entries", int(entries)}};

    std::vector<double> loads;
    for (int run = 0; run < 3; ++run)
        loads.push_back(bench::secondsOf([&] { (void)HistoryStore(*services.historyDirectory).loadChecked(); }));
    printLine(QStringLiteral("historyLoad"), loads, size);

    // First paint of the history: a new screen reads it on a thread of the model's as it comes
    // into view, then draws it; the reader's share (above) is taken out.
    std::vector<double> firstPaints;
    std::vector<double> withLoads;
    for (int run = 0; run < 3; ++run) {
        const double total = openScreen(model).shown;
        withLoads.push_back(total);
        firstPaints.push_back(std::max(0.0, total - bench::median(loads)));
    }
    // The difference of two noisy figures can come out at 0: the whole time stands beside it.
    QJsonObject firstPaintLine = size;
    firstPaintLine.insert(QStringLiteral("withLoadMs"), bench::median(withLoads) * 1000.0);
    printLine(QStringLiteral("historyFirstPaint"), firstPaints, firstPaintLine);

    HistoryView view(model);
    view.resize(1044, 820);
    view.load();
    view.show();
    paint(view);

    std::vector<double> keystrokes;
    const QString typed = QStringLiteral("node_modules 1");
    for (int round = 0; round < 3; ++round) {
        view.setQuery(QString());
        paint(view);
        for (qsizetype i = 1; i <= typed.size(); ++i)
            keystrokes.push_back(bench::secondsOf([&] {
                view.setQuery(typed.left(i));
                paint(view);
            }));
    }
    printLine(QStringLiteral("historySearchKeystroke"), keystrokes, size);

    std::vector<double> everything;
    for (int round = 0; round < 5; ++round) {
        view.setQuery(QString());
        paint(view);
        everything.push_back(bench::secondsOf([&] {
            view.setQuery(QStringLiteral("Projects"));
            paint(view);
        }));
    }
    printLine(QStringLiteral("historySearchListingAll"), everything,
              QJsonObject{{"receipts", receiptCount}, {"listed", int(view.visibleReceipts().size())}});

    view.setQuery(QString());
    paint(view);
    std::vector<double> outcomes;
    for (int round = 0; round < 2; ++round)
        for (const QString& outcome : HistoryScreenLogic::outcomes())
            outcomes.push_back(bench::secondsOf([&] {
                view.setOutcome(outcome);
                paint(view);
            }));
    printLine(QStringLiteral("historyOutcomeChange"), outcomes, size);

    view.setOutcome(QStringLiteral("All"));
    paint(view);
    std::vector<double> clicks;
    for (int i = 0; i < 8; ++i)
        clicks.push_back(bench::secondsOf([&] {
            view.select(i % 8);
            paint(view);
        }));
    printLine(QStringLiteral("historyRowClick"), clicks, size);

    // The duplicates screen.
    const DuplicateReport report = duplicateReport(groupCount, home.path());
    DuplicatesOperation::Services duplicateServices;
    duplicateServices.compare = [report](const QString&, const QString&, const CancellationTest&) { return report; };
    duplicateServices.staying = [](const DuplicateReport&, const SafetyGuard&) { return QHash<QString, QString>(); };
    model.installDuplicates(duplicateServices);
    std::vector<double> shows;
    std::vector<double> scrolls;
    std::vector<double> ticks;
    for (int run = 0; run < 3; ++run) {
        DuplicatesView duplicates(model);
        duplicates.resize(1044, 820);
        duplicates.show();
        paint(duplicates);
        QElapsedTimer timer;
        timer.start();
        duplicates.scan(report.root);
        while (duplicates.state().busy)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        paint(duplicates);
        shows.push_back(double(timer.nsecsElapsed()) / 1e9);
        for (int i = 0; i < std::min(4, groupCount); ++i) {
            const QString path = report.groups.at(i).files.at(1).path;
            auto* tick = duplicates.groupList()->rowFor(path)->findChild<QAbstractButton*>(QStringLiteral("tickBox"));
            ticks.push_back(bench::secondsOf([&] {
                tick->click();
                paint(duplicates);
            }));
        }
        // A jump to a far group: the rows in view are handed to its files.
        for (int i = 1; i <= 4 && groupCount > 0; ++i) {
            const QString path = report.groups.at(report.groups.size() * i / 5).files.at(0).path;
            scrolls.push_back(bench::secondsOf([&] {
                (void)duplicates.groupList()->rowFor(path);
                paint(duplicates);
            }));
        }
    }
    printLine(QStringLiteral("duplicatesShowGroups"), shows, QJsonObject{{"groups", groupCount}});
    printLine(QStringLiteral("duplicatesTick"), ticks, QJsonObject{{"groups", groupCount}});
    printLine(QStringLiteral("duplicatesScrollFar"), scrolls, QJsonObject{{"groups", groupCount}});
    return 0;
}

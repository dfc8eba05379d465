// The duplicates' whole road as the program runs it, over a folder of exports: the comparison
// (the scan), which copies stay, the report shown on the duplicates screen (offscreen, from the
// click that starts the comparison to the window drawn, through the model's own duplicates
// operation and the finder it uses), and the move of every group's second copy to the Trash.
//
//   plenwick-duplicates-road-bench [--groups N,N,…] [--layouts own,one] [--runs N] [--dir PARENT]
//                                  [--steps scan,stay,road,jdupes,move] [--watches some,no-instance,no-room,none]
//
// For each number of groups (1,000, 2,000, 5,000, 10,000 and 20,000 by default) and each layout,
// a temporary home is made under PARENT (by default /dev/shm, a tmpfs, where there is one; else
// the system's temporary folder) holding "Exports" with N groups of two identical 4 KB ".apk"
// archives, each group's content its own: "own" puts each group in a folder of its own, both
// copies named alike in every folder ("app-release.apk", "app-release-2.apk"), and "one" puts
// them all in "Exports" itself. HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into that home,
// so nothing of the real home is read and the Trash is the home's own. Each step runs N times
// (default 3): the move on a fixture made anew for each run. "jdupes -r -q" on the same folder,
// where jdupes is installed, is the comparison's outside anchor; where it is not, its line says
// so. The move runs once for each way the system may answer the move's ask for a watch on the
// folders above the copies (--watches): "some", the system's own; "no-instance", no inotify
// instance to be had (inotify_init1 fails, as where the account's instances are used up);
// "no-room", no room for an inotify watch (inotify_add_watch fails with ENOSPC, as where its
// watches are), fanotify as the system gives it in both; "none", neither an inotify instance nor
// a fanotify one.
// One JSON line per measured thing, in seconds (the median and every run), the move also in
// milliseconds a copy.

#include "BenchJson.h"
#include "BenchSupport.h"
#include "PictureSupport.h"

#include "AppModel.h"
#include "InterfaceStrings.h"
#include "Discovery/DuplicateScanner.h"
#include "Discovery/FolderMarkers.h"
#include "Operations/DuplicatesOperation.h"
#include "Platform/DefaultsStore.h"
#include "Platform/HeapPolicy.h"
#include "Screens/Duplicates/DuplicatesView.h"
#include "Support/CoreStrings.h"
#include "Support/DescriptorIO.h"
#include "Support/PathCodec.h"
#include "Support/StagedModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plenwick;

namespace {

constexpr qsizetype kArchiveBytes = 4096;

enum class Layout { own, one };

QString layoutName(Layout layout)
{
    return layout == Layout::own ? QStringLiteral("own") : QStringLiteral("one");
}

bool writeArchive(const QString& path, const QByteArray& contents, qint64 mtime)
{
    const int fd = ::open(PathCodec::encode(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, contents);
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    const bool dated = ::futimens(fd, times) == 0;
    return (::close(fd) == 0) && written && dated;
}

// How the system answers the move's ask for a watch.
enum class Watches { some, noInstance, noRoom, none };

QString watchesName(Watches watches)
{
    switch (watches) {
    case Watches::some:
        return QStringLiteral("some");
    case Watches::noInstance:
        return QStringLiteral("no-instance");
    case Watches::noRoom:
        return QStringLiteral("no-room");
    case Watches::none:
        return QStringLiteral("none");
    }
    return {};
}

// The system's notices, with its inotify instances or watches refused, or with fanotify refused as
// well.
class RefusedNotices final : public FolderNotices {
public:
    explicit RefusedNotices(Watches watches) : m_watches(watches) {}
    int inotifyInit(int flags) const override
    {
        if (m_watches == Watches::noInstance || m_watches == Watches::none) {
            errno = EMFILE;
            return -1;
        }
        return FolderNotices::inotifyInit(flags);
    }
    int inotifyAddWatch(int notices, const char* path, quint32 mask) const override
    {
        if (m_watches == Watches::noRoom) {
            errno = ENOSPC;
            return -1;
        }
        return FolderNotices::inotifyAddWatch(notices, path, mask);
    }
    int fanotifyInit(unsigned flags, unsigned eventFlags) const override
    {
        if (m_watches == Watches::none) {
            errno = EMFILE;
            return -1;
        }
        return FolderNotices::fanotifyInit(flags, eventFlags);
    }

private:
    Watches m_watches;
};

// One group's content: a zip's signature, then bytes of its own.
QByteArray archive(int group)
{
    std::mt19937_64 random(quint64(group) * 7919 + 1);
    QByteArray bytes(kArchiveBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
        const quint64 word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    std::memcpy(bytes.data(), "PK\x03\x04", 4);
    return bytes;
}

// A home with "Exports" holding `groups` pairs laid out as `layout`; the copies were written an
// hour ago, so they have settled.
class Fixture {
public:
    Fixture(const QString& parent, Layout layout, int groups) : m_dir(parent + QStringLiteral("/plenwick-road-XXXXXX"))
    {
        if (!m_dir.isValid())
            return;
        m_home = m_dir.path();
        const qint64 settled = QDateTime::currentSecsSinceEpoch() - 3600;
        QDir().mkpath(root());
        QDir().mkpath(m_home + QStringLiteral("/.config"));
        QDir().mkpath(m_home + QStringLiteral("/.local/share"));
        for (int g = 0; g < groups; ++g) {
            const QByteArray contents = archive(g);
            const QString number = QStringLiteral("%1").arg(g, 5, 10, QChar(u'0'));
            QStringList paths;
            if (layout == Layout::own) {
                const QString folder = root() + QStringLiteral("/build-") + number;
                if (!QDir().mkdir(folder))
                    return;
                paths = {folder + QStringLiteral("/app-release.apk"), folder + QStringLiteral("/app-release-2.apk")};
            } else {
                paths = {root() + QStringLiteral("/app-") + number + QStringLiteral(".apk"),
                         root() + QStringLiteral("/app-") + number + QStringLiteral("-2.apk")};
            }
            for (const QString& path : paths) {
                if (!writeArchive(path, contents, settled))
                    return;
            }
        }
        // The program and everything it starts look here, not in the real home.
        qputenv("HOME", PathCodec::encode(m_home));
        qputenv("XDG_CONFIG_HOME", PathCodec::encode(m_home + QStringLiteral("/.config")));
        qputenv("XDG_DATA_HOME", PathCodec::encode(m_home + QStringLiteral("/.local/share")));
        m_made = true;
    }

    bool made() const { return m_made; }
    QString home() const { return m_home; }
    QString root() const { return m_home + QStringLiteral("/Exports"); }

private:
    QTemporaryDir m_dir;
    QString m_home;
    bool m_made = false;
};

QJsonArray rounded(const std::vector<double>& seconds)
{
    QJsonArray each;
    for (const double s : seconds)
        each.append(std::round(s * 10000.0) / 10000.0);
    return each;
}

void printSeconds(const QString& name, const std::vector<double>& seconds, QJsonObject line)
{
    line.insert(QStringLiteral("name"), name);
    line.insert(QStringLiteral("medianS"), std::round(bench::median(seconds) * 10000.0) / 10000.0);
    line.insert(QStringLiteral("runsS"), rounded(seconds));
    bench::printJsonLine(line);
}

// The model as the program makes it, with its own duplicates operation and finder, over `home`.
std::unique_ptr<testkit::StagedModel> modelFor(const QString& home)
{
    AppModel::Services services;
    services.preferences = Preferences(std::make_shared<InMemoryDefaultsStore>(), home);
    services.home = home;
    services.historyDirectory = home + QStringLiteral("/.local/share/Plenwick");
    services.recordsDiskState = false;
    services.scanOperation = [](const ScanContext&, const AppModel::ModuleFinished&) { return ScanReport(); };
    auto model = std::make_unique<testkit::StagedModel>(services);
    model->installDuplicates(DuplicatesServices{});
    return model;
}

// From the comparison asked for to the report drawn: the duplicates operation compares on its
// worker, says which copies stay, and the screen shows what came back.
double showReport(AppModel& model, const QString& root, qsizetype* groupsShown)
{
    DuplicatesView view(model);
    view.resize(1044, 820);
    view.show();
    QCoreApplication::processEvents();
    (void)view.grab();
    QElapsedTimer clock;
    clock.start();
    view.scan(root);
    while (view.state().busy)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    (void)view.grab();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    *groupsShown = view.state().report ? view.state().report->groups.size() : -1;
    return seconds;
}

// Each group's second copy, in path order: what a user ticks to keep one copy of each.
QSet<QString> secondCopies(const DuplicateReport& report)
{
    QSet<QString> selection;
    for (const DuplicateGroup& group : report.groups) {
        if (group.files.size() > 1)
            selection.insert(group.files.at(1).path);
    }
    return selection;
}

struct Options {
    QList<int> groups{1000, 2000, 5000, 10000, 20000};
    QList<Layout> layouts{Layout::own, Layout::one};
    int runs = 3;
    QString parent;
    QStringList steps{QStringLiteral("scan"), QStringLiteral("stay"), QStringLiteral("road"), QStringLiteral("jdupes"),
                      QStringLiteral("move")};
    QList<Watches> watches{Watches::some};
};

int measure(const Options& options, Layout layout, int groups)
{
    const QJsonObject what{{"bench", "duplicates-road"}, {"layout", layoutName(layout)}, {"groups", groups}};
    const auto wants = [&](const char* step) { return options.steps.contains(QLatin1String(step)); };
    std::optional<Fixture> fixture;
    fixture.emplace(options.parent, layout, groups);
    if (!fixture->made()) {
        std::fprintf(stderr, "could not make %d groups under %s\n", groups, qPrintable(options.parent));
        return 1;
    }
    const QString home = fixture->home();
    const QString root = fixture->root();
    int status = 0;
    DuplicateReport report;

    if (wants("scan") || wants("stay") || wants("move")) {
        std::vector<double> times;
        for (int run = 0; run < (wants("scan") ? options.runs : 1); ++run)
            times.push_back(bench::secondsOf([&] { report = DuplicateScanner().scan(root, home, neverCancelled()); }));
        QJsonObject line = what;
        line.insert(QStringLiteral("groupsFound"), int(report.groups.size()));
        if (report.groups.size() != groups)
            status = 1;
        if (wants("scan"))
            printSeconds(QStringLiteral("scan"), times, line);
    }
    if (wants("stay")) {
        std::vector<double> times;
        QHash<QString, QString> staying;
        const SafetyGuard guard(home);
        for (int run = 0; run < options.runs; ++run)
            times.push_back(bench::secondsOf([&] { staying = DuplicateScanner().copiesThatStay(report, guard); }));
        QJsonObject line = what;
        line.insert(QStringLiteral("staying"), int(staying.size()));
        printSeconds(QStringLiteral("copiesThatStay"), times, line);
    }
    if (wants("road")) {
        const std::unique_ptr<testkit::StagedModel> model = modelFor(home);
        std::vector<double> times;
        qsizetype shown = 0;
        for (int run = 0; run < options.runs; ++run)
            times.push_back(showReport(*model, root, &shown));
        QJsonObject line = what;
        line.insert(QStringLiteral("groupsShown"), int(shown));
        if (shown != groups)
            status = 1;
        printSeconds(QStringLiteral("reportShown"), times, line);
    }
    if (wants("jdupes")) {
        const QString jdupes = QStandardPaths::findExecutable(QStringLiteral("jdupes"));
        QJsonObject line = what;
        if (jdupes.isEmpty()) {
            line.insert(QStringLiteral("name"), QStringLiteral("jdupes"));
            line.insert(QStringLiteral("absent"), true);
            bench::printJsonLine(line);
        } else {
            std::vector<double> times;
            int sets = 0;
            for (int run = 0; run < options.runs; ++run) {
                times.push_back(bench::secondsOf([&] {
                    QProcess process;
                    process.start(jdupes, {QStringLiteral("-r"), QStringLiteral("-q"), root});
                    process.waitForFinished(-1);
                    sets = int(process.readAllStandardOutput().count("\n\n"));
                }));
            }
            line.insert(QStringLiteral("groupsFound"), sets);
            printSeconds(QStringLiteral("jdupes"), times, line);
        }
    }
    if (wants("move")) {
        for (const Watches watches : options.watches) {
            std::vector<double> times;
            qsizetype trashed = 0;
            qsizetype copies = 0;
            for (int run = 0; run < options.runs; ++run) {
                // Each move on a home made anew: the last one emptied this one.
                if (run > 0 || watches != options.watches.first()) {
                    fixture.reset();
                    fixture.emplace(options.parent, layout, groups);
                    if (!fixture->made())
                        return 1;
                    report = DuplicateScanner().scan(fixture->root(), fixture->home(), neverCancelled());
                }
                const QSet<QString> selection = secondCopies(report);
                copies = selection.size();
                Receipt receipt;
                const SafetyGuard guard(fixture->home());
                DuplicateScanner scanner;
                if (watches != Watches::some)
                    scanner.folderNotices = std::make_shared<RefusedNotices>(watches);
                times.push_back(
                    bench::secondsOf([&] { receipt = scanner.trash(report, selection, guard, neverCancelled()); }));
                trashed = std::count_if(receipt.entries.cbegin(), receipt.entries.cend(),
                                        [](const ReceiptEntry& e) { return e.method == RemovalMethod::trashed; });
                if (trashed != copies)
                    status = 1;
            }
            QJsonObject line = what;
            line.insert(QStringLiteral("watches"), watchesName(watches));
            line.insert(QStringLiteral("copies"), int(copies));
            line.insert(QStringLiteral("trashed"), int(trashed));
            line.insert(QStringLiteral("perCopyMs"),
                        copies > 0 ? std::round(bench::median(times) / double(copies) * 1e6) / 1000.0 : 0.0);
            printSeconds(QStringLiteral("move"), times, line);
        }
    }
    return status;
}

QList<int> numbers(const char* text, bench::CommandLine& arguments)
{
    QList<int> made;
    for (const QByteArray& part : QByteArray(text).split(',')) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 1 || value > 99999)
            arguments.fail(std::string("--groups takes whole numbers from 1 to 99999, not \"") + text + "\"");
        made.append(value);
    }
    return made;
}

} // namespace

constexpr const char kUsage[] =
    "usage: plenwick-duplicates-road-bench [--groups N,N,...] [--layouts own,one] [--runs N] [--dir PARENT]\n"
    "                                      [--steps scan,stay,road,jdupes,move] [--watches "
    "some,no-instance,no-room,none]\n"
    "Times the duplicates' road over a home of N groups of two identical 4 KB .apk archives\n"
    "(default 1000,2000,5000,10000,20000), each group in a folder of its own (own) or all in one\n"
    "folder (one): the scan, which copies stay, the report shown on the screen offscreen, jdupes -r\n"
    "on the same folder where it is installed, and the move of every group's second copy to the\n"
    "Trash; each N runs (default 3). The homes are made under PARENT (default /dev/shm). The move runs\n"
    "once for each answer of the system to its ask for a watch on the folders above the copies: some\n"
    "(the system's own, the default), no-instance (no inotify instance), no-room (no room for an\n"
    "inotify watch) and none (neither inotify nor fanotify).\n";

int main(int argc, char** argv)
{
    Options options;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--groups")) {
            options.groups = numbers(arguments.value(), arguments);
        } else if (arguments.is("--layouts")) {
            options.layouts.clear();
            for (const QString& name : QString::fromUtf8(arguments.value()).split(u',', Qt::SkipEmptyParts)) {
                if (name == QLatin1String("own"))
                    options.layouts.append(Layout::own);
                else if (name == QLatin1String("one"))
                    options.layouts.append(Layout::one);
                else
                    arguments.fail("--layouts takes own and one, not \"" + name.toStdString() + "\"");
            }
        } else if (arguments.is("--runs")) {
            options.runs = arguments.count();
        } else if (arguments.is("--dir")) {
            options.parent = QDir::cleanPath(QDir(PathCodec::decode(arguments.value())).absolutePath());
        } else if (arguments.is("--steps")) {
            options.steps = QString::fromUtf8(arguments.value()).split(u',', Qt::SkipEmptyParts);
            for (const QString& step : options.steps) {
                if (!QStringList{"scan", "stay", "road", "jdupes", "move"}.contains(step))
                    arguments.fail("--steps takes scan, stay, road, jdupes and move, not \"" + step.toStdString()
                                   + "\"");
            }
        } else if (arguments.is("--watches")) {
            options.watches.clear();
            for (const QString& name : QString::fromUtf8(arguments.value()).split(u',', Qt::SkipEmptyParts)) {
                if (name == QLatin1String("some"))
                    options.watches.append(Watches::some);
                else if (name == QLatin1String("no-instance"))
                    options.watches.append(Watches::noInstance);
                else if (name == QLatin1String("no-room"))
                    options.watches.append(Watches::noRoom);
                else if (name == QLatin1String("none"))
                    options.watches.append(Watches::none);
                else
                    arguments.fail("--watches takes some, no-instance, no-room and none, not \"" + name.toStdString()
                                   + "\"");
            }
            if (options.watches.isEmpty())
                arguments.fail("--watches takes some, no-instance, no-room and none");
        } else {
            arguments.unknown();
        }
    }
    if (options.parent.isEmpty())
        options.parent = QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();

    picturekit::OffscreenPictures offscreen;
    QApplication app(argc, argv);
    // The program's own heap, as it sets it when it starts.
    HeapPolicy::apply();
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    QFile load(QStringLiteral("/proc/loadavg"));
    bench::printJsonLine(
        QJsonObject{{"bench", "duplicates-road"},
                    {"name", "machine"},
                    {"dir", options.parent},
                    {"processors", int(::sysconf(_SC_NPROCESSORS_ONLN))},
                    {"loadavg",
                     load.open(QIODevice::ReadOnly) ? QString::fromLatin1(load.readAll().trimmed()) : QString()}});
    int status = 0;
    for (const Layout layout : options.layouts) {
        for (const int groups : options.groups)
            status |= measure(options, layout, groups);
    }
    return status;
}

// Times deleting a large cache tree three ways on the same disk: `rm -rf`, the tree deleter, and
// the cleaner's removal of a safe finding (which has the guard walk the whole tree, then deletes
// it, counting what goes as it goes). Each round builds three identical trees in a temporary
// home's Library/Caches, flushes them to disk, then removes one with each, in an order that turns
// from round to round. Each removal is timed until the file system has written it (syncfs), after
// a flush of whatever came before, so that no way is charged for another's deferred writes. One
// JSON line per way: the median seconds of the rounds and its ratio to rm; the cleaner's line also
// gives how soon the cleaning sheet's figure first moved and the longest it then stood still
// while the tree went (the removal's reports, as the sheet receives them), and its ratio to rm and
// the guard's walk together. A fourth line times the guard's walk of the tree alone, the part of
// the cleaner's time that rm has no counterpart for. Each line also gives the processor time the
// way took (user and system, rm's own process for rm), which a busy machine disturbs far less
// than the wall clock. With --tree-at-a-time each way's tree is built just before it goes, so that
// only one is on the disk at once (a million files on a tmpfs).
//
//   plenwick-clean-bench [--files N] [--rounds R] [--dir PARENT] [--tree-at-a-time]

#include "BenchSupport.h"
#include "Cleaning/Cleaner.h"
#include "Cleaning/TreeDeleter.h"
#include "Support/PathCodec.h"
#include "Sizing/PathIdentities.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace plenwick;

namespace {

constexpr int kFilesPerFolder = 100;
constexpr int kFoldersPerGroup = 50;

// N small files (a block each) in folders of 100, folders in groups of 50: the shape of a
// package cache.
bool buildTree(const QString& root, int files)
{
    const QByteArray base = PathCodec::encode(root);
    if (::mkdir(base.constData(), 0755) != 0)
        return false;
    const char contents[200] = {'x'};
    for (int i = 0; i < files; ++i) {
        const int folder = i / kFilesPerFolder;
        const QByteArray group = base + "/group-" + QByteArray::number(folder / kFoldersPerGroup);
        const QByteArray leaf = group + "/folder-" + QByteArray::number(folder);
        if (i % kFilesPerFolder == 0) {
            if (folder % kFoldersPerGroup == 0 && ::mkdir(group.constData(), 0755) != 0)
                return false;
            if (::mkdir(leaf.constData(), 0755) != 0)
                return false;
        }
        const QByteArray file = leaf + "/file-" + QByteArray::number(i) + ".bin";
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, contents, sizeof contents) != ssize_t(sizeof contents)) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
}

bool removeWithRm(const QString& path)
{
    const std::string target = PathCodec::encode(path).toStdString();
    const char* argv[] = {"rm", "-rf", "--", target.c_str(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "rm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {}
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool removeWithDeleter(const QString& home, const QString& path)
{
    const std::optional<PathIdentity> identity = PathIdentity::read(path);
    if (!identity)
        return false;
    try {
        TreeDeleter::standard()->remove(home, path, *identity);
        return true;
    } catch (...) {
        return false;
    }
}

// The cleaner's removal of `finding`, noting when the sheet's figure would have moved: how long
// after the start it first did, and the longest it then stood still until the end.
bool performWatched(const Cleaner& cleaner, const CleanupItem& finding, const SafetyGuard& guard,
                    std::vector<double>& firstUpdates, std::vector<double>& longestStills)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::vector<Clock::time_point> updates;
    const ReceiptEntry entry =
        cleaner.perform(finding, guard, false, {}, [&](quint64, quint64) { updates.push_back(Clock::now()); });
    const Clock::time_point end = Clock::now();
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    firstUpdates.push_back(seconds((updates.empty() ? end : updates.front()) - start));
    double still = 0;
    for (size_t i = 1; i < updates.size(); ++i)
        still = std::max(still, seconds(updates[i] - updates[i - 1]));
    if (!updates.empty())
        still = std::max(still, seconds(end - updates.back()));
    longestStills.push_back(still);
    return entry.method == RemovalMethod::deleted;
}

// Processor seconds (user and system) this thread and the children waited for have used so far.
double processorSeconds()
{
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    rusage self{};
    rusage children{};
    ::getrusage(RUSAGE_THREAD, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-clean-bench [--files N] [--rounds R] [--dir PARENT] [--tree-at-a-time]\n"
    "Times deleting a cache tree of N files (default 200,000) with rm -rf, the tree deleter\n"
    "and the cleaner, R rounds (default 3) in a folder under PARENT (default the temporary\n"
    "folder; /dev/shm measures on a tmpfs). --tree-at-a-time builds each way's tree just\n"
    "before it goes, so that only one tree stands at a time.\n";

int main(int argc, char** argv)
{
    int files = 200000;
    int rounds = 3;
    bool treeAtATime = false;
    QString parent = QDir::tempPath();
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--files"))
            files = arguments.count();
        else if (arguments.is("--rounds"))
            rounds = arguments.count();
        else if (arguments.is("--dir"))
            parent = PathCodec::decode(arguments.value());
        else if (arguments.is("--tree-at-a-time"))
            treeAtATime = true;
        else
            arguments.unknown();
    }

    QTemporaryDir temporary(parent + QStringLiteral("/plenwick-clean-bench-XXXXXX"));
    if (!temporary.isValid())
        return 1;
    const QString home = QDir(temporary.path()).canonicalPath();
    const QString caches = home + QStringLiteral("/Library/Caches");
    QDir().mkpath(caches);
    const SafetyGuard guard(home);
    const int volume = ::open(PathCodec::encode(caches).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const Cleaner cleaner;

    const char* names[] = {"rm -rf", "TreeDeleter", "Cleaner::perform"};
    std::vector<double> times[3];
    std::vector<double> processor[3];
    std::vector<double> guardWalks;
    std::vector<double> guardWalkProcessor;
    std::vector<double> firstUpdates;
    std::vector<double> longestStills;
    for (int round = 0; round < rounds; ++round) {
        const QString trees[3] = {caches + QStringLiteral("/A"), caches + QStringLiteral("/B"),
                                  caches + QStringLiteral("/C")};
        const auto build = [&](const QString& tree) {
            if (buildTree(tree, files))
                return true;
            std::fprintf(stderr, "could not build %s\n", qPrintable(tree));
            return false;
        };
        // The cleaner's tree, and the guard's walk of it timed alone, before its way runs.
        std::optional<CleanupItem> finding;
        const auto prepareCleanersTree = [&] {
            if (treeAtATime && !build(trees[2]))
                return false;
            ::syncfs(volume);
            // The finding as a scan would have made it: its identity read now, before the clock runs.
            finding = withPathIdentities(CleanupItem(QStringLiteral("bench.tree"), ModuleID::tools,
                                                     QStringLiteral("Bench tree"), QString(), DirectoryMeasurement(),
                                                     Classification::safe, Explanation(),
                                                     RemovalStrategy::deletePaths({trees[2]})));
            const double before = processorSeconds();
            guardWalks.push_back(bench::secondsOf([&] { (void)guard.treeVerdict(trees[2]); }));
            guardWalkProcessor.push_back(processorSeconds() - before);
            return true;
        };
        if (!treeAtATime) {
            for (const QString& tree : trees) {
                if (!build(tree))
                    return 1;
            }
            if (!prepareCleanersTree())
                return 1;
        }
        for (int k = 0; k < 3; ++k) {
            const int way = (k + round) % 3;
            if (treeAtATime && !(way == 2 ? prepareCleanersTree() : build(trees[way])))
                return 1;
            bool ok = false;
            ::syncfs(volume);
            const double before = processorSeconds();
            const double taken = bench::secondsOf([&] {
                if (way == 0)
                    ok = removeWithRm(trees[0]);
                else if (way == 1)
                    ok = removeWithDeleter(home, trees[1]);
                else
                    ok = performWatched(cleaner, *finding, guard, firstUpdates, longestStills);
                ::syncfs(volume);
            });
            processor[way].push_back(processorSeconds() - before);
            if (!ok || QFileInfo::exists(trees[way])) {
                std::fprintf(stderr, "%s did not remove its tree\n", names[way]);
                return 1;
            }
            times[way].push_back(taken);
        }
    }

    const double rm = bench::median(times[0]);
    const double walk = bench::median(guardWalks);
    const auto runsOf = [](const std::vector<double>& seconds) {
        std::string runs;
        for (const double t : seconds)
            runs += (runs.empty() ? "" : ",") + std::to_string(t);
        return runs;
    };
    const double rmProcessor = bench::median(processor[0]);
    const double walkProcessor = bench::median(guardWalkProcessor);
    for (int way = 0; way < 3; ++way) {
        std::string sheet;
        if (way == 2) {
            char figures[300];
            std::snprintf(figures, sizeof figures,
                          ",\"ratio_to_rm_and_walk\":%.3f,\"cpu_ratio_to_rm_and_walk\":%.3f,\"first_update_s\":%.3f,"
                          "\"longest_still_s\":%.3f,\"goal_still_s\":0.25",
                          bench::median(times[way]) / (rm + walk),
                          bench::median(processor[way]) / (rmProcessor + walkProcessor), bench::median(firstUpdates),
                          bench::median(longestStills));
            sheet = figures;
        }
        std::printf("{\"bench\":\"clean\",\"what\":\"%s\",\"files\":%d,\"rounds\":%d,\"median_s\":%.3f,"
                    "\"ratio_to_rm\":%.3f,\"cpu_s\":%.3f,\"cpu_ratio_to_rm\":%.3f,\"runs_s\":[%s]%s}\n",
                    names[way], files, rounds, bench::median(times[way]), bench::median(times[way]) / rm,
                    bench::median(processor[way]), bench::median(processor[way]) / rmProcessor,
                    runsOf(times[way]).c_str(), sheet.c_str());
    }
    std::printf(
        "{\"bench\":\"clean\",\"what\":\"SafetyGuard::treeVerdict\",\"files\":%d,\"rounds\":%d,\"median_s\":%.3f,"
        "\"ratio_to_rm\":%.3f,\"cpu_s\":%.3f,\"runs_s\":[%s]}\n",
        files, rounds, walk, walk / rm, walkProcessor, runsOf(guardWalks).c_str());
    return 0;
}

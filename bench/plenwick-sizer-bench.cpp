// Times the directory sizer on real trees: for each path one JSON line with the serial walk's and
// the concurrent measurement's figures and the median wall time of N runs of each.
//
//   plenwick-sizer-bench [--runs N] [--drop-caches] [--serial-only|--concurrent-only] PATH...
//   plenwick-sizer-bench --compare [--runs N] [--drop-caches] PATH...
//
// --drop-caches (root only) syncs and drops the kernel's page, directory and inode caches before
// every run, so each run walks cold, as the first scan after a reboot does.
// --compare alternates the concurrent measurement with gdu ("-n -s -p -x --no-prefix") and du
// ("-s -B1 -x"), runs each N times (5 unless --runs says otherwise) and prints the medians, the
// byte figures, the ratios of ours to theirs and this process's peak resident size in one line per
// path. gdu and du are looked up on the system's own path; a missing one is left out of the line.

#include "BenchSupport.h"
#include "Sizing/DirectorySizer.h"
#include "Support/PathCodec.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace plenwick;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Syncs, then drops clean page, dentry and inode caches. False (with a message) when not allowed.
bool dropCaches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::write(fd, "3\n", 2) != 2) {
        std::perror("plenwick-sizer-bench: dropping the caches (root only)");
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Numbers are written as exact integers (a JSON library would pass them through doubles).
std::string describe(const DirectoryMeasurement& m, double ms)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "{\"allocatedBytes\":%llu,\"logicalBytes\":%llu,\"fileCount\":%lld,\"directoryCount\":%lld,"
                  "\"deduplicatedBytes\":%llu,\"unreadablePaths\":%lld,\"otherVolumePaths\":%lld,\"ms\":%.2f}",
                  (unsigned long long)m.allocatedBytes, (unsigned long long)m.logicalBytes, (long long)m.fileCount,
                  (long long)m.directoryCount, (unsigned long long)m.deduplicatedBytes,
                  (long long)m.unreadablePaths.size(), (long long)m.otherVolumePaths.size(), ms);
    return text;
}

std::string jsonString(const QString& text)
{
    std::string out = "\"";
    for (const char c : PathCodec::displayable(text).toStdString()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Runs `measure` `runs` times (a fresh tracker each time); the last result and the median time.
std::string timed(int runs, bool cold, const std::function<DirectoryMeasurement(HardlinkTracker&)>& measure)
{
    std::vector<double> times;
    DirectoryMeasurement last;
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            std::exit(1);
        HardlinkTracker tracker;
        const auto start = Clock::now();
        last = measure(tracker);
        times.push_back(msSince(start));
    }
    return describe(last, median(times));
}

// Runs a program with its output captured; its first whitespace-separated number, or nothing when
// it failed or printed none. `ms` receives the wall time.
std::optional<unsigned long long> runTool(const std::vector<std::string>& argv, double& ms)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::nullopt;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return std::nullopt;
    ms = msSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(output.c_str(), &end, 10);
    if (end == output.c_str())
        return std::nullopt;
    return value;
}

std::string comparison(const QString& path, int runs, bool cold)
{
    const std::string target = PathCodec::encode(path).toStdString();
    const std::vector<std::string> gdu{"gdu", "-n", "-s", "-p", "-x", "--no-prefix", target};
    const std::vector<std::string> du{"du", "-s", "-B1", "-x", target};
    std::vector<double> ours, gduTimes, duTimes;
    DirectoryMeasurement measured;
    std::optional<unsigned long long> gduBytes, duBytes;
    bool gduMissing = false;
    bool duMissing = false;
    for (int i = 0; i < runs; ++i) {
        if (cold && !dropCaches())
            std::exit(1);
        HardlinkTracker tracker;
        auto start = Clock::now();
        measured = DirectorySizer().measureConcurrently(path, &tracker);
        ours.push_back(msSince(start));
        double ms = 0;
        if (!gduMissing) {
            if (cold && !dropCaches())
                std::exit(1);
            gduBytes = runTool(gdu, ms);
            gduMissing = !gduBytes;
            gduTimes.push_back(ms);
        }
        if (!duMissing) {
            if (cold && !dropCaches())
                std::exit(1);
            duBytes = runTool(du, ms);
            duMissing = !duBytes;
            duTimes.push_back(ms);
        }
    }
    char text[1024];
    const double oursMs = median(ours);
    std::string line = "{\"path\":" + jsonString(path);
    // The tools run as children: this process's peak is the sizer's own (and that of any path
    // measured before in the same run).
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::snprintf(text, sizeof text,
                  ",\"runs\":%d,\"cold\":%s,\"plenwick\":{\"ms\":%.2f,\"allocatedBytes\":%llu,\"peakResidentKiB\":%ld}",
                  runs, cold ? "true" : "false", oursMs, (unsigned long long)measured.allocatedBytes, usage.ru_maxrss);
    line += text;
    if (gduBytes) {
        const double ms = median(gduTimes);
        std::snprintf(text, sizeof text, ",\"gdu\":{\"ms\":%.2f,\"bytes\":%llu},\"ratioToGdu\":%.3f", ms, *gduBytes,
                      oursMs / ms);
        line += text;
    }
    if (duBytes) {
        const double ms = median(duTimes);
        std::snprintf(text, sizeof text, ",\"du\":{\"ms\":%.2f,\"bytes\":%llu},\"ratioToDu\":%.3f,\"sameBytesAsDu\":%s",
                      ms, *duBytes, oursMs / ms, *duBytes == measured.allocatedBytes ? "true" : "false");
        line += text;
    }
    return line + "}";
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-sizer-bench [--runs N] [--drop-caches] [--serial-only|--concurrent-only] PATH...\n"
    "       plenwick-sizer-bench --compare [--runs N] [--drop-caches] PATH...\n"
    "Times the directory sizer on each PATH, serial and concurrent (N runs, default 3); --compare\n"
    "alternates it with gdu and du (default 5 runs); --drop-caches (root only) walks cold.\n";

int main(int argc, char** argv)
{
    std::optional<int> runs;
    bool serial = true;
    bool concurrent = true;
    bool cold = false;
    bool compare = false;
    std::vector<QString> paths;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--runs"))
            runs = arguments.count();
        else if (arguments.is("--serial-only"))
            concurrent = false;
        else if (arguments.is("--concurrent-only"))
            serial = false;
        else if (arguments.is("--drop-caches"))
            cold = true;
        else if (arguments.is("--compare"))
            compare = true;
        else if (arguments.isOperand())
            paths.push_back(PathCodec::decode(arguments.current()));
        else
            arguments.unknown();
    }
    if (paths.empty())
        arguments.fail("no PATH given");
    if (!serial && !concurrent)
        arguments.fail("--serial-only and --concurrent-only leave nothing to time");

    const DirectorySizer sizer;
    for (const QString& path : paths) {
        std::string line;
        if (compare) {
            line = comparison(path, runs.value_or(5), cold);
        } else {
            line = "{\"path\":" + jsonString(path);
            if (serial)
                line += ",\"serial\":"
                    + timed(runs.value_or(3), cold, [&](HardlinkTracker& t) { return sizer.measure(path, &t); });
            if (concurrent)
                line += ",\"concurrent\":" + timed(runs.value_or(3), cold, [&](HardlinkTracker& t) {
                            return sizer.measureConcurrently(path, &t);
                        });
            line += "}";
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// Times the directory sizer on real trees: for each path one JSON line with the serial walk's and
// the concurrent measurement's figures and the median wall time of N runs of each.
//
//   plenwick-sizer-bench [--runs N] [--serial-only|--concurrent-only] PATH...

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
#include <string>
#include <vector>

using namespace plenwick;

namespace {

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
    for (const char c : text.toStdString()) {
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
std::string timed(int runs, const std::function<DirectoryMeasurement(HardlinkTracker&)>& measure)
{
    std::vector<double> times;
    DirectoryMeasurement last;
    for (int i = 0; i < runs; ++i) {
        HardlinkTracker tracker;
        const auto start = std::chrono::steady_clock::now();
        last = measure(tracker);
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    return describe(last, median);
}

int usage()
{
    std::fputs("usage: plenwick-sizer-bench [--runs N] [--serial-only|--concurrent-only] PATH...\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    bool serial = true;
    bool concurrent = true;
    std::vector<QString> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
            if (runs < 1)
                return usage();
        } else if (std::strcmp(argv[i], "--serial-only") == 0) {
            concurrent = false;
        } else if (std::strcmp(argv[i], "--concurrent-only") == 0) {
            serial = false;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            paths.push_back(PathCodec::decode(argv[i]));
        }
    }
    if (paths.empty() || (!serial && !concurrent))
        return usage();

    const DirectorySizer sizer;
    for (const QString& path : paths) {
        std::string line = "{\"path\":" + jsonString(path);
        if (serial)
            line += ",\"serial\":" + timed(runs, [&](HardlinkTracker& t) { return sizer.measure(path, &t); });
        if (concurrent)
            line += ",\"concurrent\":" + timed(runs, [&](HardlinkTracker& t) { return sizer.measureConcurrently(path, &t); });
        std::printf("%s}\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

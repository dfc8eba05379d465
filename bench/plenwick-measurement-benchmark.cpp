// Checks the directory sizer against itself and against du on the benchmark's fixture trees and
// prints one JSON line per fixture; exits 0 when every fixture passed, 1 otherwise, 2 when the
// benchmark could not run.
//
//   plenwick-measurement-benchmark [--mount ROOT MOUNT]
//
// With --mount it also checks ROOT, a folder holding another volume mounted at MOUNT.

#include "BenchJson.h"
#include "BenchSupport.h"

#include "Checks/MeasurementBenchmark.h"
#include "Support/PathCodec.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

#include <unistd.h>

using namespace plenwick;

namespace {

void print(const MeasurementBenchmark::Result& result)
{
    bench::printJsonLine(result.toJson());
}

} // namespace

// What --help prints.
constexpr const char kUsage[] = "usage: plenwick-measurement-benchmark [--mount ROOT MOUNT]\n"
                                "Checks the directory sizer on fixture trees against du; --mount also checks ROOT, a\n"
                                "folder holding another volume mounted at MOUNT. Exits 1 when a fixture fails.\n";

int main(int argc, char** argv)
{
    QString mountRoot;
    QString mount;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--mount")) {
            mountRoot = PathCodec::decode(arguments.value());
            mount = PathCodec::decode(arguments.value());
        } else {
            arguments.unknown();
        }
    }

    bool allPassed = true;
    try {
        for (const auto& result : MeasurementBenchmark::run()) {
            print(result);
            allPassed = allPassed && result.passed;
            if (result.fixture == QLatin1String("inaccessible-directory") && !result.passed && ::geteuid() == 0)
                std::fputs("inaccessible-directory cannot pass when run as root: root reads a folder without "
                           "permissions, so du succeeds\n",
                           stderr);
        }
        if (!mount.isEmpty()) {
            const auto result = MeasurementBenchmark::volumeBoundary(mountRoot, mount);
            print(result);
            allPassed = allPassed && result.passed;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "plenwick-measurement-benchmark: %s\n", error.what());
        return 2;
    }
    return allPassed ? 0 : 1;
}

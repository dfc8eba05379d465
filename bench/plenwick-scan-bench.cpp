// Times a whole scan against its modules run one by one, to show that the scan overlaps them:
// its wall time should be close to the slowest module's, not to their sum.
//
//   plenwick-scan-bench --home DIR [--runs N] [--no-projects]
//
// Prints one JSON line per module (its own scan, alone, median over the runs) and one line for
// the whole scan.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchJson.h"
#include "BenchSupport.h"

#include "Scanner.h"
#include "Sizing/DirectorySizer.h"
#include "Support/PathCodec.h"
#include "Support/ResolvedPath.h"

using namespace plenwick;

namespace {

// Runs each default module alone for the given number of runs, with a new ScanContext from
// ScanContext::fresh per run, and records the median wall time; project discovery is timed the
// same way unless --no-projects is given. The medians are added into a sum and tracked for the
// largest, then the whole Scanner is timed over the same number of runs. The final JSON line sets
// the scan's median beside that sum and that largest value, so they can be compared directly.
double median(std::vector<double> values)
{
    // Sorting the by-value copy leaves the caller's vector in run order.
    std::sort(values.begin(), values.end());
    // For even counts the upper middle is taken: 10, 30, 20, 40 sorts to 10, 20, 30, 40 and
    // returns 30; no runs at all give 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

// What --help prints.
constexpr const char kUsage[] =
    "usage: plenwick-scan-bench --home DIR [--runs N] [--no-projects]\n"
    "Times a whole scan of the home DIR against each module alone, N runs each (default 3).\n";

int main(int argc, char** argv)
{
    QString home;
    int runs = 3;
    bool includeProjects = true;
    bench::CommandLine arguments(argc, argv, kUsage);
    while (arguments.next()) {
        if (arguments.is("--home")) {
            const char* given = arguments.value();
            // A path that cannot be resolved becomes an empty string, which the next check
            // rejects.
            home = resolvedPath(PathCodec::decode(given)).value_or(QString());
            if (home.isEmpty())
                arguments.fail(std::string("--home must name an existing folder, not \"") + given + "\"");
        } else if (arguments.is("--runs")) {
            runs = arguments.count();
        } else if (arguments.is("--no-projects")) {
            includeProjects = false;
        } else {
            arguments.unknown();
        }
    }
    // An empty home here means --home was missing or could not be resolved.
    if (home.isEmpty())
        arguments.fail("no --home given");
    QCoreApplication app(argc, argv);

    double sum = 0;
    double slowest = 0;
    for (const auto& module : Scanner::defaultModules()) {
        std::vector<double> times;
        qint64 findings = 0;
        for (int run = 0; run < runs; ++run) {
            const ScanContext context = ScanContext::fresh(home);
            QElapsedTimer timer;
            timer.start();
            // A module that reports itself absent is still timed, so its line shows the cost of
            // the presence check alone, and findings keeps its earlier value.
            if (module->isPresent(context))
                findings = module->scan(context).items.size();
            // Nanoseconds to milliseconds: 2,500,000 ns gives 2.5.
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double ms = median(times);
        // Sum and largest both use the medians, not single runs, to match the whole-scan figure
        // below.
        sum += ms;
        slowest = std::max(slowest, ms);
        bench::printJsonLine({{QStringLiteral("module"), rawValue(module->id())},
                              {QStringLiteral("findings"), double(findings)},
                              {QStringLiteral("ms"), ms}});
    }
    if (includeProjects) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run) {
            const ScanContext context = ScanContext::fresh(home);
            QElapsedTimer timer;
            timer.start();
            // Discovery gets its own entry because the full scan below is given the same
            // includeProjects flag, so leaving it out would make the sum smaller than the work the
            // scan does.
            ProjectDetector().discover(home, Preferences::shared().projectRoots(), 32, *context.diagnostics,
                                       *context.hardlinks, context.isCancelled);
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const double ms = median(times);
        sum += ms;
        slowest = std::max(slowest, ms);
        bench::printJsonLine(
            {{QStringLiteral("module"), QStringLiteral("projects (discovery)")}, {QStringLiteral("ms"), ms}});
    }

    std::vector<double> scans;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new Scanner and context are built inside the timed span, so setting them up counts
        // toward each run.
        Scanner(Scanner::defaultModules()).scan(ScanContext::fresh(home), includeProjects);
        scans.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    bench::printJsonLine({{QStringLiteral("scanMs"), median(scans)},
                          {QStringLiteral("sumOfModulesMs"), sum},
                          {QStringLiteral("slowestModuleMs"), slowest}});
    return 0;
}

/*
 * Checks that the demo scan report is a fixed, fully determined sample: its fifteen findings, nine
 * module results, storage rows, disk figures, seven projects with their artifacts, safety audits
 * and Git state, and their worktrees. Each test reads the report through `DemoReport` static
 * accessors and compares it field by field against tables of expected values declared beside the
 * test. Times are checked as seconds before `DemoReport::anchor()`, so the expectations do not
 * depend on the clock or the time zone. The fixture pins the language, the counted-phrase language
 * and the number locale for every test, because several texts are formatted at read time. Two
 * tests also check how `SafetyGuard` judges the sample paths, and skip when a real folder exists
 * at the sample home.
 */
#include "Demo/DemoReport.h"

#include "Cleaning/SafetyGuard.h"
#include "Support/HomePath.h"
#include "Support/LanguageOverride.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/Plural.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QFileInfo>
#include <algorithm>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::s;
using Confidence = ProjectSafety::Confidence;
using Weight = SafetySignal::Weight;

// Seconds in one day; the tables' ages are multiples of it, such as 1209600 = 14 * day and 172800
// = 2 * day.
constexpr qint64 day = 86400;

// The sample's texts are English and its counted phrases English too, whatever the machine's
// languages and number format.
class DemoReportTest : public ::testing::Test {
protected:
    // Held as a fixture member so the override lasts for the whole test body and every
    // `DemoReport` read inside it.
    testkit::LanguageOverride language{QStringLiteral("en")};
    // Plural phrases such as "3 untracked files" are chosen by this separate language setting, so
    // it is pinned apart from the interface language above.
    testkit::ScopedOverride<std::optional<QString>, Plural::overrideLanguage, Plural::setOverrideLanguage> counted{
        QStringLiteral("en")};
    // Sizes in facts are formatted with the current number locale; one test swaps it locally to
    // check the German decimal comma.
    testkit::NumberLocaleOverride numbers{QLocale(QLocale::English, QLocale::UnitedStates)};
};

// Builds an absolute path under the demo's sample home, so expectations hold wherever
// `DemoReport::home()` points.
QString sample(const char* relative)
{
    return HomePath::location(DemoReport::home(), s(relative));
}

// Seconds from `date` to the anchor.
qint64 secondsBeforeAnchor(const std::optional<QDateTime>& date)
{
    // An absent date yields -1, which the tables use for "no date"; a date earlier than the anchor
    // gives a positive count, e.g. two days earlier gives 172800.
    return date ? date->secsTo(DemoReport::anchor()) : -1;
}

// Renders a regeneration as "<kind> <payload>" or "none", so the tables can state how a removed
// item comes back in one string.
QString wayBack(const std::optional<Regeneration>& regeneration)
{
    if (!regeneration)
        return QStringLiteral("none");
    // The switch covers every listed kind; a value outside them falls through to an empty string,
    // which matches no table entry and fails the test.
    switch (regeneration->kind()) {
    case Regeneration::Kind::command:
        return QStringLiteral("command ") + regeneration->payload();
    case Regeneration::Kind::action:
        return QStringLiteral("action ") + regeneration->payload();
    case Regeneration::Kind::automatic:
        return QStringLiteral("automatic ") + regeneration->payload();
    }
    // Reached only for a kind value not named in the switch.
    return {};
}

// One expected finding, in the order the report lists them; the table index must match the item
// index.
struct FindingCase {
    const char* id;
    ModuleID module;
    const char* title;
    const char* detail;
    quint64 bytes;
    // Age of the newest modification in seconds before the anchor, compared through
    // `secondsBeforeAnchor`.
    qint64 newestSecondsBefore;
    Classification classification;
    const char* path;
    const char* whatItIs;
    const char* whatHappensNext;
    // Expected output of `wayBack` for the finding's regeneration.
    const char* wayBack;
};

// Fifteen findings grouped by module in sample order; the safe ones sum to 19453678386 bytes and
// the two protected ones to 17000000000 + 10307921510 = 27307921510.
const FindingCase findingCases[] = {
    {"pnpm-store", ModuleID::node, "pnpm store", "~/Library/pnpm/store · only unreferenced packages are removed",
     15461882265, 1209600, Classification::review, "/Users/morrow/Library/pnpm/store",
     "One copy of every package version pnpm has ever fetched, hard-linked into each project that uses it.",
     "Referenced packages stay. Anything no project links to is pruned and refetched on the next install.",
     "command pnpm install"},
    {"npm-cache", ModuleID::node, "npm cache", "~/.npm/_cacache", 5475516416, 1209600, Classification::safe,
     "/Users/morrow/.npm/_cacache", "npm's content-addressed download cache.",
     "npm refetches what it needs. Installs are slower once, then identical.", "command npm install"},
    {"docker-disk", ModuleID::docker, "Docker disk image", "~/Library/Containers/com.docker.docker/Data/vms/0",
     17000000000, 1209600, Classification::protected_, "/Users/morrow/Library/Containers/com.docker.docker/Data/vms/0",
     "Every image, container, volume and build cache Docker holds, inside one sparse file.",
     "Nothing. Deleting this file by hand destroys all of it at once, so Plenwick never edits it directly.", "none"},
    {"derived-data", ModuleID::xcode, "DerivedData", "~/Library/Developer/Xcode/DerivedData · 6 projects", 8053063680,
     259200, Classification::safe, "/Users/morrow/Library/Developer/Xcode/DerivedData",
     "Intermediate build products and indexes Xcode writes while you work.",
     "Xcode rebuilds them. The first build after this is slow; nothing is lost.",
     "action Build the project again in Xcode"},
    {"ios-simulators", ModuleID::xcode, "Unavailable simulators",
     "~/Library/Developer/CoreSimulator/Devices · 4 runtimes no longer installed", 6442450944, 8208000,
     Classification::review, "/Users/morrow/Library/Developer/CoreSimulator/Devices",
     "Simulator devices whose runtime has been removed by an Xcode update.",
     "The devices go. Anything installed inside them goes with it.",
     "action Create a new device in Xcode's device manager"},
    {"archives", ModuleID::xcode, "Archives", "~/Library/Developer/Xcode/Archives · 11 archives older than 6 months",
     3221225472, 16416000, Classification::review, "/Users/morrow/Library/Developer/Xcode/Archives",
     "Signed builds you previously submitted, with their dSYMs.",
     "You lose the ability to symbolicate crash reports from those exact builds.", "none"},
    {"ollama", ModuleID::tools, "Ollama models", "~/.ollama/models", 10307921510, 3456000, Classification::protected_,
     "/Users/morrow/.ollama/models", "Local language model weights you downloaded deliberately.",
     "Nothing. These are gigabytes to refetch and Plenwick will not decide that for you.", "none"},
    {"huggingface", ModuleID::tools, "Hugging Face cache", "~/.cache/huggingface/hub", 2469396480, 5184000,
     Classification::review, "/Users/morrow/.cache/huggingface/hub",
     "Model and dataset files pulled by the transformers library.", "Refetched on next use, over the network.",
     "automatic Downloaded again when a model is next loaded"},
    {"uv-cache", ModuleID::python, "uv cache", "~/.cache/uv", 3113851289, 1209600, Classification::safe,
     "/Users/morrow/.cache/uv", "uv's wheel and source distribution cache.", "Refetched on the next install.",
     "command uv sync"},
    {"pip-cache", ModuleID::python, "pip cache", "~/Library/Caches/pip", 1825361100, 1209600, Classification::safe,
     "/Users/morrow/Library/Caches/pip", "Wheels pip built or downloaded.", "Rebuilt or refetched as needed.",
     "command pip install"},
    {"lantern-node-modules", ModuleID::projects, "lantern", "~/Projects/lantern · node_modules ×3", 3221225472,
     20736000, Classification::review, "/Users/morrow/Projects/lantern/node_modules",
     "Installed dependencies for a project with no activity in eight months.",
     "pnpm-lock.yaml pins every version, so a reinstall gives you exactly what you had.", "command pnpm install"},
    {"tidepool-target", ModuleID::projects, "tidepool", "~/Projects/tidepool · target", 2684354560, 13824000,
     Classification::review, "/Users/morrow/Projects/tidepool/target",
     "Rust build output, including every dependency compiled for this project.",
     "cargo rebuilds it. Cargo.lock pins the versions.", "command cargo build"},
    {"vscode-cache", ModuleID::ide, "VS Code caches", "~/Library/Application Support/Code/CachedData", 237436109,
     1209600, Classification::safe, "/Users/morrow/Library/Application Support/Code/CachedData",
     "Compiled extension and workspace caches.", "Rebuilt the next time VS Code opens.",
     "automatic Rebuilt on next launch"},
    {"brew-downloads", ModuleID::homebrew, "Homebrew downloads", "~/Library/Caches/Homebrew", 186478592, 1209600,
     Classification::safe, "/Users/morrow/Library/Caches/Homebrew",
     "Bottles and source tarballs Homebrew already installed from.", "Redownloaded if you reinstall a formula.",
     "action Homebrew re-downloads when needed"},
    {"crash-reports", ModuleID::system, "Crash reports", "~/Library/Logs/DiagnosticReports", 561971200, 1209600,
     Classification::safe, "/Users/morrow/Library/Logs/DiagnosticReports",
     "Crash logs written by apps that quit unexpectedly.",
     "Nothing, unless you were about to file a bug with one attached.", "none"},
};

// Walks the report's flattened items against the table in step, so an inserted, dropped or
// reordered finding fails at the first mismatch.
TEST_F(DemoReportTest, FifteenFindingsInTheSampleOrderEachDeletingOnePath)
{
    // `allItems()` flattens the module results in their order, so its order is the modules' order
    // followed by each module's items.
    const QList<CleanupItem> items = DemoReport::report().allItems();
    ASSERT_EQ(items.size(), qsizetype(std::size(findingCases)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const FindingCase& c = findingCases[i];
        const CleanupItem& item = items.at(i);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(item.id, s(c.id));
        EXPECT_EQ(item.moduleID, c.module);
        EXPECT_EQ(item.storedTitle, s(c.title));
        EXPECT_EQ(item.storedDetail, s(c.detail));
        EXPECT_EQ(item.measurement.source, DirectoryMeasurement::Source::measured);
        EXPECT_EQ(item.measurement.allocatedBytes, c.bytes);
        // Most findings are 14 days old at the anchor; older ones such as the archives entry at
        // 16416000 seconds are 190 days old.
        EXPECT_EQ(secondsBeforeAnchor(item.measurement.newestModified), c.newestSecondsBefore);
        EXPECT_FALSE(item.measurement.oldestModified);
        EXPECT_EQ(item.measurement.fileCount, 0);
        EXPECT_EQ(item.measurement.directoryCount, 0);
        EXPECT_TRUE(item.measurement.isComplete());
        EXPECT_EQ(item.measurement.deduplicatedBytes, 0U);
        EXPECT_EQ(item.classification, c.classification);
        // Every finding removes exactly its one path through `deletePaths`, protected ones
        // included; the classification, not the strategy, keeps protected ones from being removed.
        EXPECT_EQ(item.removal, RemovalStrategy::deletePaths({s(c.path)})); // never a command
        EXPECT_EQ(item.explanation.storedWhatItIs, s(c.whatItIs));
        EXPECT_EQ(item.explanation.storedWhatHappensNext, s(c.whatHappensNext));
        EXPECT_FALSE(item.explanation.storedWhySuggested);
        EXPECT_EQ(wayBack(item.explanation.regeneratedBy), s(c.wayBack));
        EXPECT_FALSE(item.clears);
        // The docker-disk finding is sparse, so its logical size differs from its allocated size;
        // it is checked separately in the facts test.
        if (item.id != QLatin1String("docker-disk")) {
            EXPECT_EQ(item.measurement.logicalBytes, c.bytes);
        }
        // Only docker-disk and pnpm-store carry facts; both are checked in the facts test below.
        if (item.id != QLatin1String("docker-disk") && item.id != QLatin1String("pnpm-store")) {
            EXPECT_TRUE(item.explanation.facts.isEmpty());
        }
        // Findings outside the projects module have no project path; the project findings' paths
        // are checked against their projects in a later test.
        if (item.moduleID != ModuleID::projects) {
            EXPECT_FALSE(item.projectPath);
        }
    }
}

// Module results keep the sample's order, and each module's item count matches the finding table:
// 2+1+3+2+2+2+1+1+1 = 15.
TEST_F(DemoReportTest, NineModuleResultsInTheSampleOrderNotBySize)
{
    const QList<ModuleResult> modules = DemoReport::modules();
    // Pairs of module and the number of findings it holds, in the order the report must list them.
    const QList<std::pair<ModuleID, qsizetype>> expected{
        {ModuleID::node, 2},  {ModuleID::docker, 1},   {ModuleID::xcode, 3},
        {ModuleID::tools, 2}, {ModuleID::python, 2},   {ModuleID::projects, 2},
        {ModuleID::ide, 1},   {ModuleID::homebrew, 1}, {ModuleID::system, 1},
    };
    ASSERT_EQ(modules.size(), expected.size());
    for (qsizetype i = 0; i < modules.size(); ++i) {
        EXPECT_EQ(modules.at(i).moduleID, expected.at(i).first) << i;
        EXPECT_EQ(modules.at(i).items.size(), expected.at(i).second) << i;
        EXPECT_TRUE(modules.at(i).isToolchainInstalled) << i;
        EXPECT_TRUE(modules.at(i).unreachable.isEmpty()) << i;
    }
    // Docker's one finding is smaller than Xcode's three together and still comes first.
    EXPECT_LT(modules.at(1).totalBytes(), modules.at(2).totalBytes());
}

// Totals derived from the fifteen findings in the table.
TEST_F(DemoReportTest, TotalsAreSumsOverTheFifteenFindings)
{
    const ScanReport report = DemoReport::report();
    // Sum of the allocated bytes of all fifteen findings.
    EXPECT_EQ(report.developerBytes(), 80262135089U);
    // Equals the developer total minus the protected bytes: 80262135089 - 27307921510 =
    // 52954213579.
    EXPECT_EQ(report.reclaimableBytes(), 52954213579U);
    // 5475516416 + 8053063680 + 3113851289 + 1825361100 + 237436109 + 186478592 + 561971200 =
    // 19453678386, the seven findings classified safe.
    EXPECT_EQ(report.bytes(Classification::safe), 19453678386U);
    // The docker-disk and ollama findings, the only two classified protected.
    EXPECT_EQ(report.bytes(Classification::protected_), 27307921510U);
    // Review bytes are whatever is reclaimable but not safe, so the three classifications
    // partition the developer total.
    EXPECT_EQ(report.bytes(Classification::review), report.reclaimableBytes() - report.bytes(Classification::safe));
    EXPECT_EQ(report.installedModules().size(), 9);
    EXPECT_TRUE(report.unreachable().isEmpty());
    EXPECT_TRUE(report.vouchedLeftoverPaths().isEmpty());
    // The developer storage row is a figure of its own, below the findings' sum.
    EXPECT_LT(report.storage.first().bytes, report.developerBytes());
}

// The storage rows sum to the disk's total and the last row is its free space, so the bar they
// draw fills the volume exactly.
TEST_F(DemoReportTest, StorageFillsTheVolumeExactlyAndTheUnmeasuredDocumentsMakeItPartial)
{
    using Kind = StorageCategory::Kind;
    const ScanReport report = DemoReport::report();
    // The documents row carries zero bytes and a note instead of a measurement; it is the row the
    // test name holds responsible for the report being partial.
    const QList<StorageCategory> expected{
        StorageCategory(Kind::developer, 74875487027, true),
        StorageCategory(Kind::applications, 96636764160, true),
        StorageCategory(Kind::documents, 0, false, s("Needs Full Disk Access to measure")),
        StorageCategory(Kind::other, 743903108301, false),
        StorageCategory(Kind::free, 84825604096, true),
    };
    EXPECT_EQ(report.storage, expected);
    EXPECT_EQ(DemoReport::storage(), expected);

    ASSERT_TRUE(report.disk);
    EXPECT_EQ(*report.disk, (DiskInfo{s("Macintosh HD"), 1000240963584, 84825604096}));
    // Used bytes are total minus free: 1000240963584 - 84825604096 = 915415359488, which also
    // equals the first four rows summed.
    EXPECT_EQ(report.disk->usedBytes(), 915415359488U);
    // Summing the rows rather than comparing to a stored figure catches a row whose size drifts
    // from the others.
    quint64 sum = 0;
    for (const StorageCategory& row : report.storage)
        sum += row.bytes;
    // 915415359488 used across four rows plus 84825604096 free gives 1000240963584, the volume
    // total.
    EXPECT_EQ(sum, report.disk->totalBytes);
    EXPECT_EQ(report.storage.last().bytes, report.disk->freeBytes);

    EXPECT_TRUE(report.isPartial());
}

// Reads the report twice, the second time under a far-off local time zone, and expects identical
// reports and UTC timestamps.
TEST_F(DemoReportTest, EveryReadIsEqualAndCountedFromTheAnchorInAnyTimeZone)
{
    const ScanReport first = DemoReport::report();
    EXPECT_EQ(first.finishedAt.toString(Qt::ISODate), s("2026-09-13T11:46:40Z"));
    EXPECT_EQ(first.finishedAt.toSecsSinceEpoch(), 1789300000);
    EXPECT_EQ(first.finishedAt, DemoReport::anchor());
    // The scan duration is a fixed figure of the sample, in seconds.
    EXPECT_DOUBLE_EQ(first.duration, 21.4);

    // The zone lasts to the end of the test, so every read below happens under it.
    const testkit::TimeZoneScope farAway("Pacific/Kiritimati");
    const ScanReport second = DemoReport::report();
    // Whole-report equality covers every date as well as the counts, so a time computed from local
    // time would fail here.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.finishedAt.toString(Qt::ISODate), s("2026-09-13T11:46:40Z"));
    EXPECT_EQ(DemoReport::modules(), first.modules);
    EXPECT_EQ(DemoReport::projects(), first.projects);
}

TEST_F(DemoReportTest, ThreadsReadingAtOnceGetEqualReports)
{
    // The first read of the process happens on these threads: the one-time parts are made there.
    QList<ScanReport> reports(4);
    // Each thread writes only its own element of `reports`, so the threads share nothing but the
    // calls into `DemoReport`.
    std::vector<std::thread> readers;
    for (ScanReport& report : reports)
        readers.emplace_back([&report] { report = DemoReport::report(); });
    // All readers are joined before any comparison, so every report is complete when it is read.
    for (std::thread& reader : readers)
        reader.join();
    // Every report must equal the first; any difference in the one-time parts built under
    // concurrent first reads would show up here.
    for (const ScanReport& report : reports)
        EXPECT_EQ(report, reports.first());
    EXPECT_EQ(reports.first().finishedAt.toSecsSinceEpoch(), 1789300000);
    EXPECT_EQ(reports.first().storage.size(), 5);
}

// Size facts are formatted when the report is read, so switching the number locale between reads
// changes only the decimal separator.
TEST_F(DemoReportTest, FactsShowTheSparseDiskImageAndTheHardLinksInTheNumberFormatOfTheMoment)
{
    struct Case {
        QLocale locale;
        const char* onDisk;
        const char* reported;
    };
    // 17000000000 bytes shows as "17.0 GB" and 994000000000 as "994.0 GB", so the facts use units
    // of 10^9 bytes with one decimal.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "17.0 GB", "994.0 GB (sparse)"},
        {QLocale(QLocale::German, QLocale::Germany), "17,0 GB", "994,0 GB (sparse)"},
    };
    for (const Case& c : cases) {
        // Scoped to one loop pass, so each locale applies only to the read made in that pass.
        const testkit::NumberLocaleOverride locale(c.locale);
        const QList<CleanupItem> items = DemoReport::report().allItems();
        // Index 2 follows from the finding order: two node findings, then docker-disk; the ASSERT
        // stops the pass if the order changes.
        const CleanupItem& docker = items.at(2);
        ASSERT_EQ(docker.id, s("docker-disk"));
        EXPECT_EQ(docker.measurement.logicalBytes, 994000000000U);
        EXPECT_EQ(docker.measurement.allocatedBytes, 17000000000U);
        EXPECT_TRUE(docker.measurement.isSparse());
        EXPECT_EQ(docker.explanation.facts,
                  (QList<Fact>{Fact(s("On disk"), s(c.onDisk)), Fact(s("Reported size"), s(c.reported))}));
    }
    // The first module's first finding is pnpm-store, whose single fact explains that hard-linked
    // packages are counted once.
    EXPECT_EQ(DemoReport::modules().first().items.first().explanation.facts,
              QList<Fact>{Fact(s("Counted once"), s("Hard links are not double-counted"))});
}

// One expected artifact folder of a project, named relative to the project folder.
struct ArtifactCase {
    const char* name;
    ArtifactCategory category;
    quint64 bytes;
    const char* wayBack;
};

// One expected project, in the report's largest-first order.
struct ProjectCase {
    const char* name;
    QList<ProjectKind> kinds;
    qint64 lastUsedSecondsBefore; // -1: none
    quint64 bytes;
    qint64 newestSecondsBefore;
    Confidence confidence;
    // Artifacts in the order the project lists them.
    QList<ArtifactCase> artifacts;
    // Expected safety signals as weight and text, compared as a whole list, so their order
    // matters.
    QList<std::pair<Weight, const char*>> signals;
};

// Checks each project's folder, kinds, dates, sizes, artifacts and safety audit, and that projects
// come strictly largest first.
TEST_F(DemoReportTest, SevenProjectsLargestFirstWithTheirFoldersAndAudits)
{
    using Category = ArtifactCategory;
    // Confidence follows the signals: any blocking signal gives risky, cautions alone give likely
    // or unproven, and reassuring signals alone give certain.
    const ProjectCase cases[] = {
        {"lantern",
         {ProjectKind::node},
         20736000,
         3650722201,
         20736000,
         Confidence::certain,
         {{"node_modules", Category::dependencies, 3221225472, "command pnpm install"},
          {".next", Category::build, 268435456, "command pnpm build"}},
         {{Weight::reassuring, "pnpm-lock.yaml pins every version node_modules would reinstall"},
          {Weight::reassuring, "Every commit on every local branch is present on a known remote"},
          {Weight::reassuring, "No uncommitted changes, no stashes"}}},
        {"tidepool",
         {ProjectKind::rust},
         13824000,
         2899102924,
         13824000,
         Confidence::likely,
         {{"target", Category::build, 2684354560, "command cargo build"}},
         {{Weight::reassuring, "Cargo.lock pins every version target would rebuild from"},
          {Weight::caution, "3 untracked files are not in Git and would not come back"}}},
        {"atlas-api",
         {ProjectKind::python},
         777600,
         1503238553,
         777600,
         Confidence::risky,
         {{".venv", Category::dependencies, 1181116006, "command uv sync"},
          {"__pycache__", Category::build, 46137344, "automatic Rewritten on next run"}},
         {{Weight::blocking, "2 commits across local branches are absent from known remote refs"},
          {Weight::blocking, "Branch spike/batch-ingest is not tracking a remote branch"},
          {Weight::caution, "No lockfile for .venv — reinstalling gives you current versions, not the ones you had"}}},
        {"orbit-web",
         {ProjectKind::node, ProjectKind::swift},
         86400,
         1181116006,
         3600,
         Confidence::risky,
         {{"node_modules", Category::dependencies, 966367641, "command npm ci"}},
         {{Weight::blocking, "Something wrote to this project an hour ago"},
          {Weight::caution, "7 uncommitted changes in the working tree"},
          {Weight::reassuring, "package-lock.json pins every version node_modules would reinstall"}}},
        {"orbit-web-pricing",
         {ProjectKind::node, ProjectKind::swift},
         172800,
         1031798784,
         172800,
         Confidence::likely,
         {{"node_modules", Category::dependencies, 939524096, "command npm ci"}},
         {{Weight::caution, "3 uncommitted changes in the working tree"},
          {Weight::reassuring, "package-lock.json pins every version node_modules would reinstall"},
          {Weight::reassuring, "Every directory to be removed is in .gitignore"}}},
        {"northwind",
         {ProjectKind::xcode},
         36288000,
         704643072,
         36288000,
         Confidence::certain,
         {{"Pods", Category::dependencies, 629145600, "command pod install"}},
         {{Weight::reassuring, "Podfile.lock pins every version Pods would reinstall"},
          {Weight::reassuring, "Every commit on every local branch is present on a known remote"}}},
        {"ferry",
         {ProjectKind::go},
         -1,
         421527552,
         25920000,
         Confidence::unproven,
         {{"bin", Category::build, 411041792, "command go build ./..."}},
         {{Weight::caution, "Not a Git repository, so nothing can be said about what is backed up"}}},
    };

    // Projects are read from the report, unlike the Git tests, which read
    // `DemoReport::projects()`; the timezone test expects both to be equal.
    const QList<Project> projects = DemoReport::report().projects;
    ASSERT_EQ(projects.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < projects.size(); ++i) {
        const ProjectCase& c = cases[i];
        const Project& project = projects.at(i);
        SCOPED_TRACE(c.name);
        // Project folders sit under the sample home's Projects folder, named after the project.
        const QString folder = sample("Projects/") + s(c.name);
        EXPECT_EQ(project.path, folder);
        EXPECT_EQ(project.name, s(c.name));
        EXPECT_FALSE(project.declaredName);
        EXPECT_EQ(project.kinds, c.kinds);
        EXPECT_EQ(secondsBeforeAnchor(project.lastUsed), c.lastUsedSecondsBefore);
        EXPECT_EQ(project.measurement.allocatedBytes, c.bytes);
        // Logical and allocated sizes are the same for every project, so none of them is sparse.
        EXPECT_EQ(project.measurement.logicalBytes, c.bytes);
        EXPECT_EQ(secondsBeforeAnchor(project.measurement.newestModified), c.newestSecondsBefore);
        EXPECT_FALSE(project.measurement.oldestModified);
        // A strict comparison, so two projects of equal size would fail the ordering check.
        if (i > 0) {
            EXPECT_LT(project.totalBytes(), projects.at(i - 1).totalBytes());
        }

        ASSERT_EQ(project.artifacts.size(), c.artifacts.size());
        for (qsizetype a = 0; a < project.artifacts.size(); ++a) {
            const ProjectArtifact& artifact = project.artifacts.at(a);
            const ArtifactCase& expected = c.artifacts.at(a);
            EXPECT_EQ(artifact.path, folder + u'/' + s(expected.name));
            EXPECT_EQ(artifact.name, s(expected.name));
            EXPECT_EQ(artifact.category, expected.category);
            EXPECT_EQ(artifact.measurement.allocatedBytes, expected.bytes);
            EXPECT_EQ(artifact.measurement.logicalBytes, expected.bytes);
            // Every artifact's newest modification is exactly 14 days before the anchor, whatever
            // the project's own age.
            EXPECT_EQ(secondsBeforeAnchor(artifact.measurement.newestModified), 14 * day);
            EXPECT_EQ(wayBack(artifact.regeneratedBy), s(expected.wayBack));
        }

        ASSERT_TRUE(project.safety);
        EXPECT_EQ(project.safety->confidence, c.confidence);
        // Builds `SafetySignal` values from the table so the comparison uses the type's own
        // equality.
        QList<SafetySignal> signals;
        for (const auto& [weight, text] : c.signals)
            signals.append(SafetySignal(weight, s(text)));
        EXPECT_EQ(project.safety->signals, signals);
    }
}

// Expected Git state of one repository-backed project; ferry is checked apart as not a repository.
struct GitCase {
    const char* project;
    const char* branch;
    const char* upstream; // nullptr: none
    qint64 modified;
    qint64 untracked;
    // Commits on local branches absent from known remote refs; atlas-api has 2, matching its
    // blocking signal, while unpushed commits stay 0 for every case.
    qint64 localOnly;
    QStringList localBranches;
    const char* remote;
    qsizetype worktrees;
    const char* mainWorktree; // nullptr: none
};

TEST_F(DemoReportTest, SixRepositoriesWithOneOriginAtTheSampleHost)
{
    // orbit-web and orbit-web-pricing report the same local branches, since the second is a
    // worktree of the first.
    const QStringList orbit{"feature/pricing-page", "fix/safari-scroll", "main", "redesign/checkout"};
    // Only six cases: ferry is the one project that is not a Git repository.
    const GitCase cases[] = {
        {"lantern", "main", "origin/main", 0, 0, 0, {"main", "release/1.4"}, "morrow/lantern.git", 0, nullptr},
        {"tidepool", "main", "origin/main", 0, 3, 0, {"main", "perf/simd-decoder"}, "morrow/tidepool.git", 0, nullptr},
        {"atlas-api",
         "spike/batch-ingest",
         nullptr,
         0,
         0,
         2,
         {"main", "spike/batch-ingest"},
         "morrow/atlas-api.git",
         0,
         nullptr},
        {"orbit-web", "main", "origin/main", 7, 0, 0, orbit, "morrow/orbit-web.git", 3, nullptr},
        {"orbit-web-pricing", "feature/pricing-page", "origin/feature/pricing-page", 3, 0, 0, orbit,
         "morrow/orbit-web.git", 0, "/Users/morrow/Projects/orbit-web"},
        {"northwind", "main", "origin/main", 0, 0, 0, {"develop", "main"}, "morrow/northwind.git", 0, nullptr},
    };
    // Projects are found by name rather than index, so this test does not depend on their size
    // order.
    const QList<Project> projects = DemoReport::projects();
    for (const GitCase& c : cases) {
        SCOPED_TRACE(c.project);
        const auto project =
            std::find_if(projects.cbegin(), projects.cend(), [&](const Project& p) { return p.name == s(c.project); });
        ASSERT_NE(project, projects.cend());
        // Dereferences `safety` without a check; the project test above asserts it is present for
        // every project.
        const GitState& git = project->safety->git;
        // Every repository has one remote named origin whose fetch and push addresses are both
        // this address.
        const QString address = s("git@git.example.com:") + s(c.remote);
        EXPECT_TRUE(git.isRepository);
        EXPECT_EQ(git.remotes, QStringList{"origin"});
        EXPECT_EQ(git.branch, s(c.branch));
        EXPECT_EQ(git.upstream, c.upstream ? std::optional<QString>(s(c.upstream)) : std::nullopt);
        // No case has unpushed commits; atlas-api's unsafe commits appear only as local-only
        // commits because its branch has no upstream.
        EXPECT_EQ(git.unpushedCommits, 0);
        EXPECT_EQ(git.modifiedFiles, c.modified);
        EXPECT_EQ(git.untrackedFiles, c.untracked);
        EXPECT_FALSE(git.hasStashes);
        EXPECT_EQ(git.localBranches, c.localBranches);
        EXPECT_EQ(git.localOnlyCommits, c.localOnly);
        EXPECT_TRUE(git.inspectionComplete);
        EXPECT_EQ(git.remoteURLs, QStringList{address});
        EXPECT_EQ(git.remotePushURLs, (QHash<QString, QString>{{"origin", address}}));
        EXPECT_EQ(git.worktrees.size(), c.worktrees);
        EXPECT_EQ(git.mainWorktreePath, c.mainWorktree ? std::optional<QString>(s(c.mainWorktree)) : std::nullopt);
    }
    // ferry is the smallest project and so comes last; it has no Git state and no last-used date.
    EXPECT_EQ(projects.last().name, s("ferry"));
    EXPECT_EQ(projects.last().safety->git, GitState::notARepository());
    EXPECT_FALSE(projects.last().lastUsed);
}

// orbit-web's worktree list includes orbit-web-pricing itself, one untouched worktree and one
// whose gitdir no longer resolves.
TEST_F(DemoReportTest, OrbitWebHasThreeWorktreesTheFirstASampleProjectTheLastStale)
{
    const QList<Project> projects = DemoReport::projects();
    // Index 3 is orbit-web in the largest-first order; index 4 is orbit-web-pricing.
    const QList<Worktree> worktrees = projects.at(3).safety->git.worktrees;
    struct Case {
        const char* path;
        const char* branch;
        const char* prunableReason;   // nullptr: none
        qint64 lastUsedSecondsBefore; // -1: none
        qint64 modified;
    };
    // A prunable worktree has no last-used date; the other two are 2 days and 128 days old at the
    // anchor.
    const Case cases[] = {
        {"/Users/morrow/Projects/orbit-web-pricing", "feature/pricing-page", nullptr, 172800, 3},
        {"/Users/morrow/.worktrees/orbit-web/safari-scroll", "fix/safari-scroll", nullptr, 11059200, 0},
        {"/Users/morrow/.worktrees/orbit-web/checkout-redesign", "redesign/checkout",
         "gitdir file points to non-existent location", -1, 0},
    };
    // Worktrees are compared in the order Git state lists them.
    ASSERT_EQ(worktrees.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < worktrees.size(); ++i) {
        const Case& c = cases[i];
        const Worktree& worktree = worktrees.at(i);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(worktree.path, s(c.path));
        EXPECT_EQ(worktree.branch, s(c.branch));
        EXPECT_FALSE(worktree.isLocked);
        EXPECT_EQ(worktree.prunableReason,
                  c.prunableReason ? std::optional<QString>(s(c.prunableReason)) : std::nullopt);
        EXPECT_EQ(secondsBeforeAnchor(worktree.lastUsed), c.lastUsedSecondsBefore);
        EXPECT_EQ(worktree.modifiedFiles, c.modified);
        EXPECT_EQ(worktree.untrackedFiles, 0);
        EXPECT_EQ(worktree.localOnlyCommits, 0);
        EXPECT_TRUE(worktree.inspectionComplete);
    }
    // The first worktree is the pricing project itself, seen from its main repository.
    const Project& pricing = projects.at(4);
    // The first worktree and the pricing project must agree on path, branch and modified count, so
    // the two views of one folder cannot drift apart.
    EXPECT_EQ(worktrees.first().path, pricing.path);
    EXPECT_EQ(worktrees.first().branch, pricing.safety->git.branch);
    EXPECT_EQ(worktrees.first().modifiedFiles, pricing.safety->git.modifiedFiles);
    EXPECT_EQ(pricing.safety->git.remoteURLs, projects.at(3).safety->git.remoteURLs);
    // Having a prunable reason is what makes a worktree prunable.
    EXPECT_TRUE(worktrees.last().isPrunable());
}

// The projects module offers one finding per offered artifact, each pointing back to its project
// and removing only that artifact.
TEST_F(DemoReportTest, ProjectFindingsOfferTheArtifactsOfTheirProjects)
{
    const ScanReport report = DemoReport::report();
    // Index 5 follows from the module order: node, docker, xcode, tools, python, then projects.
    const ModuleResult& offers = report.modules.at(5);
    ASSERT_EQ(offers.moduleID, ModuleID::projects);
    // Finding 0 offers lantern's first artifact (node_modules) and finding 1 offers tidepool's
    // first artifact (target).
    const QList<std::pair<qsizetype, qsizetype>> projectAndArtifact{{0, 0}, {1, 0}};
    ASSERT_EQ(offers.items.size(), projectAndArtifact.size());
    for (qsizetype i = 0; i < offers.items.size(); ++i) {
        const CleanupItem& item = offers.items.at(i);
        const Project& project = report.projects.at(projectAndArtifact.at(i).first);
        const ProjectArtifact& artifact = project.artifacts.at(projectAndArtifact.at(i).second);
        EXPECT_EQ(item.projectPath, project.path);
        EXPECT_EQ(item.removal.affectedPaths(), QStringList{artifact.path});
        EXPECT_EQ(item.bytes(), artifact.bytes());
    }
    // Counts every artifact of every project: 2 + 1 + 2 + 1 + 1 + 1 + 1 = 9.
    EXPECT_EQ(report.vouchedProjectPaths().size(), 9); // every sample artifact is rebuildable
}

// The guard a demo clean-up is given: the sample home, no protected paths of the user's, and what
// the sample report vouches for. Every removable finding passes it; the protected ones never do.
TEST_F(DemoReportTest, AGuardOfTheSampleHomeAllowsEveryRemovableFinding)
{
    // The guard's verdicts look at the file system; a real folder at the sample home would change
    // them, so the test gives up rather than read it.
    if (QFileInfo::exists(DemoReport::home()))
        GTEST_SKIP() << "this machine has a folder at the sample home; the verdicts would read it";
    const ScanReport report = DemoReport::report();
    // Built with no protected paths of the user's, and with the project and leftover paths the
    // sample report vouches for.
    const SafetyGuard guard(DemoReport::home(), {}, report.vouchedProjectPaths(), report.vouchedLeftoverPaths());

    quint64 safeBytes = 0;
    for (const CleanupItem& item : report.allItems()) {
        SCOPED_TRACE(item.id.toStdString());
        // Safe findings must pass even a guard given only the sample home, with nothing vouched
        // for.
        if (item.classification == Classification::safe) {
            for (const QString& path : item.removal.affectedPaths())
                EXPECT_TRUE(SafetyGuard(DemoReport::home()).verdictForDeleting(path).isAllowed()) << path.toStdString();
            safeBytes += item.bytes();
        }
        // Whole-item verdicts allow safe and review findings and refuse protected ones, so this
        // line checks all three classifications.
        EXPECT_EQ(guard.verdict(item).isAllowed(), item.classification != Classification::protected_);
    }
    // The safe findings passed here add up to the same total the report gives for
    // Classification::safe.
    EXPECT_EQ(safeBytes, 19453678386U);

    // A guard of any other home turns the whole sample away.
    const SafetyGuard elsewhere(s("/home/someone"));
    // Every affected path of every finding lies under the sample home, so a guard of another home
    // refuses each with the same reason.
    for (const CleanupItem& item : report.allItems()) {
        for (const QString& path : item.removal.affectedPaths())
            EXPECT_EQ(elsewhere.verdictForDeleting(path).reason(), s("outside the home folder"));
    }
}

// Path identities are recorded only for paths that exist, so on a machine without the sample home
// every finding has none.
TEST_F(DemoReportTest, FindingsRecordNoIdentityWhereTheSamplePathsDoNotExist)
{
    // A real folder at the sample home could give findings identities, so the test is skipped
    // there.
    if (QFileInfo::exists(DemoReport::home()))
        GTEST_SKIP() << "this machine has a folder at the sample home";
    // Read afresh from the report; any finding with a recorded identity is named in the failure
    // message.
    for (const CleanupItem& item : DemoReport::report().allItems())
        EXPECT_TRUE(item.pathIdentities.isEmpty()) << item.id.toStdString();
}

} // namespace
} // namespace plenwick

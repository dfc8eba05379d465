/*
 * Exercises Scanner from end to end: which modules it asks, how it merges and orders their
 * results, and how problem paths become unreachable locations. It also covers cancellation,
 * throwing modules and callbacks, concurrent scans, oversized tool figures and hard-linked files.
 * Most tests plug in FakeModule instances, whose presence and result the test sets and whose calls
 * are counted. The scanner reads preferences from an in-memory store over a temporary home. Other
 * tests run real modules against scripted fake tools or files laid out in that home, and results
 * are found by module identifier through the fixture's result helper.
 */
#include "Scanner.h"

#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <sys/stat.h>
#include <QTimeZone>
#include <csignal>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <gtest/gtest.h>
#include <thread>

#include "Modules/DockerModule.h"
#include "Modules/NodeModule.h"
#include "Modules/PythonModule.h"
#include "Platform/DefaultsStore.h"
#include "Tools/ToolSupervisor.h"
#include "Support/PathCodec.h"
#include "Support/QtValues.h"
#include "Support/CountingDefaultsStore.h"
#include "Support/TestKit.h"

namespace plenwick {
namespace {

using Reason = UnreachableLocation::Reason;

// A module whose presence and result the test decides, counting how it is used.
class FakeModule : public ScanModule {
public:
    // Without a body, scan returns an empty result that still marks the toolchain as installed.
    FakeModule(ModuleID id, bool present, std::function<ModuleResult(const ScanContext&)> body = {})
        : m_id(id), m_present(present), m_body(std::move(body))
    {
    }
    ModuleID id() const override { return m_id; }
    bool isPresent(const ScanContext&) const override
    {
        // Counted so tests can show that a switched-off module is never asked whether it is
        // present.
        ++presenceAsked;
        return m_present;
    }
    ModuleResult scan(const ScanContext& context) const override
    {
        ++scans;
        return m_body ? m_body(context) : ModuleResult(m_id, {}, {}, true);
    }

    // These counters are atomic and mutable because the const overrides update them and a scan may
    // run modules on several threads.
    mutable std::atomic<int> presenceAsked{0};
    mutable std::atomic<int> scans{0};

private:
    ModuleID m_id;
    bool m_present;
    std::function<ModuleResult(const ScanContext&)> m_body;
};

// Builds a safe, deletable finding whose allocated and logical sizes both equal bytes. Its id is
// reused for the two text fields that follow it. The unreadable and other-volume lists let tests
// see how the scanner turns those paths into unreachable locations.
CleanupItem finding(const QString& id, ModuleID module, quint64 bytes, const QStringList& unreadable = {},
                    const QStringList& otherVolume = {})
{
    DirectoryMeasurement m;
    m.allocatedBytes = bytes;
    m.logicalBytes = bytes;
    m.unreadablePaths = unreadable;
    m.otherVolumePaths = otherVolume;
    return CleanupItem(id, module, id, id, m, Classification::safe,
                       Explanation(QStringLiteral("What it is."), QStringLiteral("What happens.")),
                       RemovalStrategy::deletePaths({}));
}

class ScannerTest : public ::testing::Test {
protected:
    // Each call wraps the same shared store, so settings written through one Preferences are seen
    // by a scanner built from another.
    Preferences preferences() const { return Preferences(store, home.path()); }
    ScanContext context(const CancellationTest& cancelled = {}) const
    {
        // The optional cancellation test lets a test cancel the scan, either beforehand or
        // part-way.
        return ScanContext::fresh(home.path(), cancelled);
    }
    const ModuleResult* result(const ScanReport& report, ModuleID id) const
    {
        // Returns null when the report has no result for the identifier, which several tests
        // assert, for example that no projects result appears.
        for (const ModuleResult& r : report.modules)
            if (r.moduleID == id)
                return &r;
        return nullptr;
    }

    testkit::TempHome home;
    std::shared_ptr<InMemoryDefaultsStore> store = std::make_shared<InMemoryDefaultsStore>();
};

// On Linux, Xcode's and the other system's crash reports' folders have no place, but a home that
// holds them is scanned there: those modules are found by their folders.
TEST_F(ScannerTest, ModulesWithoutAPlaceAreFoundByTheFoldersThisHomeHolds)
{
    struct Case {
        const char* name;
        QStringList folders;
        QSet<ModuleID> found;
    };
    const QList<Case> cases{
        {"none", {}, {}},
        {"Xcode", {QStringLiteral("Library/Developer/Xcode/DerivedData")}, {ModuleID::xcode}},
        {"crash reports", {QStringLiteral("Library/Logs/DiagnosticReports")}, {ModuleID::system}},
        {"CocoaPods, under Xcode's identifier", {QStringLiteral(".cocoapods")}, {ModuleID::xcode}},
        // Tools with a place here are listed anyway; they are not "found" by this rule.
        {"a place here", {QStringLiteral(".npm")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own empty home, so folders made for one case cannot leak into the
        // next.
        QTemporaryDir home;
        for (const QString& folder : c.folders)
            ASSERT_TRUE(QDir(home.path()).mkpath(folder));
        // The .npm row shows that a module whose folder exists but which has its own place is not
        // reported by this rule.
        const QSet<ModuleID> found = Scanner::foundWithoutPlace(Scanner::defaultModules(), home.path());
#ifdef Q_OS_LINUX
        EXPECT_EQ(found, c.found);
#else
        EXPECT_TRUE(found.isEmpty());
#endif
    }
}

TEST_F(ScannerTest, DisabledModulesAreNeverAskedAndBecomeEmptyUninstalledResults)
{
    auto docker = std::make_shared<FakeModule>(ModuleID::docker, true);
    auto rust = std::make_shared<FakeModule>(ModuleID::rust, true);
    auto absent = std::make_shared<FakeModule>(ModuleID::go, false);
    // Only docker is switched off; the absent go module is still asked about its presence.
    preferences().setDisabledModules({ModuleID::docker});

    std::atomic<int> callbacks{0};
    Scanner scanner({docker, rust, absent}, preferences());
    // The second argument, false here, leaves project discovery out, so the report has no projects
    // and no projects result. The callback fires only for modules actually scanned: here just
    // rust, so it fires once.
    const ScanReport report = scanner.scan(context(), false, [&](const ModuleResult&) { ++callbacks; });

    EXPECT_EQ(docker->presenceAsked, 0);
    EXPECT_EQ(docker->scans, 0);
    EXPECT_EQ(absent->presenceAsked, 1);
    EXPECT_EQ(absent->scans, 0);
    EXPECT_EQ(rust->scans, 1);
    EXPECT_EQ(callbacks, 1);
    ASSERT_NE(result(report, ModuleID::docker), nullptr);
    // A switched-off module still appears in the report, as not installed, so the list of results
    // stays complete.
    EXPECT_FALSE(result(report, ModuleID::docker)->isToolchainInstalled);
    EXPECT_FALSE(result(report, ModuleID::go)->isToolchainInstalled);
    EXPECT_TRUE(result(report, ModuleID::rust)->isToolchainInstalled);
    EXPECT_TRUE(report.projects.isEmpty());
    EXPECT_EQ(result(report, ModuleID::projects), nullptr);
}

// Modules switched off besides the settings' (a switch the settings file has not taken yet) are left
// out as the settings' are, read as the scan starts.
TEST_F(ScannerTest, ModulesSwitchedOffBesidesTheSettingsAreLeftOutAlike)
{
    auto docker = std::make_shared<FakeModule>(ModuleID::docker, true);
    auto rust = std::make_shared<FakeModule>(ModuleID::rust, true);
    preferences().setDisabledModules({ModuleID::docker});
    Scanner scanner({docker, rust}, preferences());
    int asked = 0;
    // The extra set is asked for once, as the scan starts, and its modules are left out just like
    // the settings' disabled set: rust is neither asked nor scanned.
    scanner.alsoSwitchedOff = [&asked] {
        ++asked;
        return QSet<ModuleID>{ModuleID::rust};
    };
    const ScanReport report = scanner.scan(context(), false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(docker->scans, 0);
    EXPECT_EQ(rust->presenceAsked, 0);
    EXPECT_EQ(rust->scans, 0);
    ASSERT_NE(result(report, ModuleID::rust), nullptr);
    EXPECT_FALSE(result(report, ModuleID::rust)->isToolchainInstalled);
}

// A scan reads the settings once as it starts, for both the switched-off modules and the project
// folders, never key by key.
TEST_F(ScannerTest, TheSettingsAreReadOnceAScan)
{
    // The counting store tallies whole reads and single-key lookups. It is reset after the setup
    // writes, so only the scan's own access is counted.
    auto counting = std::make_shared<testkit::CountingDefaultsStore>();
    const Preferences settings(counting, home.path());
    settings.setDisabledModules({ModuleID::docker});
    settings.setProjectRoots({QStringLiteral("nowhere")});
    counting->readings = 0;
    auto rust = std::make_shared<FakeModule>(ModuleID::rust, true);
    Scanner({rust}, settings).scan(context(), true);
    // One full read and no per-key lookup, even with project discovery on and a project root set.
    EXPECT_EQ(counting->readings.load(), 1);
    EXPECT_EQ(counting->lookups.load(), 0);
    EXPECT_EQ(rust->scans, 1);
}

TEST_F(ScannerTest, SharedIdentifiersMergeAndResultsComeLargestFirstWithTiesInDeclarationOrder)
{
    // This fake and the next share the xcode identifier, so their results merge into one holding
    // both items: 100 + 50 = 150 bytes.
    auto xcode = std::make_shared<FakeModule>(ModuleID::xcode, true, [](const ScanContext&) {
        return ModuleResult(ModuleID::xcode, {finding(QStringLiteral("xcode.a"), ModuleID::xcode, 100)}, {}, true);
    });
    auto pods = std::make_shared<FakeModule>(ModuleID::xcode, true, [](const ScanContext&) {
        return ModuleResult(ModuleID::xcode, {finding(QStringLiteral("cocoapods.b"), ModuleID::xcode, 50)}, {}, true);
    });
    auto node = std::make_shared<FakeModule>(ModuleID::node, true, [](const ScanContext&) {
        return ModuleResult(ModuleID::node, {finding(QStringLiteral("node.a"), ModuleID::node, 1000)}, {}, true);
    });
    auto go = std::make_shared<FakeModule>(ModuleID::go, false);
    auto rust = std::make_shared<FakeModule>(ModuleID::rust, false);
    auto android = std::make_shared<FakeModule>(ModuleID::android, false);

    // The modules are passed in an order that differs from ModuleID's declaration order, so the
    // tie order below can tell the two apart.
    Scanner scanner({rust, go, xcode, pods, node, android}, preferences());
    const ScanReport report = scanner.scan(context(), false);

    QList<ModuleID> order;
    for (const ModuleResult& r : report.modules)
        order.append(r.moduleID);
    // Results come largest first: node with 1000, then xcode with 150. The three empty results tie
    // at zero and follow ModuleID's declaration order (android, rust, go), not the order given to
    // the scanner.
    EXPECT_EQ(order,
              (QList<ModuleID>{ModuleID::node, ModuleID::xcode, ModuleID::android, ModuleID::rust, ModuleID::go}));
    EXPECT_EQ(result(report, ModuleID::xcode)->items.size(), 2);
    EXPECT_EQ(result(report, ModuleID::xcode)->totalBytes(), 150u);
}

TEST_F(ScannerTest, EmptyFindingsGoButTheirProblemPathsAreListedOnce)
{
    auto module = std::make_shared<FakeModule>(ModuleID::tools, true, [](const ScanContext&) {
        QList<CleanupItem> items{
            finding(QStringLiteral("tools.zero"), ModuleID::tools, 0, {QStringLiteral("/x/b"), QStringLiteral("/x/a")}),
            finding(QStringLiteral("tools.one"), ModuleID::tools, 10, {QStringLiteral("/x/a")},
                    {QStringLiteral("/x/a"), QStringLiteral("/x/c")}),
            finding(QStringLiteral("tools.two"), ModuleID::tools, 5, {QStringLiteral("/x/m")}),
        };
        // tools.zero has no bytes and is dropped, but its unreadable paths still count. /x/a is
        // unreadable in two items and on another volume in one. /x/m is already reported by the
        // module itself.
        return ModuleResult(ModuleID::tools, items,
                            {UnreachableLocation(QStringLiteral("/x/m"), Reason::missing, QStringLiteral("Gone."))},
                            true);
    });
    Scanner scanner({module}, preferences());
    const ScanReport report = scanner.scan(context(), false);
    const ModuleResult* tools = result(report, ModuleID::tools);
    ASSERT_NE(tools, nullptr);

    QStringList ids;
    for (const CleanupItem& item : tools->items)
        ids.append(item.id);
    EXPECT_EQ(ids, (QStringList{QStringLiteral("tools.one"), QStringLiteral("tools.two")}));

    QList<std::pair<QString, Reason>> locations;
    for (const UnreachableLocation& l : tools->unreachable)
        locations.append({l.path, l.reason});
    // The module's own location comes first, followed by the items' problem paths sorted and
    // listed once each. /x/a keeps only the permissionDenied reason, and /x/m is not repeated as
    // unreadable.
    EXPECT_EQ(locations,
              (QList<std::pair<QString, Reason>>{{QStringLiteral("/x/m"), Reason::missing},
                                                 {QStringLiteral("/x/a"), Reason::permissionDenied},
                                                 {QStringLiteral("/x/b"), Reason::permissionDenied},
                                                 {QStringLiteral("/x/c"), Reason::differentVolume}}));
}

TEST_F(ScannerTest, DiagnosticsBecomeTheSystemResultSortedByPath)
{
    // Paths recorded on the context's diagnostics during a scan land in the system result, sorted
    // by path rather than in recording order.
    auto module = std::make_shared<FakeModule>(ModuleID::system, true, [](const ScanContext& c) {
        c.diagnostics->record(QStringLiteral("/z"), Reason::differentVolume);
        c.diagnostics->record(QStringLiteral("/a"), Reason::permissionDenied);
        return ModuleResult(ModuleID::system, {}, {}, true);
    });
    Scanner scanner({module}, preferences());
    const ScanReport report = scanner.scan(context(), false);
    const ModuleResult* system = result(report, ModuleID::system);
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->unreachable.size(), 2);
    EXPECT_EQ(system->unreachable[0].path, QStringLiteral("/a"));
    EXPECT_EQ(system->unreachable[1].path, QStringLiteral("/z"));
    EXPECT_EQ(system->unreachable[1].reason, Reason::differentVolume);
}

TEST_F(ScannerTest, WithoutFullDiskAccessTheBlockedLibraryFoldersComeFirstInTheSystemResult)
{
    // Listing a file fails whoever asks: it stands for a folder the grant would open.
    const QString containers = home.file(QStringLiteral("Library/Containers"), 4);
    // This folder exists and can be listed, unlike the containers path, which is a file.
    home.dir(QStringLiteral("Library/Application Support"));
    auto module = std::make_shared<FakeModule>(ModuleID::node, true, [containers](const ScanContext& c) {
        c.diagnostics->record(containers, Reason::missing);
        c.diagnostics->record(QStringLiteral("/a"), Reason::permissionDenied);
        return ModuleResult(ModuleID::node, {}, {}, true);
    });
    Scanner scanner({module}, preferences());
    // The probe names the containers path as a folder. Listing it fails, so the scan blames the
    // missing grant and puts that entry first with the grant's remedy.
    scanner.fullDiskAccess = FullDiskAccess([containers] {
        return QList<FullDiskAccess::Probe>{{FullDiskAccess::Probe::Kind::directory, containers}};
    });
    const ScanReport report = scanner.scan(context(), false);
    const ModuleResult* system = result(report, ModuleID::system);
    ASSERT_NE(system, nullptr);
    // A system result is created and marked installed even though no system module ran.
    EXPECT_TRUE(system->isToolchainInstalled);
    QList<std::tuple<QString, Reason, QString>> locations;
    for (const UnreachableLocation& l : system->unreachable)
        locations.append({l.path, l.reason, l.storedRemedy});
    // After the grant's entry come the module's recordings, sorted by path and carrying their
    // default remedies. The containers path appears twice because the recorded entry has its own
    // reason, missing.
    EXPECT_EQ(locations,
              (QList<std::tuple<QString, Reason, QString>>{
                  {containers, Reason::permissionDenied, FullDiskAccess::remedy()},
                  {QStringLiteral("/a"), Reason::permissionDenied, defaultRemedy(Reason::permissionDenied)},
                  {containers, Reason::missing, defaultRemedy(Reason::missing)}}));

    // With the grant there is nothing to blame on it.
    scanner.fullDiskAccess = FullDiskAccess([] { return QList<FullDiskAccess::Probe>{}; });
    const ScanReport granted = scanner.scan(context(), false);
    ASSERT_NE(result(granted, ModuleID::system), nullptr);
    // With an empty probe list, only the two recorded entries remain.
    EXPECT_EQ(result(granted, ModuleID::system)->unreachable.size(), 2);
}

TEST_F(ScannerTest, AContextCancelledBeforehandStillGivesACompleteReport)
{
    auto module = std::make_shared<FakeModule>(ModuleID::node, true);
    auto flag = CancellationFlag::make();
    flag->cancel();
    std::atomic<int> callbacks{0};
    Scanner scanner({module}, preferences());
    // The flag is already set, so no module is scanned and the callback never fires. Every module
    // still gets a result, with present ones marked installed, and the report gets a finish time.
    const ScanReport report = scanner.scan(context(flag->checker()), true, [&](const ModuleResult&) { ++callbacks; });

    EXPECT_EQ(module->scans, 0);
    EXPECT_EQ(callbacks, 0);
    ASSERT_NE(result(report, ModuleID::node), nullptr);
    EXPECT_TRUE(result(report, ModuleID::node)->isToolchainInstalled);
    EXPECT_TRUE(report.projects.isEmpty());
    EXPECT_TRUE(report.finishedAt.isValid());
}

TEST_F(ScannerTest, CancellingPartWayReturnsAReportOnceEveryModuleHasStopped)
{
    auto flag = CancellationFlag::make();
    std::atomic<bool> started{false};
    std::atomic<bool> stopped{false};
    // This module keeps running until it sees the cancel, so it is the one the scan must wait for.
    auto slow = std::make_shared<FakeModule>(ModuleID::docker, true, [&started, &stopped](const ScanContext& c) {
        started = true;
        while (!c.isCancelled())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stopped = true;
        return ModuleResult(ModuleID::docker, {}, {}, true);
    });
    std::atomic<bool> quickDone{false};
    auto quick = std::make_shared<FakeModule>(ModuleID::rust, true, [&quickDone](const ScanContext&) {
        quickDone = true;
        return ModuleResult(ModuleID::rust, {finding(QStringLiteral("rust.a"), ModuleID::rust, 7)}, {}, true);
    });
    Scanner scanner({slow, quick}, preferences());
    // Part-way: the quick module has its result, the slow one is at work. A fixed delay instead
    // would cancel a loaded machine's scan before either module's thread even ran, and a slow
    // module never started is never asked to stop.
    std::thread canceller([flag, &quickDone, &started] {
        while (!quickDone || !started)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        flag->cancel();
    });
    // scan returns only after the slow module has seen the cancel and returned, which is what
    // stopped records.
    const ScanReport report = scanner.scan(context(flag->checker()), true);
    canceller.join();

    EXPECT_TRUE(stopped);
    // The quick module's 7 bytes survive the cancel, and the cancelled module still has a result.
    EXPECT_EQ(result(report, ModuleID::rust)->totalBytes(), 7u);
    EXPECT_NE(result(report, ModuleID::docker), nullptr);
}

// A process that has exited but not been reaped by its new parent counts as gone.
bool processGone(const QString& pid)
{
    // A missing /proc entry means the process no longer exists at all.
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid.trimmed()));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // The state letter sits two characters after the last ')', which closes the command name.
    // Searching from the end copes with a name that itself contains ')'. States Z and X count as
    // gone, as does a line too short to hold a state.
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' || line.at(close + 2) == 'X';
}

TEST_F(ScannerTest, ACancelEndsTheGitRunsOfProjectDiscoveryAndLeavesNoProcess)
{
    // Git projects, and a git that never answers: the scan would wait out git's time limit on
    // every project.
    for (int i = 0; i < 6; ++i) {
        // Each app folder holds a .git directory and a package.json, so project discovery runs git
        // on each of them.
        home.dir(QStringLiteral("Projects/app%1/.git").arg(i));
        home.file(QStringLiteral("Projects/app%1/package.json").arg(i), 100);
    }
    testkit::FakeTools tools;
    const QString pids = tools.path() + QStringLiteral("/pids");
    // Each fake git appends its shell's pid and then execs the sleep. The sleeping process keeps
    // that pid, so every recorded pid is a process the cancel must end.
    tools.add(QStringLiteral("git"), QStringLiteral("echo $$ >> '%1'\nexec sleep 30").arg(pids));
    Scanner scanner({}, preferences());
    // Project discovery's git runner searches only the fake tools' path, so it finds the fake
    // first.
    scanner.projectDetector.git.runner = ProcessRunner(tools.searchPath());

    auto flag = CancellationFlag::make();
    std::optional<ScanReport> report;
    std::thread scan([&] { report = scanner.scan(context(flag->checker()), true); });
    const auto waitStart = std::chrono::steady_clock::now();
    // Waits up to 30 seconds for the first git to start, so the cancel lands while git is running.
    while (!QFile::exists(pids) && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool gitStarted = QFile::exists(pids);
    const auto cancelled = std::chrono::steady_clock::now();
    flag->cancel();
    scan.join();
    const double afterCancel = std::chrono::duration<double>(std::chrono::steady_clock::now() - cancelled).count();

    ASSERT_TRUE(gitStarted);
    ASSERT_TRUE(report.has_value());
    // Well within git's own time limit of ten seconds.
    EXPECT_LT(afterCancel, 5.0);
    QFile f(pids);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList started = QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_FALSE(started.isEmpty());
    // Any survivor is killed so that a failing run leaves no sleeping process behind.
    for (const QString& pid : started) {
        EXPECT_TRUE(processGone(pid)) << "git " << pid.toStdString() << " outlived the cancelled scan";
        if (!processGone(pid))
            ::kill(pid.toInt(), SIGKILL);
    }
}

TEST_F(ScannerTest, TwoScansAtOnceShareNothing)
{
    testkit::TempHome other;
    auto module = std::make_shared<FakeModule>(ModuleID::ai, true, [](const ScanContext& c) {
        // Measures the whole home the context was built for, so each scan's figure shows which
        // home it actually walked.
        const auto m = c.measure(c.home);
        DirectoryMeasurement measured = m.value_or(DirectoryMeasurement());
        return ModuleResult(ModuleID::ai,
                            {CleanupItem(QStringLiteral("ai.home"), ModuleID::ai, QStringLiteral("Home"), c.home,
                                         measured, Classification::review,
                                         Explanation(QStringLiteral("What it is."), QStringLiteral("What happens.")),
                                         RemovalStrategy::deletePaths({}))},
                            {}, true);
    });
    home.file(QStringLiteral("a/big"), 200000);
    other.file(QStringLiteral("b/small"), 1000);
    Scanner scanner({module}, preferences());

    ScanReport first;
    ScanReport second;
    // Both threads use the same scanner at once, each with a context built fresh for its own home.
    std::thread a([&] { first = scanner.scan(ScanContext::fresh(home.path()), false); });
    std::thread b([&] { second = scanner.scan(ScanContext::fresh(other.path()), false); });
    a.join();
    b.join();

    // An empty report counts as 0, so a missing result fails the checks below instead of crashing.
    const auto bytesOf = [](const ScanReport& r) { return r.modules.isEmpty() ? 0 : r.modules.first().totalBytes(); };
    // The first home holds 200000 bytes and the second 1000. Each figure must reflect only its own
    // home, so no measurement state passes between the scans.
    EXPECT_GE(bytesOf(first), 200000u);
    EXPECT_LT(bytesOf(second), 200000u);
    EXPECT_GT(bytesOf(second), 0u);
}

TEST_F(ScannerTest, AThrowingModuleLosesItsFindingsNotTheScan)
{
    auto broken = std::make_shared<FakeModule>(ModuleID::go, true, [](const ScanContext&) -> ModuleResult {
        throw std::runtime_error("tool went away");
    });
    auto fine = std::make_shared<FakeModule>(ModuleID::rust, true, [](const ScanContext&) {
        return ModuleResult(ModuleID::rust, {finding(QStringLiteral("rust.a"), ModuleID::rust, 3)}, {}, true);
    });
    Scanner scanner({broken, fine}, preferences());
    const ScanReport report = scanner.scan(context(), false);
    // The exception is caught per module: go keeps a result with no items, and rust's 3 bytes
    // still arrive.
    EXPECT_EQ(result(report, ModuleID::rust)->totalBytes(), 3u);
    EXPECT_TRUE(result(report, ModuleID::go)->items.isEmpty());
}

TEST_F(ScannerTest, ACallbackThatThrowsDoesNotEndTheScan)
{
    auto module = std::make_shared<FakeModule>(ModuleID::rust, true, [](const ScanContext&) {
        return ModuleResult(ModuleID::rust, {finding(QStringLiteral("rust.a"), ModuleID::rust, 3)}, {}, true);
    });
    Scanner scanner({module}, preferences());
    const ScanReport report =
        scanner.scan(context(), false, [](const ModuleResult&) { throw std::runtime_error("view went away"); });
    // The throwing callback is absorbed, and the module's result still reaches the report.
    EXPECT_EQ(result(report, ModuleID::rust)->totalBytes(), 3u);
}

TEST_F(ScannerTest, AbsurdSizesAToolReportsNeverWrapTheStorageSums)
{
    // A docker whose every row reclaims nine exabytes: together they pass 2^64.
    testkit::FakeTools tools;
    QByteArray report;
    for (const char* type : {"Images", "Local Volumes", "Build Cache"})
        report += QByteArray("{\"Active\":\"0\",\"Reclaimable\":\"9000000TB\",\"Size\":\"9000000TB\",\"TotalCount\":"
                             "\"1\",\"Type\":\"")
            + type + "\"}\n";
    // Three rows each claim 9000000TB, so their sum passes the largest quint64.
    tools.canned(QStringLiteral("docker-report"), report);
    // The fake docker answers context inspect with a socket address and hands every other call to
    // the canned report.
    tools.add(QStringLiteral("docker"),
              QStringLiteral("if [ \"$1 $2\" = 'context inspect' ]; then echo unix:///var/run/docker.sock; "
                             "exit 0; fi\nexec docker-report \"$@\""));
    Scanner scanner({std::make_shared<DockerModule>(ProcessRunner(tools.searchPath()))}, preferences());
    const ScanReport scanned = scanner.scan(context(), false);
    ASSERT_TRUE(scanned.disk.has_value());
    // There are five storage categories. The first is pinned at the largest quint64 rather than
    // wrapping around to a small number.
    ASSERT_EQ(scanned.storage.size(), 5);
    EXPECT_EQ(scanned.storage[0].bytes, std::numeric_limits<quint64>::max());
    EXPECT_EQ(scanned.storage[3], StorageCategory(StorageCategory::Kind::other, 0, false));
    // The developer total saturates the same way instead of overflowing.
    EXPECT_EQ(scanned.developerBytes(), std::numeric_limits<quint64>::max());
}

// Another module's scan, begun only after a pause: the module that is earlier in the list
// measures last, so a credit that went to the first walk to meet a file would go the wrong way.
class LateModule : public ScanModule {
public:
    explicit LateModule(std::shared_ptr<const ScanModule> inner) : m_inner(std::move(inner)) {}
    ModuleID id() const override { return m_inner->id(); }
    bool isPresent(const ScanContext& context) const override { return m_inner->isPresent(context); }
    ModuleResult scan(const ScanContext& context) const override
    {
        // The 300 ms pause makes the module listed first measure after the one listed second.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return m_inner->scan(context);
    }

private:
    std::shared_ptr<const ScanModule> m_inner;
};

// Searches every module's items and returns null when no finding has the id.
const CleanupItem* findingIn(const ScanReport& report, const QString& id)
{
    for (const ModuleResult& result : report.modules) {
        for (const CleanupItem& item : result.items) {
            if (item.id == id)
                return &item;
        }
    }
    return nullptr;
}

TEST_F(ScannerTest, AFileHardLinkedIntoTwoFindingsIsCreditedByAFixedRule)
{
    // A megabyte linked into the Yarn cache, Bun's cache and pip's cache: the Node module comes
    // before the Python caches in the list, and Bun's cache has the smaller path of Node's two.
    home.file(QStringLiteral("Library/Caches/Yarn/v6/pkg/blob"), 1'000'000);
    // One 1,000,000-byte file is linked into three caches, and each cache also gets a file of its
    // own.
    home.hardlink(QStringLiteral("Library/Caches/Yarn/v6/pkg/blob"), QStringLiteral(".bun/install/cache/pkg/blob"));
    home.hardlink(QStringLiteral("Library/Caches/Yarn/v6/pkg/blob"), QStringLiteral("Library/Caches/pip/http/blob"));
    home.file(QStringLiteral("Library/Caches/Yarn/v6/own"), 20'000);
    home.file(QStringLiteral(".bun/install/cache/own"), 30'000);
    home.file(QStringLiteral("Library/Caches/pip/own"), 40'000);
    Scanner scanner({std::make_shared<LateModule>(std::make_shared<NodeModule>()), std::make_shared<PythonModule>()},
                    preferences());

    std::optional<std::tuple<quint64, quint64, quint64>> first;
    // Three runs must give identical figures, so the credit for the shared file cannot depend on
    // which walk reached it first.
    for (int run = 0; run < 3; ++run) {
        const ScanReport report = scanner.scan(context(), false);
        const CleanupItem* bun = findingIn(report, QStringLiteral("node.bunCache"));
        const CleanupItem* yarn = findingIn(report, QStringLiteral("node.yarnCache"));
        const CleanupItem* pip = findingIn(report, QStringLiteral("python.pip"));
        ASSERT_TRUE(bun && yarn && pip);
        // The same figures every time; the shared file in Bun's cache alone.
        const auto figures = std::make_tuple(bun->bytes(), yarn->bytes(), pip->bytes());
        if (first) {
            EXPECT_EQ(figures, *first);
        }
        first = figures;
        // Bun's cache, the smaller path in the module listed first, is credited with the shared
        // file plus its own 30,000 bytes. Yarn and pip count the shared file only in
        // deduplicatedBytes.
        EXPECT_GE(bun->measurement.logicalBytes, 1'030'000u);
        EXPECT_LT(yarn->measurement.logicalBytes, 1'000'000u);
        EXPECT_LT(pip->measurement.logicalBytes, 1'000'000u);
        EXPECT_GE(yarn->measurement.deduplicatedBytes, 1'000'000u);
        EXPECT_GE(pip->measurement.deduplicatedBytes, 1'000'000u);
        // Four distinct files: the shared file once, plus one file of each cache's own.
        EXPECT_EQ(bun->measurement.fileCount + yarn->measurement.fileCount + pip->measurement.fileCount, 4);

        // Together they are what du counts for the three folders, each link once.
        const ProcessResult du = ProcessRunner().run(QStringLiteral("/usr/bin/du"),
                                                     {QStringLiteral("-s"), QStringLiteral("-B1"), QStringLiteral("-c"),
                                                      home.abs(QStringLiteral(".bun/install/cache")),
                                                      home.abs(QStringLiteral("Library/Caches/Yarn")),
                                                      home.abs(QStringLiteral("Library/Caches/pip"))},
                                                     20);
        ASSERT_TRUE(du.succeeded());
        const QString total = du.stdout_.trimmed().split(u'\n').last().split(u'\t').first();
        EXPECT_EQ(bun->bytes() + yarn->bytes() + pip->bytes(), total.toULongLong());
    }
}

TEST_F(ScannerTest, IdleProjectOffersAndTheirAuditGoByTheScansClock)
{
    // Dates are the scan clock's, far from the real one: with the wall clock every project here
    // would look idle for years and nothing in it written lately.
    const QDateTime scanNow(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
    struct Case {
        const char* name;
        qint64 idleDays;            // since the project's own files were last touched
        qint64 generatedSecondsAgo; // since its generated folder was last written
        std::optional<Classification> offer;
    };
    // Ten idle days is too soon for an offer. A hundred idle days with output two days old is
    // offered for review. A hundred idle days with output written a minute ago is held back.
    const Case cases[] = {
        {"used ten days ago: not offered yet", 10, 2 * 86400, std::nullopt},
        {"idle a hundred days, its output settled: offered for review", 100, 2 * 86400, Classification::review},
        {"idle a hundred days but written a minute ago: held back", 100, 60, std::nullopt},
    };
    // HOME points at the fixture's home while this scope lives, so tools run during the scan read
    // that home.
    const testkit::VariableScope gitHome{"HOME", PathCodec::encode(home.path())};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testkit::TempHome caseHome;
        const QDateTime used = scanNow.addDays(-c.idleDays);
        const QDateTime written = scanNow.addSecs(-c.generatedSecondsAgo);
        caseHome.write(QStringLiteral("Projects/app/package.json"), "{}");
        caseHome.file(QStringLiteral("Projects/app/node_modules/pkg/index.js"), 100'000);
        for (const char* generated : {"node_modules/pkg/index.js", "node_modules/pkg", "node_modules"})
            caseHome.touch(QStringLiteral("Projects/app/") + QLatin1String(generated), written);
        // These are set after every file is created, because creating files updates the project
        // folder's own time.
        caseHome.touch(QStringLiteral("Projects/app/package.json"), used);
        caseHome.touch(QStringLiteral("Projects/app"), used);

        const Scanner scanner({}, Preferences(store, caseHome.path()));
        // The fixed clock makes the scan's notion of now, and so the report's finish time, equal
        // scanNow.
        const ScanReport report =
            scanner.scan(ScanContext::fresh(caseHome.path(), {}, CalendarClock::fixed(scanNow)), true);

        ASSERT_EQ(report.projects.size(), 1);
        EXPECT_EQ(report.finishedAt, scanNow);
        const ModuleResult* offers = result(report, ModuleID::projects);
        if (!c.offer) {
            // When nothing is offered there is no projects result at all, not an empty one.
            EXPECT_EQ(offers, nullptr);
            continue;
        }
        ASSERT_NE(offers, nullptr);
        ASSERT_EQ(offers->items.size(), 1);
        EXPECT_EQ(offers->items.first().classification, *c.offer);
    }
}

TEST(ScannerMerge, JoinsResultsOfOneIdentifierInOrder)
{
    // Results sharing an identifier are joined at the first one's position. Items and unreachable
    // locations are appended in order, and go keeps its place after them.
    const QList<ModuleResult> merged = Scanner::merge({
        ModuleResult(ModuleID::python, {finding(QStringLiteral("python.a"), ModuleID::python, 1)}, {}, false),
        ModuleResult(ModuleID::go, {}, {}, false),
        ModuleResult(ModuleID::python, {finding(QStringLiteral("python.b"), ModuleID::python, 2)},
                     {UnreachableLocation(QStringLiteral("/p"), Reason::missing, QString())}, true),
    });
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(merged[0].moduleID, ModuleID::python);
    ASSERT_EQ(merged[0].items.size(), 2);
    EXPECT_EQ(merged[0].items[1].id, QStringLiteral("python.b"));
    EXPECT_EQ(merged[0].unreachable.size(), 1);
    // The joined python result is installed here because its second part says so, although the
    // first does not.
    EXPECT_TRUE(merged[0].isToolchainInstalled);
    EXPECT_FALSE(merged[1].isToolchainInstalled);
}

} // namespace
} // namespace plenwick

namespace plenwick {
namespace {

TEST(ScannerDefaultModules, HoldsTheFifteenModulesInTheirFixedOrder)
{
    // Building the list locates tools, some of them under the home folder: use a stand-in.
    testkit::TempHome home;
    const testkit::VariableScope stand("HOME", QFile::encodeName(home.path()));
    QList<ModuleID> ids;
    for (const auto& module : Scanner::defaultModules())
        ids.append(module->id());
    // Two entries share the xcode identifier and two share python; merging later joins each pair
    // into one result.
    EXPECT_EQ(ids,
              (QList<ModuleID>{ModuleID::xcode, ModuleID::xcode, ModuleID::docker, ModuleID::node, ModuleID::python,
                               ModuleID::android, ModuleID::homebrew, ModuleID::ide, ModuleID::rust, ModuleID::go,
                               ModuleID::python, ModuleID::system, ModuleID::leftovers, ModuleID::tools,
                               ModuleID::ai}));
    // The same list object is returned on every call, so it is built once.
    EXPECT_EQ(&Scanner::defaultModules(), &Scanner::defaultModules());
}

} // namespace
// Whether a command finding's tool can run is found by the scan, before anything is confirmed:
// one without its tool, or with it only in a folder another account can change, says why.
TEST_F(ScannerTest, ACommandFindingWhoseToolCannotRunSaysWhy)
{
    testkit::FakeTools tools;
    tools.canned(QStringLiteral("npm"), "");
    testkit::FakeTools shared;
    shared.canned(QStringLiteral("pnpm"), "");
    // A group-writable folder: a tool found only there is refused as untrusted rather than run.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0775), 0);
    // Command findings run their tool through /usr/bin/env, so the scan checks env's first
    // argument as the tool.
    const auto command = [](const char* id, const char* tool) {
        CleanupItem item = finding(QString::fromUtf8(id), ModuleID::node, 100);
        item.removal =
            RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"), {QString::fromUtf8(tool), QStringLiteral("x")});
        return item;
    };
    // A module may know a reason of its own (an engine it will not prune): kept unless the tool
    // cannot run at all.
    const auto withReason = [&](const char* id, const char* tool) {
        CleanupItem item = command(id, tool);
        item.toolUnavailable = QStringLiteral("The module's own reason.");
        return item;
    };
    auto node = std::make_shared<FakeModule>(ModuleID::node, true, [&](const ScanContext&) {
        return ModuleResult(ModuleID::node,
                            {command("node.npm", "npm"), command("node.pnpm", "pnpm"), command("node.uv", "uv"),
                             finding(QStringLiteral("node.folder"), ModuleID::node, 100),
                             withReason("node.ownReason", "npm"), withReason("node.ownReasonNoTool", "uv")},
                            {}, true);
    });
    Scanner scanner({node}, preferences());
    // Tools are looked up in the private folder first, then in the shared one.
    scanner.toolRunner = ProcessRunner({tools.path(), shared.path()});
    const ScanReport report = scanner.scan(context(), false);
    const auto reasonOf = [&](const char* id) {
        for (const CleanupItem& item : report.allItems()) {
            if (item.id == QString::fromUtf8(id))
                return item.toolUnavailable;
        }
        return std::optional<QString>(QStringLiteral("not found"));
    };
    // npm is found in the private folder, so it has no reason. pnpm exists only in the shared
    // folder and is untrusted. uv is found nowhere. The folder finding runs no command.
    EXPECT_EQ(reasonOf("node.npm"), std::nullopt);
    EXPECT_EQ(reasonOf("node.pnpm"),
              std::optional<QString>(ProcessError::untrusted(QStringLiteral("pnpm"), shared.path()).description()));
    EXPECT_EQ(reasonOf("node.uv"), std::optional<QString>(ProcessError::notFound(QStringLiteral("uv")).description()));
    EXPECT_EQ(reasonOf("node.folder"), std::nullopt);
    // The module's own reason is kept when its tool can run, but it is replaced by the not-found
    // reason when the tool is missing.
    EXPECT_EQ(reasonOf("node.ownReason"), std::optional<QString>(QStringLiteral("The module's own reason.")));
    EXPECT_EQ(reasonOf("node.ownReasonNoTool"),
              std::optional<QString>(ProcessError::notFound(QStringLiteral("uv")).description()));
    // What cannot run here is not counted as what can go.
    EXPECT_EQ(result(report, ModuleID::node)->reclaimableBytes(), 200u);
    // The helper is there: nothing more is said.
    if (const ModuleResult* system = result(report, ModuleID::system)) {
        for (const UnreachableLocation& location : system->unreachable) {
            // With the helper present, no system location mentions the helper.
            EXPECT_FALSE(location.remedy().contains(QStringLiteral("plenwick-tool-supervisor")));
        }
    }
}

// Without the helper that runs tools, no tool runs: every command finding says so, and the report
// names the helper once among the places the scan could not cover.
TEST_F(ScannerTest, WithoutTheToolHelperTheReportNamesItOnce)
{
    testkit::FakeTools tools;
    tools.canned(QStringLiteral("npm"), "");
    auto node = std::make_shared<FakeModule>(ModuleID::node, true, [&](const ScanContext&) {
        CleanupItem npm = finding(QStringLiteral("node.npm"), ModuleID::node, 100);
        npm.removal =
            RemovalStrategy::runCommand(QStringLiteral("npm"), {QStringLiteral("cache"), QStringLiteral("clean")});
        return ModuleResult(ModuleID::node, {npm}, {}, true);
    });
    Scanner scanner({node}, preferences());
    // The last argument names a helper path that does not exist, so the runner has no helper and
    // no tool can run.
    scanner.toolRunner =
        ProcessRunner({tools.path()}, ProcessRunner::defaultOutputCap, {}, tools.path() + QStringLiteral("/missing"));
    const ScanReport report = scanner.scan(context(), false);
    const QString sentence = ToolSupervisor::missingSentence();
    ASSERT_EQ(report.allItems().size(), 1);
    // The reason is the helper's missing sentence rather than a tool lookup failure, even though
    // npm is on the search path.
    EXPECT_EQ(report.allItems().first().toolUnavailable, std::optional<QString>(sentence));
    const ModuleResult* system = result(report, ModuleID::system);
    ASSERT_NE(system, nullptr);
    int naming = 0;
    // The sentence is counted among the system locations: it must appear exactly once, at the
    // helper's expected path.
    for (const UnreachableLocation& location : system->unreachable) {
        if (location.remedy() == sentence) {
            ++naming;
            EXPECT_EQ(location.path, ToolSupervisor::expectedPath());
        }
    }
    EXPECT_EQ(naming, 1);
}

} // namespace plenwick

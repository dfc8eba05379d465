/*
 * Checks ScanReport's derived values over its module results, storage categories and projects: the
 * ordered list of findings, byte totals split into what can go, what is held back and what is
 * protected, the number of tools that held-back findings wait for, when a scan counts as partial,
 * and the sets of paths the report vouches for. Two helpers build findings and module results with
 * defaults, so each test spells out only the fields it is about. Every test fills the report's
 * public fields directly and then reads the derived values, so no order of calls matters.
 */
#include "Model/ScanReport.h"
#include "Support/Findings.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Builds a finding through the shared test kit. The default removal deletes an empty list of
// paths, so a test passes a strategy only when the kind of removal matters.
CleanupItem item(const QString& id, ModuleID module, Classification classification, quint64 bytes,
                 const RemovalStrategy& removal = RemovalStrategy::deletePaths({}))
{
    return testkit::finding(id, module, classification, bytes, removal);
}

// Wraps findings in a module result that is installed and has nothing unreachable unless the
// caller says otherwise. The constructor takes the unreachable locations before the installed
// flag, which is the reverse of this helper's parameter order.
ModuleResult result(ModuleID module, const QList<CleanupItem>& items, bool installed = true,
                    const QList<UnreachableLocation>& unreachable = {})
{
    return ModuleResult(module, items, unreachable, installed);
}

TEST(ScanReport, AnEmptyReportHasNothingAndIsComplete)
{
    // A default-constructed report has empty lists and zero totals. With no unreachable locations
    // and no blocked storage categories, it is not partial.
    const ScanReport report;
    EXPECT_TRUE(report.allItems().isEmpty());
    EXPECT_TRUE(report.installedModules().isEmpty());
    EXPECT_EQ(report.developerBytes(), 0U);
    EXPECT_EQ(report.reclaimableBytes(), 0U);
    EXPECT_FALSE(report.isPartial());
    EXPECT_TRUE(report.vouchedLeftoverPaths().isEmpty());
    EXPECT_TRUE(report.dormantProjects().isEmpty());
    EXPECT_TRUE(report.vouchedProjectPaths().isEmpty());
    EXPECT_TRUE(report.projectRelations().isEmpty());
}

TEST(ScanReport, SumsAndListsFollowReportOrder)
{
    ScanReport report;
    // Three modules. The first has two findings, 10 safe bytes and 30 protected bytes. The second
    // is installed but has no findings. The third is not installed yet still carries a 20-byte
    // review finding.
    report.modules = {
        result(ModuleID::xcode,
               {item("a1", ModuleID::xcode, Classification::safe, 10),
                item("a2", ModuleID::xcode, Classification::protected_, 30)}),
        result(ModuleID::docker, {}), // installed, no findings
        result(ModuleID::node, {item("c1", ModuleID::node, Classification::review, 20)}, false), // not installed
    };
    QStringList ids;
    for (const CleanupItem& finding : report.allItems())
        ids.append(finding.id);
    // Findings from every module, whether installed or not, come out in module order and then in
    // item order.
    EXPECT_EQ(ids, QStringList({"a1", "a2", "c1"}));
    // Only the first module counts here. The empty installed module and the uninstalled one are
    // both left out.
    ASSERT_EQ(report.installedModules().size(), 1);
    EXPECT_EQ(report.installedModules()[0].moduleID, ModuleID::xcode);
    // The total spans all classes and includes the uninstalled module: 10 + 30 + 20 = 60.
    EXPECT_EQ(report.developerBytes(), 60U);
    // Reclaimable bytes leave out the protected class: 10 safe + 20 review = 30.
    EXPECT_EQ(report.reclaimableBytes(), 30U);
    EXPECT_EQ(report.bytes(Classification::protected_), 30U);
    // The three per-class totals together make up exactly the developer total.
    EXPECT_EQ(report.bytes(Classification::safe) + report.bytes(Classification::review)
                  + report.bytes(Classification::protected_),
              report.developerBytes());
}

TEST(ScanReport, AFindingWhoseToolCannotRunHereIsShownButNotCountedAsWhatCanGo)
{
    // A finding that is removed by running a command, with 1000 safe bytes.
    CleanupItem engine =
        item("docker.buildCache", ModuleID::docker, Classification::safe, 1000,
             RemovalStrategy::runCommand(QStringLiteral("docker"),
                                         {QStringLiteral("builder"), QStringLiteral("prune"), QStringLiteral("-af")}));
    // A non-empty toolUnavailable reason is what makes a finding held back.
    engine.toolUnavailable = QStringLiteral("Not an engine of your own.");
    // The copy keeps the reason, so the 1000-byte review finding is held back as well.
    CleanupItem images = engine;
    images.id = QStringLiteral("docker.images");
    images.classification = Classification::review;
    ScanReport report;
    report.modules = {
        result(ModuleID::docker, {engine, images, item("docker.other", ModuleID::docker, Classification::safe, 7)}),
        result(ModuleID::node,
               {item("n1", ModuleID::node, Classification::review, 20),
                item("n2", ModuleID::node, Classification::protected_, 300)}),
    };
    // 1000 + 1000 + 7 + 20 + 300 = 2327.
    EXPECT_EQ(report.developerBytes(), 2327U);
    // The per-class total still includes held-back bytes: 1000 held back + 7 = 1007.
    EXPECT_EQ(report.bytes(Classification::safe), 1007U);
    // Reclaimable bytes drop both held-back findings (2000) and the protected one (300), leaving 7
    // + 20 = 27.
    EXPECT_EQ(report.reclaimableBytes(), 27U);
    EXPECT_EQ(report.reclaimableBytes(Classification::safe), 7U);
    EXPECT_EQ(report.reclaimableBytes(Classification::review), 20U);
    EXPECT_EQ(report.reclaimableBytes(Classification::protected_), 0U);
    // The same split applies per module: the first module can free only its 7 bytes.
    EXPECT_EQ(report.modules[0].reclaimableBytes(), 7U);
    // What stays for that reason, so that every byte is counted once: what can go, what is held
    // back and what is protected.
    EXPECT_EQ(report.heldBackBytes(), 2000U);
    EXPECT_EQ(report.modules[0].heldBackBytes(), 2000U);
    EXPECT_EQ(report.modules[1].heldBackBytes(), 0U);
    // 27 + 2000 + 300 = 2327, so no byte is counted twice or missed.
    EXPECT_EQ(report.reclaimableBytes() + report.heldBackBytes() + report.bytes(Classification::protected_),
              report.developerBytes());
    EXPECT_TRUE(engine.isHeldBack());
    EXPECT_TRUE(images.isHeldBack());
    // A protected finding is never held back, even when its tool is unavailable. Its bytes count
    // only as protected.
    CleanupItem locked = engine;
    locked.classification = Classification::protected_;
    EXPECT_FALSE(locked.isHeldBack());
    // The third finding has no unavailable reason, so it is not held back.
    EXPECT_FALSE(report.modules[0].items[2].isHeldBack());
}

TEST(ScanReport, CountsTheToolsHeldBackFindingsWaitForOnce)
{
    // Makes a 100-byte command finding. When unavailable is set, the finding gets a
    // toolUnavailable reason.
    const auto command = [](const char* id, ModuleID module, Classification classification, const char* executable,
                            QStringList arguments, bool unavailable) {
        CleanupItem finding = item(QString::fromUtf8(id), module, classification, 100,
                                   RemovalStrategy::runCommand(QString::fromUtf8(executable), arguments));
        if (unavailable)
            finding.toolUnavailable = QStringLiteral("Could not find it on this computer.");
        return finding;
    };
    const CleanupItem brewCleanup =
        command("brew.cleanup", ModuleID::homebrew, Classification::safe, "/usr/bin/env", {"brew", "cleanup"}, true);
    const CleanupItem brewAutoremove = command("brew.autoremove", ModuleID::homebrew, Classification::review,
                                               "/usr/bin/env", {"brew", "autoremove"}, true);
    const CleanupItem uv =
        command("uv", ModuleID::python, Classification::safe, "/usr/bin/env", {"uv", "cache", "clean"}, true);
    const CleanupItem docker =
        command("docker", ModuleID::docker, Classification::safe, "docker", {"builder", "prune"}, true);
    const CleanupItem npmRuns =
        command("npm", ModuleID::node, Classification::safe, "/usr/bin/env", {"npm", "cache"}, false);
    const CleanupItem lockedUv =
        command("uv.locked", ModuleID::python, Classification::protected_, "/usr/bin/env", {"uv", "x"}, true);
    const CleanupItem lockedPnpm =
        command("pnpm", ModuleID::node, Classification::protected_, "/usr/bin/env", {"pnpm", "store"}, true);
    // Each case gives its findings and the number of distinct tools expected among the held-back
    // ones.
    struct Case {
        const char* what;
        QList<CleanupItem> items;
        qsizetype tools;
    };
    // The counts show how tools are told apart. Two commands that start with the same tool through
    // the env launcher count once. Different tools behind the launcher count apart. A tool run by
    // its own executable counts separately from a launched one. Runnable findings and protected
    // findings add nothing.
    const Case cases[] = {
        {"nothing held back", {npmRuns}, 0},
        {"one tool's two commands", {brewCleanup, brewAutoremove, npmRuns}, 1},
        {"two tools", {uv, brewCleanup}, 2},
        {"a launcher and a tool by its own name", {uv, docker}, 2},
        {"a protected finding is not held back", {lockedPnpm, lockedUv, uv}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScanReport report;
        // Each finding gets its own module result, so tools must be counted once across modules,
        // not only within one.
        for (const CleanupItem& finding : c.items)
            report.modules.append(result(finding.moduleID, {finding}));
        EXPECT_EQ(report.heldBackTools(), c.tools);
    }
}

TEST(ScanReport, IsPartialForAnyUnreachableLocationOrABlockedCategory)
{
    ScanReport skipped;
    // A single unreachable location is enough to make the report partial.
    skipped.modules = {result(ModuleID::system, {}, true,
                              {UnreachableLocation("/mnt/x", UnreachableLocation::Reason::differentVolume, "r")})};
    EXPECT_TRUE(skipped.isPartial());
    EXPECT_EQ(skipped.unreachable().size(), 1);

    ScanReport blocked;
    // A storage category that was not measured and has a reason counts as blocked.
    blocked.storage = {StorageCategory(StorageCategory::Kind::documents, 0, false,
                                       QStringLiteral("Needs Full Disk Access to measure"))};
    EXPECT_TRUE(blocked.isPartial());
    blocked.storage = {StorageCategory(StorageCategory::Kind::documents, 0, false, QString())};
    EXPECT_TRUE(blocked.isPartial()); // an empty stored reason still counts
    // Without the reason argument the category has no reason at all, and the report is not
    // partial. What decides is whether a reason is present, not its text.
    blocked.storage = {StorageCategory(StorageCategory::Kind::documents, 0, false)};
    EXPECT_FALSE(blocked.isPartial());
}

TEST(ScanReport, VouchesOnlyForThePathsLeftoverFindingsDelete)
{
    ScanReport report;
    // Both leftover deletions name the A path, so the set holds it once. The command finding
    // deletes no paths and adds nothing. The other module's deletion is not vouched for here.
    report.modules = {
        result(ModuleID::leftovers,
               {item("leftovers.a", ModuleID::leftovers, Classification::review, 1,
                     RemovalStrategy::deletePaths({"/h/Library/A", "/h/Library/A"})),
                item("leftovers.b", ModuleID::leftovers, Classification::review, 1,
                     RemovalStrategy::deletePaths({"/h/Library/A", "/h/Library/B"})),
                item("leftovers.c", ModuleID::leftovers, Classification::review, 1,
                     RemovalStrategy::runCommand("/usr/bin/env", {"true"}))}),
        result(ModuleID::xcode,
               {item("xcode.x", ModuleID::xcode, Classification::safe, 1,
                     RemovalStrategy::deletePaths({"/h/Library/X"}))}),
    };
    EXPECT_EQ(report.vouchedLeftoverPaths(), QSet<QString>({"/h/Library/A", "/h/Library/B"}));
}

TEST(ScanReport, DormantProjectsCountDaysToTheScansEnd)
{
    ScanReport report;
    // Dormancy is counted against finishedAt, not the current time.
    report.finishedAt = QDateTime(QDate(2026, 12, 1), QTime(12, 0), QTimeZone::utc());
    Project recent;
    recent.path = "/p/recent";
    // 89 days before the end is still recent. Exactly 90 days is dormant. The project with no
    // lastUsed is never counted as dormant.
    recent.lastUsed = report.finishedAt.addDays(-89);
    Project dormant;
    dormant.path = "/p/dormant";
    dormant.lastUsed = report.finishedAt.addDays(-90);
    Project unknown;
    unknown.path = "/p/unknown";
    report.projects = {recent, dormant, unknown};
    ASSERT_EQ(report.dormantProjects().size(), 1);
    EXPECT_EQ(report.dormantProjects()[0].path, QStringLiteral("/p/dormant"));
}

TEST(ScanReport, VouchesForTheRebuildableFoldersOfItsProjects)
{
    ScanReport report;
    Project project;
    project.path = "/p/app";
    // Two artifacts: a dependencies folder rebuilt by a command, and a source-and-history folder
    // that is kept. The test expects only the first path to be vouched for.
    project.artifacts = {
        ProjectArtifact{"/p/app/node_modules",
                        "node_modules",
                        ArtifactCategory::dependencies,
                        {},
                        Regeneration::command("npm install")},
        ProjectArtifact{"/p/app/notes", "notes", ArtifactCategory::sourceAndHistory, {}, Regeneration::action("Keep")}};
    report.projects = {project};
    EXPECT_EQ(report.vouchedProjectPaths(), QSet<QString>({"/p/app/node_modules"}));
}

} // namespace
} // namespace plenwick

/*
 * Tests PythonModule on a temporary home. Shared table checks from ModuleFixture cover findings,
 * classes and removals. The uv cache is removed by its command but still carries the folder's
 * size. Presence comes from tool folders or from executables in the search folders, and a copy
 * found first in the system folder does not count.
 */
#include "Modules/PythonModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::identifiers;

// The removal expected for the uv cache: uv run through /usr/bin/env with "cache clean".
const CacheSpec::Command kUvClean{QStringLiteral("/usr/bin/env"),
                                  {QStringLiteral("uv"), QStringLiteral("cache"), QStringLiteral("clean")}};

// One row per finding: its id, its home-relative folder, its classification and, for uv only, the
// command that removes it instead of deleting the folder.
const QList<testkit::ExpectedFinding> kFindings{
    {"python.pip", "Library/Caches/pip", Classification::safe},
    {"python.uv", ".cache/uv", Classification::safe, kUvClean},
    {"python.poetry", "Library/Caches/pypoetry", Classification::review},
};

// A module that finds no tools at all, so only folders decide whether it is present.
PythonModule withoutTools()
{
    // With no search folders and "/usr/bin/" as the system prefix, no executable can be found.
    return PythonModule({}, QStringLiteral("/usr/bin/"));
}

TEST(PythonModule, ReportsEveryRowWithItsClassAndRemovalInTableOrder)
{
    const PythonModule module = withoutTools();
    EXPECT_EQ(module.id(), ModuleID::python);
    testkit::expectFindings(module, kFindings);
}

TEST(PythonModule, AbsentAndEmptyLocationsGiveNoFindings)
{
    testkit::expectNothingWhenAbsentOrEmpty(withoutTools(), kFindings);
}

TEST(PythonModule, TheUvFindingIsRemovedByItsCommandAndStillCarriesTheFoldersSize)
{
    testkit::TempHome home;
    home.file(".cache/uv/wheels/a", 20000);
    const ModuleResult result = withoutTools().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(identifiers(result), QStringList({QStringLiteral("python.uv")}));
    const CleanupItem& uv = result.items.at(0);
    // The removal is the command even though clears and bytes, checked next, describe the folder.
    EXPECT_EQ(uv.removal.description(), QStringLiteral("/usr/bin/env uv cache clean"));
    EXPECT_EQ(uv.clears, home.abs(".cache/uv"));
    EXPECT_GE(uv.bytes(), quint64(20000));
    // The explanation says uv sync brings the cache back.
    EXPECT_EQ(uv.explanation.regeneratedBy, Regeneration::command(QStringLiteral("uv sync")));
}

TEST(PythonModule, AToolFolderAloneMakesItPresent)
{
    // Each of these folders alone makes the module present, yet none holds a cache, so no finding
    // appears.
    for (const QString& folder : {QStringLiteral(".local/bin/uv"), QStringLiteral(".local/share/uv"),
                                  QStringLiteral(".pyenv"), QStringLiteral(".local/bin/poetry")}) {
        SCOPED_TRACE(folder.toStdString());
        testkit::TempHome home;
        home.dir(folder);
        const ScanContext context = ScanContext::fresh(home.path());
        EXPECT_TRUE(withoutTools().isPresent(context));
        const ModuleResult result = withoutTools().scan(context);
        EXPECT_TRUE(result.isToolchainInstalled);
        EXPECT_TRUE(result.items.isEmpty());
    }
}

TEST(PythonModule, AToolOnTheSearchPathMakesItPresent)
{
    testkit::TempHome home;
    const ScanContext context = ScanContext::fresh(home.path());
    for (const QString& tool : {QStringLiteral("uv"), QStringLiteral("poetry"), QStringLiteral("pip3")}) {
        SCOPED_TRACE(tool.toStdString());
        testkit::FakeTools system;
        testkit::FakeTools homebrew;
        homebrew.add(tool, QStringLiteral("exit 0"));
        // The first argument lists the search folders and the second is the system prefix with a
        // trailing slash; the tool sits only outside the system folder, so it counts.
        EXPECT_TRUE(PythonModule({homebrew.path()}, system.path() + u'/').isPresent(context));
    }
    EXPECT_FALSE(withoutTools().isPresent(context));
}

TEST(PythonModule, TheSystemsOwnPipIsNoSignOfPythonEvenWithAnotherCopyLater)
{
    testkit::TempHome home;
    const ScanContext context = ScanContext::fresh(home.path());
    testkit::FakeTools system;
    testkit::FakeTools later;
    system.add(QStringLiteral("pip3"), QStringLiteral("exit 0"));
    later.add(QStringLiteral("pip3"), QStringLiteral("exit 0"));
    // The system folder is searched first, so the first pip3 found is the system's own copy, and
    // the later copy never makes the module present.
    const PythonModule module({system.path(), later.path()}, system.path() + u'/');

    EXPECT_FALSE(module.isPresent(context));
    const ModuleResult result = module.scan(context);
    EXPECT_FALSE(result.isToolchainInstalled);
    EXPECT_TRUE(result.items.isEmpty());

    // The same copy found first outside the system's folder counts.
    EXPECT_TRUE(PythonModule({later.path(), system.path()}, system.path() + u'/').isPresent(context));
}

TEST(PythonModule, AFileThatIsNotExecutableIsNoTool)
{
    testkit::TempHome home;
    testkit::FakeTools tools;
    // A plain file named pip3 that cannot be executed is not taken as a tool.
    home.write("bin/pip3", "not a program");
    EXPECT_FALSE(PythonModule({home.abs("bin")}, tools.path() + u'/').isPresent(ScanContext::fresh(home.path())));
}

} // namespace
} // namespace plenwick

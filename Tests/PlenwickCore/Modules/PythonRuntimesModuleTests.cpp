/*
 * Tests for PythonRuntimesModule. Each test builds a throwaway home with testkit::TempHome, scans
 * it with a fresh ScanContext and checks the ModuleResult: which identifiers appear and in what
 * order, the detail text, the facts and the paths a removal would delete. The shared
 * ".virtualenvs" folder becomes a review finding that removes each environment separately, while
 * pyenv's versions folder is removed whole. A language override checks that the environment count
 * is worded by each language's own plural rules.
 */
#include "Modules/PythonRuntimesModule.h"

#include "Cleaning/SafetyGuard.h"
#include "Support/HomePath.h"
#include "Support/ModuleFixture.h"

#include "Support/LanguageOverride.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(PythonRuntimesModule, AbsentWithoutEitherFolder)
{
    testkit::TempHome home;
    // A bare ".pyenv" without a "versions" folder inside is not enough: the result is empty and
    // the toolchain counts as not installed.
    home.dir(".pyenv");
    const ModuleResult result = PythonRuntimesModule().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(result.moduleID, ModuleID::python);
    EXPECT_TRUE(result.items.isEmpty());
    EXPECT_FALSE(result.isToolchainInstalled);
}

TEST(PythonRuntimesModule, SharedEnvironmentsAndPyenvVersionsAreOfferedForReview)
{
    testkit::TempHome home;
    for (const char* env : {"api", "tools", "scratch"})
        home.file(QStringLiteral(".virtualenvs/%1/bin/python").arg(QString::fromUtf8(env)), 4096);
    // A hidden file next to the environments is not counted, so the count stays 3 and the removal
    // below lists only api, scratch and tools.
    home.file(".virtualenvs/.project", 10);
    for (const char* version : {"3.9.18", "3.12.1", "3.10.4"})
        home.file(QStringLiteral(".pyenv/versions/%1/bin/python").arg(QString::fromUtf8(version)), 4096);
    const ModuleResult result = PythonRuntimesModule().scan(ScanContext::fresh(home.path()));
    EXPECT_TRUE(result.isToolchainInstalled);
    // The virtualenvs finding always comes before the pyenv one.
    ASSERT_EQ(testkit::identifiers(result), QStringList({"python.virtualenvs", "python.pyenv"}));

    const CleanupItem& envs = result.items[0];
    EXPECT_EQ(envs.classification, Classification::review);
    EXPECT_EQ(envs.storedDetail, "3 environments \u00b7 " + HomePath::display(home.abs(".virtualenvs")));
    EXPECT_EQ(envs.explanation.facts[0], Fact("Environments", "3"));
    // Each environment goes on its own; the folder, and what is hidden in it, stays.
    EXPECT_EQ(envs.removal,
              RemovalStrategy::deletePaths(
                  {home.abs(".virtualenvs/api"), home.abs(".virtualenvs/scratch"), home.abs(".virtualenvs/tools")}));

    const CleanupItem& pyenv = result.items[1];
    EXPECT_EQ(pyenv.classification, Classification::review);
    // The versions are compared as plain strings, not as version numbers: "3.10.4" and "3.12.1"
    // come before "3.9.18" because the character '1' sorts before '9'.
    EXPECT_EQ(pyenv.storedDetail, "3.10.4, 3.12.1, 3.9.18");
    EXPECT_EQ(pyenv.explanation.facts[0], Fact("Versions", "3"));
    EXPECT_EQ(pyenv.removal, RemovalStrategy::deletePaths({home.abs(".pyenv/versions")}));
}

TEST(PythonRuntimesModule, OnlyPyenvVersionsEvenEmptyGivesOnlyThePyenvFinding)
{
    testkit::TempHome home;
    // An empty versions folder still gives the pyenv finding, with an empty detail and a count of
    // zero.
    home.dir(".pyenv/versions");
    const ModuleResult result = PythonRuntimesModule().scan(ScanContext::fresh(home.path()));
    ASSERT_EQ(testkit::identifiers(result), QStringList({"python.pyenv"}));
    EXPECT_EQ(result.items[0].storedDetail, "");
    EXPECT_EQ(result.items[0].explanation.facts[0], Fact("Versions", "0"));
}

// The guard never lets ".virtualenvs" itself go (a single component below the home folder):
// the finding deletes the environments inside it, which the guard allows, with the same size.
TEST(PythonRuntimesModule, TheGuardAllowsEveryEnvironmentOfTheSharedFolder)
{
    testkit::TempHome home;
    home.file(".virtualenvs/api/bin/python", 4096);
    home.file(".virtualenvs/web/lib/site.py", 8192);
    home.file(".pyenv/versions/3.12.1/bin/python", 4096);
    const ScanContext context = ScanContext::fresh(home.path());
    const ModuleResult result = PythonRuntimesModule().scan(context);
    // An empty list means the guard accepts every path in every removal.
    EXPECT_EQ(testkit::guardObjections(result, home.path()), QStringList());
    const CleanupItem* envs = testkit::finding(result, "python.virtualenvs");
    ASSERT_NE(envs, nullptr);
    EXPECT_EQ(envs->removal,
              RemovalStrategy::deletePaths({home.abs(".virtualenvs/api"), home.abs(".virtualenvs/web")}));
    // The reported size is that of the whole ".virtualenvs" folder, even though the removal lists
    // only its subfolders.
    EXPECT_EQ(envs->measurement.allocatedBytes, DirectorySizer().measure(home.abs(".virtualenvs")).allocatedBytes);
    EXPECT_EQ(envs->storedDetail, "2 environments · " + HomePath::display(home.abs(".virtualenvs")));
}

// The count is a counted phrase: one environment reads in the singular, in every language.
TEST(PythonRuntimesModule, TheEnvironmentsAreCountedAsEachLanguageCountsThem)
{
    testkit::TempHome home;
    home.file(".virtualenvs/api/bin/python", 4096);
    const QString place = HomePath::display(home.abs(".virtualenvs"));
    struct Case {
        const char* language;
        const char* detail;
    };
    // Each case pairs a language code with the singular wording expected for a single environment.
    const Case cases[] = {
        {"en", "1 environment · "},   {"de", "1 Umgebung · "},    {"es", "1 entorno · "},
        {"fr", "1 environnement · "}, {"pt-PT", "1 ambiente · "},
    };
    for (const Case& c : cases) {
        // The override lasts for one loop pass, so each scan runs under exactly one language.
        testkit::LanguageOverride language(QString::fromLatin1(c.language));
        const ModuleResult result = PythonRuntimesModule().scan(ScanContext::fresh(home.path()));
        const CleanupItem* envs = testkit::finding(result, "python.virtualenvs");
        ASSERT_NE(envs, nullptr);
        // Streaming the language code into the check names the failing case in the test output.
        EXPECT_EQ(envs->storedDetail, QString::fromUtf8(c.detail) + place) << c.language;
    }
}

} // namespace
} // namespace plenwick

/*
 * Tests SafetyGuard against the places a HomeLocations map derives from a temporary home and a
 * made-up environment. Each case writes paths with "~" for that home, expands them, and builds the
 * map from the environment, or the literal map when mapping is off. It then compares the guard's
 * answer, "allowed" or the exact refusal text, with the expected string. Further suites hold a
 * command to a mapped place and protect it, walk every deletion place the map gives, and judge a
 * whole tree under a moved yarn cache.
 */
#include "Cleaning/SafetyGuard.h"

#include "Model/CleanupItem.h"
#include "Support/HomePath.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace plenwick {

using testkit::TempHome;

namespace {

// "~" in a text stands for the temporary home folder.
QString expand(const char* text, const QString& home)
{
    // Every "~" is replaced, not only a leading one, so "~/.xdg/cache" becomes
    // "<home>/.xdg/cache"; absolute texts such as "/data/c/pip" pass through unchanged.
    return QString::fromUtf8(text).replace(QStringLiteral("~"), home);
}

QProcessEnvironment environmentOf(const std::vector<const char*>& entries, const QString& home)
{
    // The same substitution is applied to each "NAME=value" entry, so "XDG_CACHE_HOME=~" sets the
    // cache base to the home folder itself, as the cacheIsHome case needs.
    return testkit::environmentOf(entries, [&](QString value) { return value.replace(QStringLiteral("~"), home); });
}

QString answer(const SafetyVerdict& verdict)
{
    // Folds a verdict into one comparable string; reason() is dereferenced only on refusal, so a
    // refused verdict must carry a reason.
    return verdict.isAllowed() ? QStringLiteral("allowed") : *verdict.reason();
}

} // namespace

// One row of the table: expected is "allowed" or the full refusal text, and vouchedLeftovers are
// expanded into the guard's vouched set.
struct MappedCase {
    const char* name;
    const char* path;
    std::vector<const char*> environment;
    const char* expected;
    std::vector<const char*> vouchedLeftovers = {};
    bool mapped = true;
    const char* configLink = nullptr; // ".config" made a link to this folder of the home
};

// Gives gtest a readable name when it prints a failing case.
std::ostream& operator<<(std::ostream& out, const MappedCase& c)
{
    return out << c.name;
}

class MappedGuard : public ::testing::TestWithParam<MappedCase> {};

TEST_P(MappedGuard, AllowsTheMappedPlacesAndNothingBroader)
{
    const MappedCase& c = GetParam();
    TempHome home;
    const QString h = home.path();
    // The target folder is created before the link so that ".config" resolves to a real directory
    // inside the home; the configLinked case then expects the symlinked parent to be refused.
    if (c.configLink) {
        home.dir(QString::fromUtf8(c.configLink));
        home.symlink(home.abs(QString::fromUtf8(c.configLink)), QStringLiteral(".config"));
    }
    QSet<QString> vouched;
    for (const char* leftover : c.vouchedLeftovers)
        vouched.insert(expand(leftover, h));
    // literal(h) reads no environment, so with mapped false the same editor cache that editorCache
    // allows is refused for its .config component, and a vouched Flatpak app is not treated as
    // directly inside a data folder.
    const HomeLocations locations =
        c.mapped ? HomeLocations::fromEnvironment(h, environmentOf(c.environment, h)) : HomeLocations::literal(h);
    // Only the vouched set and the locations vary in this suite; the two sets between them stay
    // empty.
    const SafetyGuard guard(h, {}, {}, vouched, locations);
    EXPECT_EQ(answer(guard.verdictForDeleting(expand(c.path, h))), expand(c.expected, h));
}

// Shared refusal texts, so a change to either wording is made in one place.
const char* const kNotInside = "not inside a location Plenwick is allowed to clean";
const char* const kTooClose = "too close to the top of the home folder";

INSTANTIATE_TEST_SUITE_P(
    Refusals, MappedGuard,
    ::testing::Values(
        MappedCase{"configItself", "~/.config", {}, "contains .config, which is never removable"},
        MappedCase{"editorSettings", "~/.config/Code/User/x", {}, "contains .config, which is never removable"},
        MappedCase{"gitInsideEditorCache",
                   "~/.config/Code/CachedData/.git/x",
                   {},
                   "contains .git, which is never removable"},
        MappedCase{"cacheBase", "~/.cache", {}, kTooClose},
        MappedCase{"movedCacheBase", "~/.xdg/cache", {"XDG_CACHE_HOME=~/.xdg/cache"}, kTooClose},
        MappedCase{"keyrings", "~/.local/share/keyrings", {}, "contains keyrings, which is never removable"},
        MappedCase{"keyringsInMovedData",
                   "~/data/keyrings/login.keyring",
                   {"XDG_DATA_HOME=~/data"},
                   "contains keyrings, which is never removable"},
        MappedCase{"platformTools", "~/Android/Sdk/platform-tools", {}, kNotInside},
        MappedCase{"unvouchedFlatpakData", "~/.var/app/a.b.c", {}, kNotInside},
        // (A vouched "~/.var/app/a.b.c/data" is refused sooner, for its name.)
        MappedCase{"vouchedTooDeep",
                   "~/.var/app/a.b.c/x.y.z",
                   {},
                   "not directly inside a folder applications leave data in",
                   {"~/.var/app/a.b.c/x.y.z"}},
        MappedCase{"vouchedBadName",
                   "~/.var/app/Editor",
                   {},
                   "not named like an application's own folder",
                   {"~/.var/app/Editor"}},
        MappedCase{"videos", "~/.cache/t/Videos/x", {}, "contains Videos, which is never removable"},
        MappedCase{"cacheOutsideHome", "/data/c/pip", {"XDG_CACHE_HOME=/data/c"}, "outside the home folder"},
        MappedCase{"cacheIsHome", "~/pip", {"XDG_CACHE_HOME=~"}, kNotInside},
        MappedCase{"cacheHoldsData",
                   "~/.local/share/keyrings",
                   {"XDG_CACHE_HOME=~/.local"},
                   "contains keyrings, which is never removable"},
        MappedCase{"cacheInDocuments",
                   "~/Documents/c/pip",
                   {"XDG_CACHE_HOME=~/Documents/c"},
                   "contains Documents, which is never removable"},
        MappedCase{"pipVariable", "~/Projects", {"PIP_CACHE_DIR=~/Projects"}, kNotInside},
        MappedCase{"cargoVariable", "~/registry", {"CARGO_HOME=~"}, kNotInside},
        MappedCase{"mapOff", "~/.config/Code/CachedData", {}, "contains .config, which is never removable", {}, false},
        MappedCase{
            "configLinked", "~/.config/Code/CachedData", {}, "a parent directory is a symlink", {}, true, "elsewhere"},
        // What the map does allow, for contrast.
        MappedCase{"editorCache", "~/.config/Code/CachedData", {}, "allowed"},
        MappedCase{"editorCacheMovedConfig", "~/cfg/Cursor/Cache/x", {"XDG_CONFIG_HOME=~/cfg"}, "allowed"},
        MappedCase{"belowMovedCache", "~/.xdg/cache/pip", {"XDG_CACHE_HOME=~/.xdg/cache"}, "allowed"},
        MappedCase{"vouchedFlatpakApp", "~/.var/app/org.example.Gone", {}, "allowed", {"~/.var/app/org.example.Gone"}},
        MappedCase{"vouchedFlatpakAppMapOff",
                   "~/.var/app/org.example.Gone",
                   {},
                   "not directly inside a folder applications leave data in",
                   {"~/.var/app/org.example.Gone"},
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The place may lie outside the home, as in the linuxbrew row, where expand leaves the absolute
// paths untouched.
struct MappedToolCase {
    const char* name;
    QStringList command; // through /usr/bin/env
    std::vector<const char*> environment;
    const char* protectedPath;
    const char* place; // where the command is held to act
};

class MappedToolLocation : public ::testing::TestWithParam<MappedToolCase> {};

TEST_P(MappedToolLocation, ACommandActingOnAProtectedMappedPlaceIsRefused)
{
    const MappedToolCase& c = GetParam();
    TempHome home;
    const QString h = home.path();
    const QString protectedPath = expand(c.protectedPath, h);
    CleanupItem item;
    item.classification = Classification::safe;
    item.removal = RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"), c.command);
    // actsOn is the place the guard measures the command against, whatever the command's own
    // arguments say.
    item.actsOn = expand(c.place, h);
    const HomeLocations locations = HomeLocations::fromEnvironment(h, environmentOf(c.environment, h));
    // The place is refused because the protected path covers it; the expected text shows that path
    // through HomePath::display relative to the home.
    const SafetyGuard guard(h, {protectedPath}, {}, {}, locations);
    EXPECT_EQ(answer(guard.verdict(item)),
              QStringLiteral("inside a protected path: ") + HomePath::display(protectedPath, h));
    // Unprotected, the same command may run.
    EXPECT_EQ(answer(SafetyGuard(h, {}, {}, {}, locations).verdict(item)), QStringLiteral("allowed"));
}

INSTANTIATE_TEST_SUITE_P(
    Tools, MappedToolLocation,
    ::testing::Values(
        MappedToolCase{
            "brewCache", {"brew", "cleanup", "--prune=all"}, {"XDG_CACHE_HOME=~/c"}, "~/c/Homebrew", "~/c/Homebrew"},
        MappedToolCase{
            "linuxbrew", {"brew", "autoremove"}, {}, "/home/linuxbrew/.linuxbrew", "/home/linuxbrew/.linuxbrew/Cellar"},
        MappedToolCase{"docker",
                       {"docker", "volume", "prune", "-f"},
                       {"XDG_DATA_HOME=~/d"},
                       "~/d/docker",
                       "~/.docker/desktop/docker.sock"},
        MappedToolCase{"pnpm", {"pnpm", "store", "prune"}, {"XDG_DATA_HOME=~/d"}, "~/d/pnpm", "~/d/pnpm/store"},
        MappedToolCase{"uv", {"uv", "cache", "clean"}, {"XDG_CACHE_HOME=~/c"}, "~/c/uv", "~/c/uv"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each parameter is a list of environment entries in the same "NAME=~/..." form.
class MappedDeletionPlaces : public ::testing::TestWithParam<std::vector<const char*>> {};

// Every place the map gives a deleting finding, created on disk, passes a guard that reads the
// same environment: a finding the scan offers can always be cleaned.
TEST_P(MappedDeletionPlaces, EveryMappedPlaceOfADeletingFindingMayGo)
{
    TempHome home;
    const QString h = home.path();
    const HomeLocations locations = HomeLocations::fromEnvironment(h, environmentOf(GetParam(), h));
    const SafetyGuard guard(h, {}, {}, {}, locations);
    const QStringList places = locations.deletionPlaces();
    // Requiring at least ten places stops the loop from passing on an empty or near-empty list.
    ASSERT_GE(places.size(), 10);
    for (const QString& place : places) {
        // mid(h.size() + 1) strips "<home>/" to get a home-relative path, so every deletion place
        // must lie under the home; a 10-byte file two levels down makes the place and its "entry"
        // child exist before they are judged.
        home.file(place.mid(h.size() + 1) + QStringLiteral("/entry/file"), 10);
        EXPECT_EQ(answer(guard.verdictForDeleting(place)), QStringLiteral("allowed")) << place.toStdString();
        EXPECT_EQ(answer(guard.verdictForDeleting(place + QStringLiteral("/entry"))), QStringLiteral("allowed"))
            << place.toStdString();
        // treeVerdict looks into the created contents as well as the place itself, so the file
        // placed above must not trip it.
        EXPECT_EQ(answer(guard.treeVerdict(place)), QStringLiteral("allowed")) << place.toStdString();
    }
}

// The environments are none, a moved cache, all three bases moved, and a config base set to where
// it already lies by default.
INSTANTIATE_TEST_SUITE_P(
    Environments, MappedDeletionPlaces,
    ::testing::Values(std::vector<const char*>{}, std::vector<const char*>{"XDG_CACHE_HOME=~/.xdg/cache"},
                      std::vector<const char*>{"XDG_CACHE_HOME=~/c", "XDG_CONFIG_HOME=~/.cfg", "XDG_DATA_HOME=~/data"},
                      std::vector<const char*>{"XDG_CONFIG_HOME=~/.config"}));

TEST(MappedGuardTree, TheMappedYarnCacheMayHoldPackagesWithTheirOwnRepositories)
{
    TempHome home;
    // A package folder with its own .git inside the mapped yarn cache must not refuse the tree,
    // although a .git component refuses a single deletion elsewhere in the first suite.
    home.file(QStringLiteral("c/yarn/v6/npm-left-pad-1.3.0-def/.git/HEAD"));
    const HomeLocations locations =
        HomeLocations::fromEnvironment(home.path(), environmentOf({"XDG_CACHE_HOME=~/c"}, home.path()));
    EXPECT_EQ(answer(SafetyGuard(home.path(), {}, {}, {}, locations).treeVerdict(home.abs(QStringLiteral("c/yarn")))),
              QStringLiteral("allowed"));
    // One .env file in the same tree turns the verdict into a refusal, so the yarn cache's
    // tolerance stops short of protected data.
    home.file(QStringLiteral("c/yarn/v6/.env"));
    EXPECT_EQ(answer(SafetyGuard(home.path(), {}, {}, {}, locations).treeVerdict(home.abs(QStringLiteral("c/yarn")))),
              QStringLiteral("The directory contains protected data: .env."));
}

} // namespace plenwick

/*
 * Tests HomeLocations, which maps a path relative to the home folder onto the places a tool may
 * use for it. It also chooses cache, configuration and data bases from the XDG variables. Two
 * parameter tables drive most of it: one checks the places given for a relative path with the map
 * on and off, the other checks which base variables are followed and which are rejected. Rows
 * write the fixed home /home/al as a leading ~ so they stay short, and expand turns them into the
 * paths the code returns.
 */
#include "Platform/HomeLocations.h"

#include "Support/HomePath.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace plenwick {

namespace {

// A fixed home, so the expected paths do not depend on the machine or on who runs the tests.
const QString kHome = QStringLiteral("/home/al");

// "~" in a text stands for the home folder.
QString expand(QString out)
{
    // Only a leading ~ is replaced: "~/c/uv" becomes "/home/al/c/uv", while a ~ further on is left
    // as it is.
    if (out.startsWith(u'~'))
        out.replace(0, 1, kHome);
    return out;
}

QStringList expandAll(const std::vector<const char*>& texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(expand(text));
    return out;
}

// "NAME=value" entries, "~" expanded in the value.
QProcessEnvironment environment(const std::vector<const char*>& entries)
{
    // expand is handed over as the value transform, so XDG_CACHE_HOME=~/c arrives as /home/al/c.
    return testkit::environmentOf(entries, expand);
}

} // namespace

// One row of the places table. relative is the path as given, environment the variables set, and
// places the expected list in order, with mapped places first and the literal path last.
struct PlacesCase {
    const char* name;
    const char* relative;
    std::vector<const char*> environment;
    std::vector<const char*> places; // with the map on
};

class HomeLocationsPlaces : public ::testing::TestWithParam<PlacesCase> {};

TEST_P(HomeLocationsPlaces, MappedPlacesComeBeforeTheLiteralAndTheMapOffGivesTheLiteralOnly)
{
    const PlacesCase& c = GetParam();
    const HomeLocations mapped = HomeLocations::fromEnvironment(kHome, environment(c.environment));
    EXPECT_EQ(mapped.places(QString::fromUtf8(c.relative)), expandAll(c.places));
    // The literal instance takes no environment at all and must report itself unmapped.
    const HomeLocations literal = HomeLocations::literal(kHome);
    EXPECT_FALSE(literal.isMapped());
    // With the map off, a path has exactly one place: HomePath::location of the home and the
    // relative path.
    EXPECT_EQ(literal.places(QString::fromUtf8(c.relative)),
              QStringList{HomePath::location(kHome, QString::fromUtf8(c.relative))});
}

// Each row's name becomes its test's name. The uvSameAsLiteral row shows that a mapped place equal
// to the literal one is listed once. jetbrainsMoved and pnpm list the moved base, then the default
// one, then the literal path.
INSTANTIATE_TEST_SUITE_P(
    Table, HomeLocationsPlaces,
    ::testing::Values(
        PlacesCase{"pip", "Library/Caches/pip", {}, {"~/.cache/pip", "~/Library/Caches/pip"}},
        PlacesCase{"pipMovedCache",
                   "Library/Caches/pip",
                   {"XDG_CACHE_HOME=~/.xdg/cache"},
                   {"~/.xdg/cache/pip", "~/Library/Caches/pip"}},
        PlacesCase{"uvSameAsLiteral", ".cache/uv", {}, {"~/.cache/uv"}},
        PlacesCase{"uvMoved", ".cache/uv", {"XDG_CACHE_HOME=~/c"}, {"~/c/uv", "~/.cache/uv"}},
        PlacesCase{"uvData", ".local/share/uv", {"XDG_DATA_HOME=~/d"}, {"~/d/uv", "~/.local/share/uv"}},
        PlacesCase{"code",
                   "Library/Application Support/Code/CachedData",
                   {"XDG_CONFIG_HOME=~/cfg"},
                   {"~/cfg/Code/CachedData", "~/Library/Application Support/Code/CachedData"}},
        PlacesCase{"jetbrainsMoved",
                   "Library/Caches/JetBrains",
                   {"XDG_CACHE_HOME=~/c"},
                   {"~/c/JetBrains", "~/.cache/JetBrains", "~/Library/Caches/JetBrains"}},
        PlacesCase{"androidImages",
                   "Library/Android/sdk/system-images",
                   {},
                   {"~/Android/Sdk/system-images", "~/Library/Android/sdk/system-images"}},
        PlacesCase{"docker",
                   "Library/Containers/com.docker.docker/Data/vms/0",
                   {},
                   {"~/.docker/desktop/vms/0", "~/Library/Containers/com.docker.docker/Data/vms/0"}},
        PlacesCase{"containers", "Library/Containers", {}, {"~/.var/app", "~/Library/Containers"}},
        PlacesCase{"yarn", "Library/Caches/Yarn", {}, {"~/.cache/yarn", "~/Library/Caches/Yarn"}},
        PlacesCase{"pnpm",
                   "Library/pnpm/store",
                   {"XDG_DATA_HOME=~/d"},
                   {"~/d/pnpm/store", "~/.local/share/pnpm/store", "~/Library/pnpm/store"}},
        PlacesCase{"mise",
                   ".local/share/mise/downloads",
                   {"XDG_DATA_HOME=~/d"},
                   {"~/d/mise/downloads", "~/.local/share/mise/downloads"}},
        // Not mapped: crash reports live outside the home folder, npm and Cargo in the same place.
        PlacesCase{"diagnostics", "Library/Logs/DiagnosticReports", {}, {"~/Library/Logs/DiagnosticReports"}},
        PlacesCase{"npm", ".npm", {}, {"~/.npm"}},
        // A tool's own variable is not followed.
        PlacesCase{"cargoHome", ".cargo/registry", {"CARGO_HOME=~/cargo"}, {"~/.cargo/registry"}},
        PlacesCase{"pipCacheDir",
                   "Library/Caches/pip",
                   {"PIP_CACHE_DIR=~/Projects"},
                   {"~/.cache/pip", "~/Library/Caches/pip"}},
        PlacesCase{"goCache",
                   "Library/Caches/go-build",
                   {"GOCACHE=~/gocache"},
                   {"~/.cache/go-build", "~/Library/Caches/go-build"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the bases table: the three bases expected after the environment is read, and the
// names of the variables turned down, in the order rejectedVariables gives them.
struct BaseCase {
    const char* name;
    std::vector<const char*> environment;
    const char* cache;
    const char* config;
    const char* data;
    std::vector<const char*> rejected;
};

class HomeLocationsBases : public ::testing::TestWithParam<BaseCase> {};

TEST_P(HomeLocationsBases, ABaseIsFollowedOnlyWellInsideTheHomeFolder)
{
    const BaseCase& c = GetParam();
    const HomeLocations locations = HomeLocations::fromEnvironment(kHome, environment(c.environment));
    EXPECT_EQ(locations.cacheBase(), expand(c.cache));
    EXPECT_EQ(locations.configBase(), expand(c.config));
    EXPECT_EQ(locations.dataBase(), expand(c.data));
    // The names are compared as a list, so their order counts as well as their presence.
    QStringList rejected;
    for (const char* name : c.rejected)
        rejected.append(QString::fromUtf8(name));
    EXPECT_EQ(locations.rejectedVariables(), rejected);
}

// A refused variable leaves its base at the default. Values are cleaned first: ~/./x//cache
// becomes /home/al/x/cache, and a trailing slash is dropped. An empty value counts as unset and is
// not reported. Refused are relative paths, paths outside the home, the home itself, .. steps,
// components such as Documents, .ssh or Videos, bases inside or containing another base, and two
// bases set to the same folder.
INSTANTIATE_TEST_SUITE_P(
    Environments, HomeLocationsBases,
    ::testing::Values(
        BaseCase{"unset", {}, "~/.cache", "~/.config", "~/.local/share", {}},
        BaseCase{"empty", {"XDG_CACHE_HOME="}, "~/.cache", "~/.config", "~/.local/share", {}},
        BaseCase{"followed",
                 {"XDG_CACHE_HOME=~/.xdg/cache/", "XDG_CONFIG_HOME=~/.cfg", "XDG_DATA_HOME=~/data"},
                 "~/.xdg/cache",
                 "~/.cfg",
                 "~/data",
                 {}},
        BaseCase{"standardised", {"XDG_CACHE_HOME=~/./x//cache"}, "~/x/cache", "~/.config", "~/.local/share", {}},
        BaseCase{"relative", {"XDG_CACHE_HOME=.cache2"}, "~/.cache", "~/.config", "~/.local/share", {"XDG_CACHE_HOME"}},
        BaseCase{
            "outsideHome", {"XDG_CACHE_HOME=/data/c"}, "~/.cache", "~/.config", "~/.local/share", {"XDG_CACHE_HOME"}},
        BaseCase{"homeItself",
                 {"XDG_CACHE_HOME=~", "XDG_DATA_HOME=~/"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_CACHE_HOME", "XDG_DATA_HOME"}},
        BaseCase{"climbs", {"XDG_CACHE_HOME=~/a/../b"}, "~/.cache", "~/.config", "~/.local/share", {"XDG_CACHE_HOME"}},
        BaseCase{"forbiddenComponent",
                 {"XDG_CACHE_HOME=~/Documents/c", "XDG_DATA_HOME=~/.ssh/d"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_CACHE_HOME", "XDG_DATA_HOME"}},
        BaseCase{
            "videos", {"XDG_CACHE_HOME=~/Videos/c"}, "~/.cache", "~/.config", "~/.local/share", {"XDG_CACHE_HOME"}},
        // Only the configuration base may be ".config" itself; nothing may lie below it.
        BaseCase{"config",
                 {"XDG_CONFIG_HOME=~/.config", "XDG_CACHE_HOME=~/.config/cache"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_CACHE_HOME"}},
        BaseCase{"containsDefault",
                 {"XDG_CACHE_HOME=~/.local"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_CACHE_HOME"}},
        BaseCase{"insideAnother",
                 {"XDG_DATA_HOME=~/.cache/data"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_DATA_HOME"}},
        BaseCase{"equalToAnother",
                 {"XDG_CACHE_HOME=~/x", "XDG_DATA_HOME=~/x"},
                 "~/.cache",
                 "~/.config",
                 "~/.local/share",
                 {"XDG_CACHE_HOME", "XDG_DATA_HOME"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With cache and data moved, deletion places hold the mapped places of rows that delete. These
// include places on an unmoved default base, such as ~/.config/Code/CachedData, but none of the
// literal Library paths.
TEST(HomeLocations, DeletionPlacesAreTheMappedPlacesOfDeletingRowsOnly)
{
    const HomeLocations locations =
        HomeLocations::fromEnvironment(kHome, environment({"XDG_CACHE_HOME=~/c", "XDG_DATA_HOME=~/d"}));
    const QStringList places = locations.deletionPlaces();
    for (const char* expected : {"~/c/pip", "~/.config/Code/CachedData", "~/Android/Sdk/system-images",
                                 "~/d/mise/downloads", "~/c/Homebrew", "~/c/yarn", "~/.cache/JetBrains"})
        EXPECT_TRUE(places.contains(expand(expected))) << expected;
    // Command rows, presence tests, leftovers and the protected disk image add nothing; nor do
    // literal places.
    for (const char* absent : {"~/c/uv", "~/d/pnpm/store", "~/.var/app", "~/.docker/desktop/vms/0", "~/Android/Sdk",
                               "~/Library/Caches/pip", "~/d/uv"})
        EXPECT_FALSE(places.contains(expand(absent))) << absent;
    // With the map off there is no mapped place, so nothing is offered for deletion.
    EXPECT_TRUE(HomeLocations::literal(kHome).deletionPlaces().isEmpty());
}

// Every ModuleID is asked. placeless follows the order of allCases, so the list must read xcode,
// then system.
TEST(HomeLocations, OnlyXcodesAndTheOtherSystemsLogsHaveNoPlaceHere)
{
    QList<ModuleID> placeless;
    for (const ModuleID id : allCases<ModuleID>()) {
        if (!HomeLocations::hasPlaceHere(id))
            placeless.append(id);
    }
    EXPECT_EQ(placeless, (QList<ModuleID>{ModuleID::xcode, ModuleID::system}));
}

} // namespace plenwick

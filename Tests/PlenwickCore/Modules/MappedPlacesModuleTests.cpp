/*
 * Checks how module scans treat a home whose cache, data and tool folders are spread over several
 * places, either through base variables or through explicit place maps. The LinuxHome fixture
 * resolves each "NAME=relative" entry inside a temporary home and builds HomeLocations from the
 * result. It wraps those locations in a fresh ScanContext, and each test runs modules over that
 * context. The tests check that one finding covers every place it maps to, and that shared files,
 * symlinked folders and nested places are measured and deleted once. They also check that the
 * store search order holds, that leftovers in per-application folders pass the SafetyGuard, and
 * that a removal command never inherits a base variable the map rejected.
 */
#include "Cleaning/Cleaner.h"
#include "Cleaning/SafetyGuard.h"
#include "Modules/AndroidModule.h"
#include "Modules/EditorModule.h"
#include "Modules/HomebrewModule.h"
#include "Modules/LeftoversModule.h"
#include "Modules/NodeModule.h"
#include "Modules/PythonModule.h"
#include "Modules/PythonRuntimesModule.h"
#include "Modules/ScanContext.h"

#include "Support/LanguageOverride.h"
#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace plenwick {

using testkit::TempHome;

namespace {

// A scan of a Linux-style home, its bases read from `entries` ("NAME=relative to the home").
class LinuxHome : public ::testing::Test {
protected:
    // Each entry's value is made absolute under the temporary home before fromEnvironment reads
    // it, so "XDG_CACHE_HOME=c" sets the cache base to <home>/c; with no entries, the environment
    // passed in is empty.
    HomeLocations locations(const std::vector<const char*>& entries = {}) const
    {
        return HomeLocations::fromEnvironment(home.path(),
                                              testkit::environmentOf(entries, [this](const QString& value) {
                                                  return home.abs(value);
                                              }));
    }
    // Every call builds a new context, so a test that scans several times, as the language loop
    // below does, gives each scan its own context.
    ScanContext context(const std::vector<const char*>& entries = {}) const
    {
        return ScanContext::fresh(locations(entries));
    }
    // Resolves home-relative paths in their given order, so they can be compared with a finding's
    // absolute delete paths, where order matters.
    QStringList abs(const QStringList& relatives) const
    {
        QStringList out;
        for (const QString& relative : relatives)
            out.append(home.abs(relative));
        return out;
    }

    // The temporary home that every relative path in these tests is resolved against.
    TempHome home;
};

} // namespace

// The file "a" sits in .cache/pip and is hardlinked into Library/Caches/pip, so a naive sum of the
// two folders would count its blocks twice.
TEST_F(LinuxHome, BothPipPlacesMakeOneFindingThatSumsAndDeletesBoth)
{
    home.file(QStringLiteral(".cache/pip/http/a"), 20000);
    home.file(QStringLiteral("Library/Caches/pip/wheels/b"), 30000);
    // One file linked into both places is counted once.
    home.hardlink(QStringLiteral(".cache/pip/http/a"), QStringLiteral("Library/Caches/pip/wheels/a-link"));

    // Passing no search folders and "/usr/bin/" as the system prefix means no tool is found, so
    // only the folders decide the findings.
    const ModuleResult result = PythonModule({}, QStringLiteral("/usr/bin/")).scan(context());
    ASSERT_EQ(testkit::identifiers(result), QStringList{QStringLiteral("python.pip")});
    const CleanupItem& pip = result.items.first();
    // The expected size is the sum of both folders minus one copy of "a": the link makes its
    // blocks appear in each folder, and the finding must count them once.
    EXPECT_EQ(pip.bytes(),
              testkit::allocatedBytes(home.abs(QStringLiteral(".cache/pip")))
                  + testkit::allocatedBytes(home.abs(QStringLiteral("Library/Caches/pip")))
                  - testkit::allocatedBytes(home.abs(QStringLiteral(".cache/pip/http/a"))));
    // The order is .cache/pip, then Library/Caches/pip; the detail check below shows that the
    // first place is the one named in the detail.
    const QStringList both = abs({QStringLiteral(".cache/pip"), QStringLiteral("Library/Caches/pip")});
    ASSERT_NE(pip.removal.asDeletePaths(), nullptr);
    EXPECT_EQ(pip.removal.asDeletePaths()->paths, both);
    EXPECT_TRUE(pip.detail().endsWith(QStringLiteral("/.cache/pip"))) << pip.detail().toStdString();

    // The guard gets the same locations as the scan, so it accepts the mapped Library/Caches/pip
    // as well as the default place.
    const Receipt receipt = Cleaner().clean(result.items, SafetyGuard(home.path(), {}, {}, {}, locations()), false);
    ASSERT_EQ(receipt.entries.size(), 1);
    // The note is printed on failure so the reason the entry was not cleanly removed shows in the
    // test log.
    EXPECT_FALSE(receipt.entries.first().note.has_value())
        << receipt.entries.first().note.value_or(QString()).toStdString();
    for (const QString& place : both)
        EXPECT_FALSE(testkit::exists(place)) << place.toStdString();
}

// Library/Caches/pip is a symlink to .cache/pip, so both candidate places reach the same folder.
TEST_F(LinuxHome, OneFolderReachedTwiceIsMeasuredAndDeletedOnce)
{
    home.file(QStringLiteral(".cache/pip/a"), 20000);
    home.dir(QStringLiteral("Library/Caches"));
    home.symlink(home.abs(QStringLiteral(".cache/pip")), QStringLiteral("Library/Caches/pip"));

    // One finding with one path and the size of .cache/pip alone shows the second route to the
    // folder adds neither bytes nor a second delete path.
    const ModuleResult result = PythonModule({}, QStringLiteral("/usr/bin/")).scan(context());
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_EQ(result.items.first().bytes(), testkit::allocatedBytes(home.abs(QStringLiteral(".cache/pip"))));
    EXPECT_EQ(result.items.first().removal.asDeletePaths()->paths, abs({QStringLiteral(".cache/pip")}));
}

TEST_F(LinuxHome, OfNestedPlacesTheOuterIsKept)
{
    // A cache base inside the IDE's own cache puts the mapped place inside another of its places.
    home.file(QStringLiteral(".cache/JetBrains/JetBrains/IdeaIC/a"), 20000);
    home.file(QStringLiteral(".cache/JetBrains/IdeaIC/b"), 20000);
    // Setting the cache base to .cache/JetBrains makes the mapped IDE cache
    // .cache/JetBrains/JetBrains, which lies inside the default .cache/JetBrains.
    const ScanContext scan = context({"XDG_CACHE_HOME=.cache/JetBrains"});
    // The nested candidate is already gone at the context level: places() lists only the outer
    // folder.
    EXPECT_EQ(scan.places(QStringLiteral("Library/Caches/JetBrains")), abs({QStringLiteral(".cache/JetBrains")}));

    const ModuleResult result = EditorModule().scan(scan);
    const CleanupItem* jetbrains = testkit::finding(result, QStringLiteral("ide.jetbrains"));
    ASSERT_NE(jetbrains, nullptr);
    EXPECT_EQ(jetbrains->removal.asDeletePaths()->paths, abs({QStringLiteral(".cache/JetBrains")}));
    // The outer folder holds both "a" (in the nested place) and "b", so its size counts each file
    // once.
    EXPECT_EQ(jetbrains->bytes(), testkit::allocatedBytes(home.abs(QStringLiteral(".cache/JetBrains"))));
}

TEST_F(LinuxHome, HomebrewMeasuresOnlyTheCacheItsCommandClears)
{
    home.file(QStringLiteral("c/Homebrew/downloads/bottle"), 20000);
    home.file(QStringLiteral("c/Homebrew/api/formula.json"), 20000);
    home.file(QStringLiteral("Library/Caches/Homebrew/downloads/old"), 40000);
    // The runner throws on any call, so the finding must come from folders alone; since a finding
    // is still returned, the throw does not escape scan().
    const HomebrewModule module(std::nullopt,
                                [](const QString&, const QStringList&, const ScanContext&) -> ProcessResult {
                                    throw std::runtime_error("brew is not installed here");
                                });
    // With the cache base at <home>/c, the mapped cache folder is c/Homebrew rather than
    // Library/Caches/Homebrew.
    const ModuleResult result = module.scan(context({"XDG_CACHE_HOME=c"}));
    const CleanupItem* cache = testkit::finding(result, QStringLiteral("homebrew.cache"));
    ASSERT_NE(cache, nullptr);
    // clears names the whole cache folder the command empties, while bytes, checked next, cover
    // only part of it.
    EXPECT_EQ(cache->clears, home.abs(QStringLiteral("c/Homebrew")));
    // Only the 20000-byte downloads folder is measured: neither api/formula.json nor the 40000
    // bytes left in Library/Caches/Homebrew add to it.
    EXPECT_EQ(cache->bytes(), testkit::allocatedBytes(home.abs(QStringLiteral("c/Homebrew/downloads"))));
}

// One ordering case: name labels it, stores lists the candidate store folders to create, and
// chosen is the one the module must pick.
struct StoreCase {
    const char* name;
    std::vector<const char*> stores;
    const char* chosen;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const StoreCase& c)
{
    return out << c.name;
}

// Gives the parameterised suite the same temporary home and helpers as the other tests.
class PnpmStoreOrder : public LinuxHome, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(PnpmStoreOrder, TheFirstStoreThatExistsIsTheOneMeasured)
{
    // Each listed store gets a file so that it exists; candidates left out of the list are never
    // created.
    for (const char* store : GetParam().stores)
        home.file(QString::fromUtf8(store) + QStringLiteral("/v3/file"), 10000);
    // The data base is <home>/d, so d/pnpm/store is the data-base candidate.
    const ScanContext scan = context({"XDG_DATA_HOME=d"});
    // storePath and the finding's clears must agree, so the command clears the same store that is
    // measured.
    EXPECT_EQ(NodeModule::storePath(scan), home.abs(QString::fromUtf8(GetParam().chosen)));
    const ModuleResult node = NodeModule().scan(scan);
    const CleanupItem* store = testkit::finding(node, QStringLiteral("node.pnpmStore"));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->clears, home.abs(QString::fromUtf8(GetParam().chosen)));
}

// Each case drops the first candidate of the one before it, which proves the order d/pnpm/store,
// .local/share/pnpm/store, Library/pnpm/store, .pnpm-store; the lambda names each test after its
// case.
INSTANTIATE_TEST_SUITE_P(
    Stores, PnpmStoreOrder,
    ::testing::Values(StoreCase{"dataBaseFirst",
                                {"d/pnpm/store", ".local/share/pnpm/store", "Library/pnpm/store", ".pnpm-store"},
                                "d/pnpm/store"},
                      StoreCase{"thenTheDefaultDataFolder",
                                {".local/share/pnpm/store", "Library/pnpm/store", ".pnpm-store"},
                                ".local/share/pnpm/store"},
                      StoreCase{"thenTheLiteral", {"Library/pnpm/store", ".pnpm-store"}, "Library/pnpm/store"},
                      StoreCase{"thenTheProjectStore", {".pnpm-store"}, ".pnpm-store"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinuxHome, FlatpakDataOfAGoneApplicationIsALeftoverTheGuardAllows)
{
    home.file(QStringLiteral(".var/app/org.example.Gone/data/file"), 30000);
    home.file(QStringLiteral(".var/app/org.example.Here/data/file"), 30000);
    // The locator reports only org.example.Here as installed, so only the Gone folder should
    // become a leftover.
    const LeftoversModule module(1, std::make_shared<FixedApplicationLocator>(QSet<QString>{"org.example.Here"}));
    const ModuleResult result = module.scan(context());
    ASSERT_EQ(testkit::identifiers(result), QStringList{QStringLiteral("leftovers.org.example.Gone")});
    const QString gone = home.abs(QStringLiteral(".var/app/org.example.Gone"));
    EXPECT_EQ(result.items.first().removal.asDeletePaths()->paths, QStringList{gone});
    // The guard is given the leftover folder in its fourth argument, and with that it allows
    // deleting the finding.
    EXPECT_TRUE(SafetyGuard(home.path(), {}, {}, {gone}, locations()).verdict(result.items.first()).isAllowed());
}

TEST_F(LinuxHome, AFlatpakLeftoverNamesItsOwnFolderAndWhatItHolds)
{
    home.file(QStringLiteral(".var/app/org.example.Gone/cache/blob"), 10000);
    home.file(QStringLiteral(".var/app/org.example.Gone/config/settings.ini"), 10000);
    home.file(QStringLiteral(".var/app/org.example.Gone/data/db.sqlite"), 10000);
    // Bare holds only a file named state and none of the cache, config or data subfolders.
    home.file(QStringLiteral(".var/app/org.example.Bare/state"), 30000);
    const LeftoversModule module(1, std::make_shared<FixedApplicationLocator>());
    const ModuleResult result = module.scan(context());
    const CleanupItem* gone = testkit::finding(result, QStringLiteral("leftovers.org.example.Gone"));
    ASSERT_NE(gone, nullptr);
    // The detail names the application folder and, after the separator, the base it was found in.
    EXPECT_EQ(gone->detail(), QStringLiteral("org.example.Gone \u00b7 ~/.var/app"));
    EXPECT_EQ(gone->explanation.storedWhatItIs,
              QStringLiteral("Files left in ~/.var/app/org.example.Gone by Gone, which is not installed on this "
                             "computer. Removing an application does not remove these."));
    QStringList labels;
    for (const Fact& fact : gone->explanation.facts)
        labels.append(fact.label());
    // The three subfolders each give one fact, in the order shown, followed by the last-changed
    // fact.
    EXPECT_EQ(labels,
              (QStringList{QStringLiteral("cache"), QStringLiteral("config"), QStringLiteral("data"),
                           QStringLiteral("Last changed")}));
    // A folder without those parts is named whole.
    const CleanupItem* bare = testkit::finding(result, QStringLiteral("leftovers.org.example.Bare"));
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->explanation.facts.size(), 2);
    // With no known subfolders, the first of its two facts is labelled with the base folder
    // instead.
    EXPECT_EQ(bare->explanation.facts.first().label(), QStringLiteral("~/.var/app"));

    // Every language names the folder it found, never the other system's Library or its parts.
    for (const char* language : {"en", "de", "es", "fr", "pt-PT"}) {
        // The override lasts for one iteration, so each scan is explained in that language.
        testkit::LanguageOverride override(QString::fromLatin1(language));
        const ModuleResult translated = module.scan(context());
        const CleanupItem* item = testkit::finding(translated, QStringLiteral("leftovers.org.example.Gone"));
        ASSERT_NE(item, nullptr) << language;
        const QString whatItIs = item->explanation.whatItIs();
        EXPECT_TRUE(whatItIs.contains(QStringLiteral("~/.var/app/org.example.Gone"))) << whatItIs.toStdString();
        // Every translation must name the Flatpak folder it found, never a Library path or a
        // Containers part from the other system's layout.
        EXPECT_FALSE(whatItIs.contains(QStringLiteral("Library"))) << whatItIs.toStdString();
        EXPECT_FALSE(item->detail().contains(QStringLiteral("Containers"))) << language;
    }
}

TEST_F(LinuxHome, CountsAndNamesCoverEveryPlace)
{
    home.dir(QStringLiteral(".android/avd/Pixel.avd"));
    home.file(QStringLiteral(".android/avd/Pixel.ini"), 10000);
    home.dir(QStringLiteral("emulators/avd/Tablet.avd"));
    home.file(QStringLiteral("emulators/avd/Tablet.avd/disk"), 10000);
    home.file(QStringLiteral(".pyenv/versions/3.12.1/bin/python"), 10000);
    home.file(QStringLiteral("runtimes/versions/3.11.7/bin/python"), 10000);
    home.file(QStringLiteral("runtimes/versions/3.12.1/bin/python"), 10000);
    // withPlaces maps .android/avd to also cover emulators/avd, and .pyenv/versions to also cover
    // runtimes/versions.
    const HomeLocations mapped =
        locations()
            .withPlaces(QStringLiteral(".android/avd"), {home.abs(QStringLiteral("emulators/avd"))})
            .withPlaces(QStringLiteral(".pyenv/versions"), {home.abs(QStringLiteral("runtimes/versions"))});
    const ScanContext scan = ScanContext::fresh(mapped);

    const ModuleResult android = AndroidModule().scan(scan);
    const CleanupItem* avd = testkit::finding(android, QStringLiteral("android.avd"));
    ASSERT_NE(avd, nullptr);
    // "2 virtual devices" counts Pixel.avd and Tablet.avd, one from each place, so the count spans
    // every mapped place.
    EXPECT_TRUE(avd->detail().startsWith(QStringLiteral("2 virtual devices"))) << avd->detail().toStdString();
    // The mapped place comes before the default one in the delete list.
    EXPECT_EQ(avd->removal.asDeletePaths()->paths,
              abs({QStringLiteral("emulators/avd"), QStringLiteral(".android/avd")}));

    const ModuleResult runtimes = PythonRuntimesModule().scan(scan);
    const CleanupItem* pyenv = testkit::finding(runtimes, QStringLiteral("python.pyenv"));
    ASSERT_NE(pyenv, nullptr);
    // 3.12.1 exists in both version folders yet is listed once, while 3.11.7 comes from the mapped
    // folder alone.
    EXPECT_EQ(pyenv->detail(), QStringLiteral("3.11.7, 3.12.1"));
    EXPECT_EQ(pyenv->bytes(),
              testkit::allocatedBytes(home.abs(QStringLiteral("runtimes/versions")))
                  + testkit::allocatedBytes(home.abs(QStringLiteral(".pyenv/versions"))));
}

TEST_F(LinuxHome, ARemovalCommandNeverSeesABaseTheMapRejected)
{
    // The runner runs programs only from folders nobody else may change: not from the home folder
    // a test makes in the system's temporary folder.
    const testkit::FakeTools tools;
    // The script prints its environment, so the test can see which variables reached the command.
    const QString script = tools.add(QStringLiteral("show-env"), QStringLiteral("env"));
    QProcessEnvironment env;
    // A cache base outside the home is rejected by fromEnvironment, while the data base inside the
    // home is followed.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/elsewhere/cache")); // outside: rejected
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.abs(QStringLiteral("data")));    // followed
    const HomeLocations mapped = HomeLocations::fromEnvironment(home.path(), env);
    ASSERT_EQ(mapped.rejectedVariables(), QStringList{QStringLiteral("XDG_CACHE_HOME")});

    // The tool inherits this process's environment: set the two for the runs only.
    const std::optional<QByteArray> cacheBefore =
        qEnvironmentVariableIsSet("XDG_CACHE_HOME") ? std::optional(qgetenv("XDG_CACHE_HOME")) : std::nullopt;
    const std::optional<QByteArray> dataBefore =
        qEnvironmentVariableIsSet("XDG_DATA_HOME") ? std::optional(qgetenv("XDG_DATA_HOME")) : std::nullopt;
    qputenv("XDG_CACHE_HOME", "/elsewhere/cache");
    qputenv("XDG_DATA_HOME", home.abs(QStringLiteral("data")).toUtf8());
    // With the mapped locations the runner drops the rejected variable; with literal locations,
    // the next line, the environment passes through unchanged, which shows the filtering comes
    // from the map.
    const ProcessResult shown = Cleaner(mapped).run(script, {}, {});
    const ProcessResult unfiltered = Cleaner(HomeLocations::literal(home.path())).run(script, {}, {});
    // The saved values are put back before any check runs, and a variable that was unset before is
    // unset again.
    for (const auto& [name, before] :
         {std::pair{"XDG_CACHE_HOME", cacheBefore}, std::pair{"XDG_DATA_HOME", dataBefore}}) {
        if (before)
            qputenv(name, *before);
        else
            qunsetenv(name);
    }

    // The rejected cache base is absent from the command's environment, while the accepted data
    // base reaches it unchanged.
    EXPECT_FALSE(shown.stdout_.contains(QStringLiteral("XDG_CACHE_HOME="))) << shown.stdout_.toStdString();
    EXPECT_TRUE(shown.stdout_.contains(QStringLiteral("XDG_DATA_HOME=") + home.abs(QStringLiteral("data"))));
    // The unfiltered run shows the variable was really set for the process, so its absence above
    // is due to the map.
    EXPECT_TRUE(unfiltered.stdout_.contains(QStringLiteral("XDG_CACHE_HOME=/elsewhere/cache")));
}

} // namespace plenwick

#include "Settings/Preferences.h"

#include "Support/CoreStrings.h"
#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/SettingsShapes.h"
#include "Support/TestKit.h"

#include "Platform/LockedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <future>
#include <limits>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace plenwick {
namespace {

using testkit::s;

class PreferencesTest : public ::testing::Test {
protected:
    testkit::LanguageOverride language{std::nullopt}; // the setter under test changes it
    std::shared_ptr<InMemoryDefaultsStore> store = std::make_shared<InMemoryDefaultsStore>();
    testkit::TempHome home;
    Preferences preferences{store, home.path()};
};

const QStringList kDefaultRoots{"Projects", "Developer",        "Code", "code", "src", "dev", "work",
                                "repos",    "Documents/GitHub", "Sites"};

void expectEveryDefault(const Preferences& p)
{
    EXPECT_TRUE(p.disabledModules().isEmpty());
    EXPECT_EQ(p.projectRoots(), kDefaultRoots);
    EXPECT_TRUE(p.protectedPaths().isEmpty());
    EXPECT_FALSE(p.lowDiskAlertsEnabled());
    EXPECT_EQ(p.lowDiskThreshold(), 20'000'000'000ULL);
    EXPECT_FALSE(p.autoCleanEnabled());
    EXPECT_FALSE(p.scheduledScansEnabled());
    EXPECT_EQ(p.cadence(), SchedulerCadence::weekly);
    EXPECT_EQ(p.lastScheduledRun(), std::nullopt);
    EXPECT_EQ(p.notifyThreshold(), 20'000'000'000ULL);
    EXPECT_FALSE(p.hasCompletedOnboarding());
    EXPECT_EQ(p.preferredLanguage(), std::nullopt);
}

TEST_F(PreferencesTest, AFreshStoreReadsEveryDefaultAndWritesNothing)
{
    expectEveryDefault(preferences);
    const QString keys[] = {Preferences::disabledModulesKey, Preferences::projectRootsKey, Preferences::cadenceKey,
                            Preferences::lowDiskThresholdKey, Preferences::languageKey};
    for (const QString& key : keys)
        EXPECT_FALSE(store->object(key).has_value()) << key.toStdString();
}

TEST_F(PreferencesTest, AValueOfTheWrongTypeReadsAsTheDefault)
{
    const std::pair<QString, QJsonValue> wrong[] = {
        {Preferences::disabledModulesKey, QJsonValue(3)},
        {Preferences::projectRootsKey, QJsonArray{QStringLiteral("src"), 3}},
        {Preferences::protectedPathsKey, QJsonValue(true)},
        {Preferences::lowDiskAlertsKey, QJsonValue(QStringLiteral("true"))},
        {Preferences::lowDiskThresholdKey, QJsonValue(QStringLiteral("5000"))},
        {Preferences::autoCleanKey, QJsonValue(1)},
        {Preferences::scheduledScansKey, QJsonArray{true}},
        {Preferences::cadenceKey, QJsonValue(2)},
        {Preferences::lastScheduledRunKey, QJsonValue(QStringLiteral("2026-01-01T00:00:00Z"))},
        {Preferences::notifyThresholdKey, QJsonValue(-5)},
        {Preferences::onboardedKey, QJsonValue(QStringLiteral("yes"))},
        {Preferences::languageKey, QJsonArray{QStringLiteral("de")}},
    };
    for (const auto& [key, value] : wrong)
        store->setObject(key, value);
    expectEveryDefault(preferences);
    // Each is said, by key; the two lists a removal depends on stop it (their own test below).
    QStringList said{Preferences::autoCleanKey,        Preferences::cadenceKey,       Preferences::languageKey,
                     Preferences::lastScheduledRunKey, Preferences::lowDiskAlertsKey, Preferences::lowDiskThresholdKey,
                     Preferences::notifyThresholdKey,  Preferences::onboardedKey,     Preferences::projectRootsKey,
                     Preferences::scheduledScansKey};
    said.sort();
    EXPECT_EQ(preferences.soundness().ignoredEntries, said);
}

TEST_F(PreferencesTest, ListsAreWrittenSortedWithoutDuplicates)
{
    preferences.setProjectRoots({"src", "Code", "src"});
    EXPECT_EQ(store->textList(Preferences::projectRootsKey), QStringList({"Code", "src"}));
    preferences.setProjectRoots({});
    EXPECT_EQ(store->textList(Preferences::projectRootsKey), QStringList());
    EXPECT_EQ(preferences.projectRoots(), QStringList()); // stored empty, not absent

    // A module named otherwise than the program names it is damage: the list is written again
    // only once the user has resumed clean-ups, with the name as the program spells it.
    store->setTextList(Preferences::disabledModulesKey, {"rust", "RUST", "ai"});
    EXPECT_EQ(preferences.disabledModules(), QSet<ModuleID>({ModuleID::rust, ModuleID::ai}));
    EXPECT_FALSE(preferences.setDisabledModules({ModuleID::rust, ModuleID::docker, ModuleID::ai}));
    EXPECT_EQ(store->textList(Preferences::disabledModulesKey), QStringList({"rust", "RUST", "ai"}));
    ASSERT_TRUE(preferences.resumeCleanups());
    EXPECT_EQ(store->textList(Preferences::disabledModulesKey), QStringList({"ai", "rust"}));
    EXPECT_TRUE(preferences.setDisabledModules({ModuleID::rust, ModuleID::docker, ModuleID::ai}));
    EXPECT_EQ(store->textList(Preferences::disabledModulesKey), QStringList({"ai", "docker", "rust"}));
}

TEST_F(PreferencesTest, CadenceReadsOnlyItsThreeRawValues)
{
    store->setText(Preferences::cadenceKey, QStringLiteral("Daily"));
    EXPECT_EQ(preferences.cadence(), SchedulerCadence::weekly);
    store->setText(Preferences::cadenceKey, QStringLiteral("daily"));
    EXPECT_EQ(preferences.cadence(), SchedulerCadence::daily);
    preferences.setCadence(SchedulerCadence::monthly);
    EXPECT_EQ(store->text(Preferences::cadenceKey), QStringLiteral("monthly"));
}

TEST_F(PreferencesTest, ThresholdsAndDatesRoundTrip)
{
    preferences.setLowDiskThreshold(123'456'789'012ULL);
    preferences.setNotifyThreshold(0);
    EXPECT_EQ(preferences.lowDiskThreshold(), 123'456'789'012ULL);
    EXPECT_EQ(preferences.notifyThreshold(), 0U);
    // The largest amount is kept as a number that rounds up past it, yet still reads back.
    preferences.setLowDiskThreshold(std::numeric_limits<quint64>::max());
    EXPECT_EQ(preferences.lowDiskThreshold(), std::numeric_limits<quint64>::max());

    const QDateTime when(QDate(2026, 12, 1), QTime(6, 30, 15, 250), QTimeZone::utc());
    preferences.setLastScheduledRun(when);
    EXPECT_EQ(preferences.lastScheduledRun(), when);
    preferences.setLastScheduledRun(std::nullopt);
    EXPECT_FALSE(store->object(Preferences::lastScheduledRunKey).has_value());
    EXPECT_EQ(preferences.lastScheduledRun(), std::nullopt);
}

TEST_F(PreferencesTest, ProtectedPathsAreStandardisedOnAddAndRemovedExactly)
{
    preferences.addProtectedPath(QStringLiteral("~/./Projects//keep/"));
    const QString stored = home.path() + QStringLiteral("/Projects/keep");
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({stored}));
    preferences.addProtectedPath(QStringLiteral("/srv/a/../b"));
    EXPECT_EQ(store->textList(Preferences::protectedPathsKey), QStringList({"/srv/b", stored}));

    preferences.removeProtectedPath(QStringLiteral("~/Projects/keep"));
    EXPECT_EQ(preferences.protectedPaths().size(), 2);
    preferences.removeProtectedPath(stored);
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({"/srv/b"}));
}

TEST_F(PreferencesTest, TheLanguageSetterStoresBothKeysAndSetsTheTextOverride)
{
    preferences.setPreferredLanguage(QStringLiteral("pt-PT"));
    EXPECT_EQ(store->text(Preferences::languageKey), QStringLiteral("pt-PT"));
    EXPECT_EQ(store->textList(Preferences::appleLanguagesKey), QStringList({"pt-PT"}));
    EXPECT_EQ(CoreStrings::overrideLanguage(), QStringLiteral("pt-PT"));
    EXPECT_EQ(preferences.preferredLanguage(), QStringLiteral("pt-PT"));

    // A language that is not offered removes both keys and clears the override.
    preferences.setPreferredLanguage(QStringLiteral("it"));
    EXPECT_FALSE(store->object(Preferences::languageKey).has_value());
    EXPECT_FALSE(store->object(Preferences::appleLanguagesKey).has_value());
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);

    // None while nothing is stored changes nothing, not even the override.
    CoreStrings::setOverrideLanguage(QStringLiteral("fr"));
    preferences.setPreferredLanguage(std::nullopt);
    EXPECT_EQ(CoreStrings::overrideLanguage(), QStringLiteral("fr"));

    preferences.setPreferredLanguage(QStringLiteral("de"));
    preferences.setPreferredLanguage(std::nullopt);
    EXPECT_FALSE(store->object(Preferences::languageKey).has_value());
    EXPECT_FALSE(store->object(Preferences::appleLanguagesKey).has_value());
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
}

TEST_F(PreferencesTest, AnUnsupportedStoredLanguageReadsAsNone)
{
    store->setText(Preferences::languageKey, QStringLiteral("PT-pt"));
    EXPECT_EQ(preferences.preferredLanguage(), std::nullopt);
    CoreStrings::setOverrideLanguage(QStringLiteral("es"));
    preferences.applyLanguage();
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
}

// One guard maker for every road: the home it is given, the protected paths of one reading, and
// what the caller's scan vouched for.
TEST_F(PreferencesTest, TheOneGuardMakerTakesTheHomeTheReadingAndTheVouchers)
{
    store->setTextList(Preferences::protectedPathsKey, {"~/keep", home.abs("Projects/precious")});
    const Preferences::Vouchers vouchers{{home.abs("Projects/app/node_modules")}, {home.abs("Library/Old")}};
    const SafetyGuard guard = Preferences::guard(home.path(), preferences.soundness(), vouchers);
    EXPECT_EQ(guard.home, home.path());
    EXPECT_EQ(guard.protectedPaths, QSet<QString>({"~/keep", home.abs("Projects/precious")})); // exactly as stored
    EXPECT_EQ(guard.projectArtifacts, QSet<QString>({home.abs("Projects/app/node_modules")}));
    EXPECT_EQ(guard.appLeftovers, QSet<QString>({home.abs("Library/Old")}));
    const SafetyGuard removal = preferences.removalGuard(s("/elsewhere"), vouchers);
    EXPECT_EQ(removal.home, s("/elsewhere"));
    EXPECT_EQ(removal.protectedPaths, guard.protectedPaths);
    EXPECT_EQ(removal.appLeftovers, guard.appLeftovers);

    ScanReport report;
    report.modules.append(
        ModuleResult(ModuleID::leftovers,
                     {CleanupItem(s("leftovers.a"), ModuleID::leftovers, s("A"), QString(), DirectoryMeasurement(),
                                  Classification::review, Explanation(),
                                  RemovalStrategy::deletePaths({home.abs("Library/Caches/com.a.b")}))},
                     {}, true));
    EXPECT_EQ(Preferences::Vouchers::of(report).appLeftovers, QSet<QString>({home.abs("Library/Caches/com.a.b")}));
    EXPECT_TRUE(Preferences::Vouchers::of(report, false).appLeftovers.isEmpty());
}

// Every shape a settings file may have, read once: what its texts name is protected (or kept
// switched off), and whatever cannot be read as intended stops every removal with a sentence
// that names the file, the setting and the entry.
TEST(PreferencesShapes, EachShapeProtectsWhatItsTextsNameAndSaysWhyItStops)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    for (const testkit::SettingsShape& shape : testkit::settingsShapes()) {
        SCOPED_TRACE(shape.name);
        testkit::TempHome home;
        const QString file = home.write(s(".config/Plenwick/preferences.json"), shape.contents);
        const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());

        const Preferences::Snapshot reading = preferences.read();
        EXPECT_EQ(reading.protectedPaths(), shape.protects);
        EXPECT_EQ(reading.disabledModules(), shape.disabled);
        EXPECT_EQ(reading.autoCleanEnabled(), !shape.unreadable);
        const std::optional<QString> problem =
            shape.problem ? std::optional<QString>(QString::fromUtf8(*shape.problem).arg(file)) : std::nullopt;
        EXPECT_EQ(reading.soundness().problem, problem);
        EXPECT_EQ(reading.soundness().canResume(), problem && !shape.unreadable && !shape.resumeKeeps);
        if (problem) {
            EXPECT_THROW(preferences.removalGuard(home.path()), PreferencesError);
        } else {
            EXPECT_NO_THROW(preferences.removalGuard(home.path()));
        }
        // What the guard of a reading protects: every path the file may have meant.
        const SafetyGuard guard = Preferences::guard(home.path(), reading.soundness());
        EXPECT_EQ(guard.isProtected(home.abs(".cache/pip")), shape.protects.contains(s("~/.cache/pip")));
        EXPECT_FALSE(guard.isProtected(home.abs(".npm/_cacache")));

        // A damaged list is never written over by a change of it; nothing the file says is lost.
        const QByteArray before = testkit::readBytes(file);
        if (problem && !shape.unreadable) {
            if (!shape.contents.contains("plenwick.disabledModules")) {
                EXPECT_FALSE(preferences.addProtectedPath(home.abs("Work")));
            } else {
                EXPECT_FALSE(preferences.setDisabledModules({ModuleID::go}));
                EXPECT_FALSE(preferences.setModuleDisabled(ModuleID::docker, true));
            }
            EXPECT_EQ(testkit::readBytes(file), before);
            if (shape.resumeKeeps) {
                // Resuming switches no module on: an entry that names none stays as it stands,
                // and so does the problem, until the user mends the file.
                EXPECT_TRUE(preferences.resumeCleanups());
                EXPECT_EQ(testkit::readBytes(file), before);
                const Preferences::Snapshot resumed = preferences.read();
                EXPECT_EQ(resumed.soundness().problem, problem);
                EXPECT_EQ(resumed.disabledModules(), shape.disabled);
                EXPECT_THROW(preferences.removalGuard(home.path()), PreferencesError);
                continue;
            }
            // Once the user has seen it and resumes, the lists are written back as they read,
            // the file as it was kept aside whole, and removals may run.
            ASSERT_TRUE(preferences.resumeCleanups());
            const Preferences::Snapshot resumed = preferences.read();
            EXPECT_TRUE(resumed.soundness().isSound()) << resumed.soundness().problem.value_or(QString()).toStdString();
            EXPECT_EQ(resumed.protectedPaths(), shape.protects);
            EXPECT_EQ(resumed.disabledModules(), shape.disabled);
            EXPECT_TRUE(resumed.autoCleanEnabled());
            const QStringList kept =
                QDir(home.abs(".config/Plenwick")).entryList({s("preferences.json.damaged-*")}, QDir::Files);
            ASSERT_EQ(kept.size(), 1);
            EXPECT_EQ(testkit::readBytes(home.abs(".config/Plenwick/") + kept.first()), before);
        }
    }
}

// Resuming clean-ups writes a switched-off module named in another spelling as the program names
// it, and keeps every entry that names no module as it stands: no module the user may have meant
// to keep off is switched on, and what stays is named, as escapes where it only looks like a
// name, until the user mends the file. Resuming again changes nothing.
TEST(PreferencesResume, AnEntryThatNamesNoModuleIsKeptAsItStandsAndNoModuleIsSwitchedOn)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    const auto stays = [](const char* entry) {
        return QStringLiteral("The setting plenwick.disabledModules in %1 holds an entry that names no module, %2, so "
                              "Plenwick removes nothing until you correct that entry or take it out of the file.")
            .arg(QStringLiteral("%1"), QString::fromUtf8(entry));
    };
    const struct {
        const char* name;
        QByteArray modules; // the key's value, or values, as they stand in the file
        QJsonArray resumed;
        QSet<ModuleID> disabled; // after resuming
        QString problem;         // after resuming, "%1" for the file
    } cases[] = {
        {"a look-alike beside a name in another case",
         "\"plenwick.disabledModules\": [\"Python\", \"pyth\\u03bfn\"]",
         {s("python"), s("pyth\u03bfn")},
         {ModuleID::python},
         stays("\"pyth\\u03bfn\"")},
        {"an object beside a name with a space",
         "\"plenwick.disabledModules\": [{\"python\": true}, \" go\"]",
         {s("go"), QJsonObject{{s("python"), true}}},
         {ModuleID::go},
         s("The setting plenwick.disabledModules in %1 holds an entry that is not text, {\"python\":true}, so "
           "Plenwick removes nothing until you correct that entry or take it out of the file.")},
        {"a tool's name for the list", "\"plenwick.disabledModules\": \"pip\"", {s("pip")}, {}, stays("\"pip\"")},
        {"the key twice, a look-alike in the last",
         "\"plenwick.disabledModules\": [\"node\"], \"plenwick.disabledModules\": [\"python\\u200b\", \"node\"]",
         {s("node"), s("python\u200b")},
         {ModuleID::node},
         stays("\"python\\u200b\"")},
        {"a NUL in a name that names no module",
         "\"plenwick.disabledModules\": [\"pi\\u0000p\", \"python\\u0000\"]",
         {s("python"), QString(QStringLiteral("pi")).append(QChar(0)).append(u'p')},
         {ModuleID::python},
         s("The setting plenwick.disabledModules in %1 holds an entry that can match no name on the disk, "
           "\"pi\\u0000p\", so Plenwick removes nothing until you correct that entry or take it out of the file.")},
        {"a nested list naming a module, and an emoji",
         "\"plenwick.disabledModules\": [[\"rust\"], \"\\ud83d\\udc0d\"]",
         {s("rust"), s("\U0001F40D")},
         {ModuleID::rust},
         stays("\"\\ud83d\\udc0d\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome home;
        const QString file = home.write(s(".config/Plenwick/preferences.json"),
                                        "{\"plenwick.protectedPaths\": [\"/kept\"], " + c.modules + "}");
        const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
        ASSERT_TRUE(preferences.soundness().canResume());

        ASSERT_TRUE(preferences.resumeCleanups());
        EXPECT_EQ(preferences.defaults->object(Preferences::disabledModulesKey), QJsonValue(c.resumed));
        const Preferences::Snapshot resumed = preferences.read();
        EXPECT_EQ(resumed.disabledModules(), c.disabled);
        EXPECT_EQ(resumed.protectedPaths(), QSet<QString>{s("/kept")});
        EXPECT_EQ(resumed.soundness().problem, c.problem.arg(file));
        EXPECT_FALSE(resumed.soundness().canResume());
        EXPECT_THROW(preferences.removalGuard(home.path()), PreferencesError);

        const QByteArray once = testkit::readBytes(file);
        EXPECT_TRUE(preferences.resumeCleanups());
        EXPECT_EQ(testkit::readBytes(file), once);
    }
}

// The sentence that names a damaged entry writes every character beyond printable ASCII as an
// escape, in a text and in an entry that is not text alike, a pair of surrogates as the pair.
TEST(PreferencesResume, TheSentenceWritesWhatAReaderCannotTellApartAsEscapes)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    const struct {
        const char* name;
        QByteArray paths;
        const char* shown;
    } cases[] = {
        {"an accent before a NUL", "[\"~/Caf\xC3\xA9\\u0000\"]", "\"~/Caf\\u00e9\\u0000\""},
        {"an emoji before a NUL", "[\"~/\\ud83d\\ude00\\u0000\"]", "\"~/\\ud83d\\ude00\\u0000\""},
        {"a deletion character before a NUL", "[\"~/a\x7F\\u0000\"]", "\"~/a\\u007f\\u0000\""},
        {"an object holding a Cyrillic letter", "[{\"p\": \"~/\xD0\xB0\"}]", "{\"p\":\"~/\\u0430\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testkit::TempHome home;
        const QString file =
            home.write(s(".config/Plenwick/preferences.json"), "{\"plenwick.protectedPaths\": " + c.paths + "}");
        const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
        const std::optional<QString> problem = preferences.soundness().problem;
        ASSERT_TRUE(problem);
        EXPECT_TRUE(problem->contains(QString::fromUtf8(c.shown))) << problem->toStdString();
        for (const QChar ch : *problem)
            EXPECT_FALSE(ch.unicode() < 0x20 || ch.unicode() == 0x7F) << problem->toStdString();
    }
}

// A path that can name nothing on the disk (a NUL, a surrogate that is not paired, bytes that
// spell UTF-8 kept as bytes) is refused before it is stored: it would protect nothing.
TEST(PreferencesLists, AProtectedPathThatCanNameNothingIsNotStored)
{
    testkit::TempHome home;
    const Preferences preferences(std::make_shared<InMemoryDefaultsStore>(), home.path());
    const QString nul = home.abs(s("Work")).append(QChar(0)).append(s("x"));
    const QString unpaired = home.abs(s("Work")).append(QChar(0xD800));
    const QString utf8AsBytes = home.abs(s("caf")).append(QChar(0xDCC3)).append(QChar(0xDCA9));
    for (const QString& path : {nul, unpaired, utf8AsBytes}) {
        EXPECT_FALSE(preferences.addProtectedPath(path));
        EXPECT_FALSE(preferences.defaults->object(Preferences::protectedPathsKey).has_value());
    }
    // A byte that is not UTF-8, as the path codec writes it, names a folder and is stored.
    const QString byte = home.abs(s("caf")).append(QChar(0xDCE9));
    EXPECT_TRUE(preferences.addProtectedPath(byte));
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>{byte});
}

// A change of a list waits for the settings' lock while someone else holds it, and is then made
// on the list as that writer left it: an entry another copy of the program (holding the lock
// as it writes) or an editor (saving by rename, lock or not) added or took out meanwhile stays
// so, and a list that writer left damaged is not written over. Resuming clean-ups too.
TEST(PreferencesLists, AChangeIsMadeOnTheListAsAnotherWriterLeftItDuringTheWait)
{
    testkit::TempHome home;
    const QString b = home.abs(s("b"));
    const struct {
        const char* name;
        QByteArray before;
        QByteArray other; // what the other writer stores while the change waits
        std::function<bool(const Preferences&)> change;
        bool stored;
        QString key;
        QJsonValue after;
    } cases[] = {
        {"a protected path added", R"({"plenwick.protectedPaths": ["/a"]})",
         R"({"plenwick.protectedPaths": ["/a", "/c"]})", [&](const Preferences& p) { return p.addProtectedPath(b); },
         true, Preferences::protectedPathsKey, QJsonArray{s("/a"), s("/c"), b}},
        {"a protected path removed", R"({"plenwick.protectedPaths": ["/a", "/c"]})",
         R"({"plenwick.protectedPaths": ["/a", "/c", "/d"]})",
         [](const Preferences& p) { return p.removeProtectedPath(s("/a")); }, true, Preferences::protectedPathsKey,
         QJsonArray{s("/c"), s("/d")}},
        {"a module switched off", R"({"plenwick.disabledModules": ["go"]})",
         R"({"plenwick.disabledModules": ["go", "python"]})",
         [](const Preferences& p) { return p.setModuleDisabled(ModuleID::docker, true); }, true,
         Preferences::disabledModulesKey, QJsonArray{s("docker"), s("go"), s("python")}},
        {"a module switched on", R"({"plenwick.disabledModules": ["go", "python"]})",
         R"({"plenwick.disabledModules": ["go", "python", "rust"]})",
         [](const Preferences& p) { return p.setModuleDisabled(ModuleID::go, false); }, true,
         Preferences::disabledModulesKey, QJsonArray{s("python"), s("rust")}},
        {"a project folder added", R"({"plenwick.projectRoots": ["src"]})",
         R"({"plenwick.projectRoots": ["src", "work"]})",
         [](const Preferences& p) {
             return p.changeProjectRoots([](QStringList roots) { return roots << s("Code"); });
         },
         true, Preferences::projectRootsKey, QJsonArray{s("Code"), s("src"), s("work")}},
        {"a project folder removed", R"({"plenwick.projectRoots": ["src", "work"]})",
         R"({"plenwick.projectRoots": ["Code", "src", "work"]})",
         [](const Preferences& p) {
             return p.changeProjectRoots([](QStringList roots) {
                 roots.removeAll(s("src"));
                 return roots;
             });
         },
         true, Preferences::projectRootsKey, QJsonArray{s("Code"), s("work")}},
        {"the protected paths left damaged", R"({"plenwick.protectedPaths": ["/a"]})",
         R"({"plenwick.protectedPaths": ["/a", 1]})", [&](const Preferences& p) { return p.addProtectedPath(b); },
         false, Preferences::protectedPathsKey, QJsonArray{s("/a"), 1}},
        {"the switched-off modules left damaged", R"({"plenwick.disabledModules": []})",
         R"({"plenwick.disabledModules": ["Python"]})",
         [](const Preferences& p) { return p.setModuleDisabled(ModuleID::go, true); }, false,
         Preferences::disabledModulesKey, QJsonArray{s("Python")}},
        {"clean-ups resumed", R"({"plenwick.protectedPaths": ["/a", 1]})",
         R"({"plenwick.protectedPaths": ["/a", 1, "/c"]})", [](const Preferences& p) { return p.resumeCleanups(); },
         true, Preferences::protectedPathsKey, QJsonArray{s("/a"), s("/c")}},
    };
    const struct {
        const char* name;
        bool keepsTheLock; // writes as the program does, under the lock; else renames a file over
    } writers[] = {{"another copy of the program", true}, {"an editor", false}};
    for (const auto& writer : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.name);
            const QString file = home.write(s(".config/Plenwick/preferences.json"), c.before);
            const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
            const LockedFile locked(file);
            std::optional<LockedFile::Lock> held;
            held.emplace(locked.lock(std::chrono::milliseconds(5000)));
            ASSERT_TRUE(held->ok());

            std::promise<void> waiting;
            std::future<void> waits = waiting.get_future();
            std::atomic<bool> told{false};
            bool stored = !c.stored;
            std::thread changer([&] {
                const LockedFile::TellWhenWaiting tell(std::chrono::milliseconds(0), [&] {
                    if (!told.exchange(true))
                        waiting.set_value();
                });
                stored = c.change(preferences);
            });
            const bool waited = waits.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
            if (writer.keepsTheLock) {
                EXPECT_TRUE(locked.replace(c.other));
            } else {
                const QString saved = home.write(s(".config/Plenwick/preferences.json~"), c.other);
                EXPECT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(file).constData()), 0);
            }
            held.reset();
            changer.join();
            ASSERT_TRUE(waited);

            EXPECT_EQ(stored, c.stored);
            EXPECT_EQ(preferences.defaults->object(c.key), std::optional<QJsonValue>(c.after));
            if (!c.stored)
                EXPECT_EQ(testkit::readBytes(file), c.other);
        }
    }
}

// The settings are read once per reading, whatever is asked of it, and the file is judged by its
// size before it is read: a sparse file of 2 GB is refused at once, in little memory, and never
// written over.
TEST(PreferencesFile, AFileFarLargerThanAnySettingsIsRefusedByItsSize)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TempHome home;
    const QString file = home.write(s(".config/Plenwick/preferences.json"), "{}");
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), off_t(2) << 30), 0);
    const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    const Preferences::Soundness soundness = preferences.soundness();
    EXPECT_EQ(
        soundness.problem,
        s("Plenwick's settings file %1 is too large to be its settings (2.1 GB), so it removes nothing and changes "
          "no setting until the file is moved away.")
            .arg(file));
    EXPECT_FALSE(soundness.canResume());
    expectEveryDefault(preferences);
    EXPECT_FALSE(preferences.defaults->setBoolean(Preferences::autoCleanKey, true));
    EXPECT_FALSE(preferences.resumeCleanups());
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024); // kilobytes
    EXPECT_EQ(QFileInfo(file).size(), qint64(2) << 30);
}

// A settings file of another account in the user's folder is not the user's: none of its
// switches is read (it switched the schedule and the automatic clean on), removals stop with a
// sentence naming the file, and no write of the program's, its own notes included, changes it.
TEST(PreferencesFile, ASettingsFileOfAnotherAccountIsNotReadAsTheUsersAndIsLeftAsItIs)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TempHome home;
    const QByteArray theirs = "{\"plenwick.autoClean\": true, \"plenwick.scheduledScans\": true, "
                              "\"plenwick.cadence\": \"daily\", \"plenwick.onboarded\": true, "
                              "\"plenwick.protectedPaths\": [\"/srv/theirs\"], \"plenwick.language\": \"de\"}";
    const QString file = home.write(s(".config/Plenwick/preferences.json"), theirs);
    const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
    ASSERT_TRUE(preferences.autoCleanEnabled()) << "root's file is the user's";
    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), testkit::kNobody, testkit::kNobody), 0);

    const Preferences::Soundness soundness = preferences.soundness();
    EXPECT_EQ(soundness.problem,
              s("Plenwick's settings file %1 belongs to another account, so Plenwick does not read it as yours: it "
                "removes nothing and changes no setting until the file is yours or moved away.")
                  .arg(file));
    EXPECT_FALSE(soundness.canResume());
    EXPECT_THROW(preferences.removalGuard(home.path()), PreferencesError);
    expectEveryDefault(preferences);

    EXPECT_FALSE(preferences.setAutoCleanEnabled(false));
    EXPECT_FALSE(preferences.setScheduledScansEnabled(false));
    EXPECT_FALSE(preferences.addProtectedPath(home.abs(s("Work"))));
    EXPECT_FALSE(preferences.setModuleDisabled(ModuleID::go, true));
    EXPECT_FALSE(preferences.setLastScheduledRun(QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(preferences.defaults->setData(s("plenwick.storageSamples"), "sample"));
    EXPECT_FALSE(preferences.resumeCleanups());
    EXPECT_EQ(testkit::readBytes(file), theirs);
    EXPECT_EQ(QFileInfo(file).ownerId(), testkit::kNobody);
    EXPECT_EQ(QDir(home.abs(s(".config/Plenwick"))).entryList(QDir::Files), QStringList{s("preferences.json")});
}

// Another account's settings file that the user may not even open (mode 0600) is still told as
// another account's, judged by the name the open refused; root's file of that mode is one the
// user cannot read, as it says.
TEST(PreferencesFile, ASettingsFileOfAnotherAccountThatTheUserCannotOpenIsToldAsTheirs)
{
    testkit::TempHome home;
    testkit::openUpFolders(home.path());
    const struct {
        const char* folder;
        unsigned owner;
        const char* said;
    } cases[] = {
        {"theirs", testkit::kNobody - 1,
         "Plenwick's settings file %1 belongs to another account, so Plenwick does not read it as yours: it removes "
         "nothing and changes no setting until the file is yours or moved away."},
        {"roots", 0, "Plenwick cannot read its settings file %1, so it removes nothing until it can."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString file = home.write(QString::fromUtf8(c.folder) + s("/preferences.json"), "{}");
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.owner, c.owner), 0);
        const testkit::ProgramOutput read =
            testkit::runDriverUnprivileged({s("settings"), file}, {s("LANGUAGE=en"), s("LC_ALL=C.UTF-8")});
        EXPECT_EQ(QString::fromUtf8(read.out.trimmed()), QString::fromUtf8(c.said).arg(file)) << read.err.toStdString();
        EXPECT_EQ(testkit::readBytes(file), "{}");
    }
}

TEST(PreferencesFile, ASecondStoreOverTheSameFileReadsEveryTypeTheFirstWrote)
{
    testkit::TempHome config;
    const QString file = config.abs(QStringLiteral("Plenwick/preferences.json"));
    Preferences writer(std::make_shared<FileDefaultsStore>(file), config.path());
    writer.setProjectRoots({"work"}); // a one-element list stays a list
    writer.setProtectedPaths({});     // an empty list stays a list
    writer.setLowDiskAlertsEnabled(true);
    writer.setLowDiskThreshold(50'000'000'000ULL);
    writer.setCadence(SchedulerCadence::daily);
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
    writer.setLastScheduledRun(when);
    writer.setDisabledModules({ModuleID::go});

    Preferences reader(std::make_shared<FileDefaultsStore>(file), config.path());
    EXPECT_EQ(reader.projectRoots(), QStringList({"work"}));
    EXPECT_TRUE(reader.protectedPaths().isEmpty());
    EXPECT_TRUE(reader.defaults->object(Preferences::protectedPathsKey).has_value());
    EXPECT_TRUE(reader.lowDiskAlertsEnabled());
    EXPECT_EQ(reader.lowDiskThreshold(), 50'000'000'000ULL);
    EXPECT_EQ(reader.cadence(), SchedulerCadence::daily);
    EXPECT_EQ(reader.lastScheduledRun(), when);
    EXPECT_EQ(reader.disabledModules(), QSet<ModuleID>({ModuleID::go}));
    EXPECT_FALSE(reader.autoCleanEnabled());

    // And a change through the second is seen by the first at once: nothing is cached.
    reader.setAutoCleanEnabled(true);
    EXPECT_TRUE(writer.autoCleanEnabled());
    // The settings folder the store made is the user's alone.
    EXPECT_EQ(QFileInfo(config.abs(QStringLiteral("Plenwick"))).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              0);
}

// "Resume clean-ups" reads the file, then writes the lists back under the file's lock. A file
// another writer damages in between (it no longer reads at all) is kept as it is, as a damaged
// file is without the race: nothing is written over it, and nothing is kept aside for it.
TEST(PreferencesResume, AFileDamagedBetweenItsReadingAndTheLockIsKeptAsItIs)
{
    testkit::TempHome home;
    const QString file =
        home.write(s(".config/Plenwick/preferences.json"), "{\"plenwick.protectedPaths\": [\"/kept\", 1]}");
    const Preferences preferences(std::make_shared<FileDefaultsStore>(file), home.path());
    ASSERT_TRUE(preferences.soundness().canResume());
    const QString lock = LockedFile(file).lockPath();
    auto held = std::make_unique<testkit::ForeignLock>(lock);
    ASSERT_TRUE(held->ok());
    const testkit::ShortLockWait wait(std::chrono::seconds(10));
    std::future<bool> resumed = std::async(std::launch::async, [&] { return preferences.resumeCleanups(); });
    // It has read the file, and waits for the lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (testkit::openings(lock) < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(testkit::openings(lock), 1);
    const QByteArray damaged("{\"plenwick.protectedPaths\": [\"/kept\"");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(damaged), damaged.size());
    }
    held.reset();
    EXPECT_FALSE(resumed.get());
    EXPECT_EQ(testkit::readBytes(file), damaged);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{s(".preferences.json.lock"), s("preferences.json")}));
}

} // namespace
} // namespace plenwick

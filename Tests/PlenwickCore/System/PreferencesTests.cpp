/*
 * Tests Preferences, which reads and writes settings through a shared DefaultsStore and builds the
 * SafetyGuard that clean-ups use. Most tests use the PreferencesTest fixture, with an in-memory
 * store, a temporary home and the language override cleared. The file tests put a
 * FileDefaultsStore over a settings file in a temporary folder. Reads fall back to defaults on
 * absent or wrongly typed values, and writes sort lists and drop duplicates. soundness reports
 * whether the protected list can be read; when it cannot, safetyGuard throws PreferencesError
 * carrying the same sentence. That lasts until the file is repaired or, for a kept-aside file,
 * until resumeAfterKeptAside is called.
 */
#include "System/Preferences.h"

#include "Support/CoreStrings.h"
#include "Support/LanguageOverride.h"
#include "Support/TestKit.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimeZone>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

namespace plenwick {
namespace {

class PreferencesTest : public ::testing::Test {
protected:
    testkit::LanguageOverride language{std::nullopt}; // the setter under test changes it
    std::shared_ptr<InMemoryDefaultsStore> store = std::make_shared<InMemoryDefaultsStore>();
    testkit::TempHome home;
    // Declared after store and home, so both exist when preferences is built from them.
    Preferences preferences{store, home.path()};
};

// Compared as an ordered list, so the default order matters as much as the names.
const QStringList kDefaultRoots{"Projects", "Developer", "Code", "code", "src", "dev", "work", "repos",
                                "Documents/GitHub", "Sites"};

// Checks one getter per setting. Both thresholds default to 20'000'000'000 bytes.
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
    // Reading defaults must not persist them, so these keys stay absent in the store.
    const QString keys[] = {Preferences::disabledModulesKey, Preferences::projectRootsKey, Preferences::cadenceKey,
                            Preferences::lowDiskThresholdKey, Preferences::languageKey};
    for (const QString& key : keys)
        EXPECT_FALSE(store->object(key).has_value()) << key.toStdString();
}

TEST_F(PreferencesTest, AValueOfTheWrongTypeReadsAsTheDefault)
{
    // One wrongly typed value per key. A project roots list holding one number reads entirely as
    // the default, and a negative threshold reads as the default rather than as a wrapped amount.
    const std::pair<QString, QJsonValue> wrong[] = {
        {Preferences::disabledModulesKey, QJsonValue(QStringLiteral("xcode"))},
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
}

TEST_F(PreferencesTest, ListsAreWrittenSortedWithoutDuplicates)
{
    preferences.setProjectRoots({"src", "Code", "src"});
    // src given twice is stored once, and the list is sorted, so Code comes before src.
    EXPECT_EQ(store->textList(Preferences::projectRootsKey), QStringList({"Code", "src"}));
    preferences.setProjectRoots({});
    EXPECT_EQ(store->textList(Preferences::projectRootsKey), QStringList());
    // An empty stored list stays empty, unlike an absent key, which gives the defaults.
    EXPECT_EQ(preferences.projectRoots(), QStringList()); // stored empty, not absent

    store->setTextList(Preferences::disabledModulesKey, {"rust", "nonsense", "ai"});
    // Unknown raw names such as nonsense are dropped on read rather than turning the whole list
    // into the default.
    EXPECT_EQ(preferences.disabledModules(), QSet<ModuleID>({ModuleID::rust, ModuleID::ai}));
    preferences.setDisabledModules({ModuleID::rust, ModuleID::docker, ModuleID::ai});
    // Written sorted by raw name: ai, docker, rust.
    EXPECT_EQ(store->textList(Preferences::disabledModulesKey), QStringList({"ai", "docker", "rust"}));
}

TEST_F(PreferencesTest, CadenceReadsOnlyItsThreeRawValues)
{
    // Raw values match exactly, so a capitalised Daily reads as the weekly default.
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

    // Includes milliseconds, so the stored form must keep sub-second precision to compare equal.
    const QDateTime when(QDate(2026, 12, 1), QTime(6, 30, 15, 250), QTimeZone::utc());
    preferences.setLastScheduledRun(when);
    EXPECT_EQ(preferences.lastScheduledRun(), when);
    // Setting none removes the key rather than storing a null.
    preferences.setLastScheduledRun(std::nullopt);
    EXPECT_FALSE(store->object(Preferences::lastScheduledRunKey).has_value());
    EXPECT_EQ(preferences.lastScheduledRun(), std::nullopt);
}

TEST_F(PreferencesTest, ProtectedPathsAreStandardisedOnAddAndRemovedExactly)
{
    // ~ expands to the home, ./ and // collapse and the trailing slash goes, leaving
    // <home>/Projects/keep.
    preferences.addProtectedPath(QStringLiteral("~/./Projects//keep/"));
    const QString stored = home.path() + QStringLiteral("/Projects/keep");
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({stored}));
    preferences.addProtectedPath(QStringLiteral("/srv/a/../b"));
    // /srv/a/../b resolves to /srv/b, and the stored list is written sorted.
    EXPECT_EQ(store->textList(Preferences::protectedPathsKey), QStringList({"/srv/b", stored}));

    // Removal compares the text exactly, without standardising it, so the ~ form matches nothing
    // and both entries stay.
    preferences.removeProtectedPath(QStringLiteral("~/Projects/keep"));
    EXPECT_EQ(preferences.protectedPaths().size(), 2);
    preferences.removeProtectedPath(stored);
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({"/srv/b"}));
}

TEST_F(PreferencesTest, TheLanguageSetterStoresBothKeysAndSetsTheTextOverride)
{
    // pt-PT is offered, so it is stored under languageKey, stored as the single item under
    // appleLanguagesKey, and set as the CoreStrings override.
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

    // With a language stored, none clears both keys and the override.
    preferences.setPreferredLanguage(QStringLiteral("de"));
    preferences.setPreferredLanguage(std::nullopt);
    EXPECT_FALSE(store->object(Preferences::languageKey).has_value());
    EXPECT_FALSE(store->object(Preferences::appleLanguagesKey).has_value());
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
}

TEST_F(PreferencesTest, AnUnsupportedStoredLanguageReadsAsNone)
{
    // Codes match case-sensitively, so PT-pt is not offered. applyLanguage then clears an override
    // that was set elsewhere.
    store->setText(Preferences::languageKey, QStringLiteral("PT-pt"));
    EXPECT_EQ(preferences.preferredLanguage(), std::nullopt);
    CoreStrings::setOverrideLanguage(QStringLiteral("es"));
    preferences.applyLanguage();
    EXPECT_EQ(CoreStrings::overrideLanguage(), std::nullopt);
}

TEST_F(PreferencesTest, BuildsTheCleanUpGuardFromTheStoredProtectedPaths)
{
    store->setTextList(Preferences::protectedPathsKey, {"~/keep", home.abs("Projects/precious")});
    const SafetyGuard guard = preferences.safetyGuard({home.abs("Projects/app/node_modules")}, {home.abs("Library/Old")});
    EXPECT_EQ(guard.home, home.path());
    // The guard takes the stored entries without standardising them, so ~/keep stays as written.
    EXPECT_EQ(guard.protectedPaths, QSet<QString>({"~/keep", home.abs("Projects/precious")})); // exactly as stored
    EXPECT_EQ(guard.projectArtifacts, QSet<QString>({home.abs("Projects/app/node_modules")}));
    EXPECT_EQ(guard.appLeftovers, QSet<QString>({home.abs("Library/Old")}));
    // Empty artifact and leftover sets still carry the stored protected paths.
    EXPECT_TRUE(preferences.safetyGuard({}, {}).protectedPaths.contains(home.abs("Projects/precious")));
}

// One entry of another kind in the list must not make the whole list read as nothing: every
// path in it still protects, the rest is reported, and changing the list keeps both.
TEST_F(PreferencesTest, EveryTextOfTheProtectedListIsUsedAndWhatIsNotTextIsReportedAndKept)
{
    const QString npm = home.abs(".npm");
    const QString pip = home.abs(".cache/pip");
    // Two texts, a number and an object in one array.
    store->setObject(Preferences::protectedPathsKey,
                     QJsonArray{npm, pip, 1, QJsonObject{{QStringLiteral("path"), QStringLiteral("~/keep")}}});

    const Preferences::Soundness soundness = preferences.soundness();
    EXPECT_TRUE(soundness.isSound());
    EXPECT_EQ(soundness.protectedPaths, QSet<QString>({npm, pip}));
    // Entries that are not text are reported as compact JSON text, in their stored order.
    EXPECT_EQ(soundness.ignoredEntries, QStringList({"1", "{\"path\":\"~/keep\"}"}));
    EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({npm, pip}));
    EXPECT_EQ(preferences.safetyGuard({}, {}).protectedPaths, QSet<QString>({npm, pip}));

    preferences.addProtectedPath(home.abs("Work"));
    preferences.removeProtectedPath(pip);
    // Texts are written back sorted, .npm before Work, with pip gone and the number and object
    // kept after them.
    EXPECT_EQ(store->object(Preferences::protectedPathsKey),
              QJsonValue(QJsonArray{npm, home.abs("Work"), 1, QJsonObject{{QStringLiteral("path"), QStringLiteral("~/keep")}}}));
}

// One way the protected list can fail: the value stored in its place, an optional kept-aside file
// name, and the sentence expected.
struct UntrustedCase {
    const char* name;
    QJsonValue protectedPaths; // undefined: absent
    std::optional<const char*> keptAsideAs;
    const char* problem;       // with "%1" for the file
};

// Settings that cannot say what is protected stop every guard built from them, with a sentence
// naming the file; a value that is no list is never written over by a change of the list.
TEST(PreferencesSoundness, SettingsThatCannotSayWhatIsProtectedStopTheGuardAndSayWhy)
{
    // Fixed to English because the sentences are compared word for word.
    testkit::LanguageOverride english{QStringLiteral("en")};
    const UntrustedCase cases[] = {
        {"a text in place of the list", QJsonValue(QStringLiteral("~/.npm")), std::nullopt,
         "The protected paths in %1 are not a list, so Plenwick removes nothing until the file is repaired."},
        {"an object in place of the list", QJsonObject{{QStringLiteral("a"), QStringLiteral("~/.npm")}}, std::nullopt,
         "The protected paths in %1 are not a list, so Plenwick removes nothing until the file is repaired."},
        {"a damaged file kept aside", QJsonArray{}, "/cfg/preferences.json.damaged-20260101T000000Z",
         "Plenwick's settings file %1 was damaged and has been kept as /cfg/preferences.json.damaged-20260101T000000Z. "
         "Protected paths may be missing: Plenwick removes nothing until you have checked them and resumed clean-ups."},
    };
    for (const UntrustedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no settings file carries over.
        testkit::TempHome config;
        const QString file = config.abs(QStringLiteral("Plenwick/preferences.json"));
        const Preferences preferences(std::make_shared<FileDefaultsStore>(file), config.path());
        preferences.defaults->setObject(Preferences::protectedPathsKey, c.protectedPaths);
        // A recorded kept-aside name marks the settings as damaged even though the list itself is
        // a valid empty array.
        if (c.keptAsideAs)
            preferences.defaults->setText(DefaultsStore::keptAsideKey, QString::fromUtf8(*c.keptAsideAs));

        const Preferences::Soundness soundness = preferences.soundness();
        const QString problem = QString::fromUtf8(c.problem).arg(file);
        EXPECT_EQ(soundness.problem, problem);
        // Catches only PreferencesError, so any other exception fails the test.
        try {
            preferences.safetyGuard({}, {});
            ADD_FAILURE() << "a guard was built";
        } catch (const PreferencesError& error) {
            EXPECT_EQ(error.sentence(), problem);
        }
        preferences.addProtectedPath(config.abs(QStringLiteral("Work")));
        // A text or object in the list's place is left as it was by addProtectedPath. Only the
        // kept-aside case holds a real array.
        if (!c.protectedPaths.isArray()) {
            EXPECT_EQ(preferences.defaults->object(Preferences::protectedPathsKey), c.protectedPaths);
        } else {
            // Kept aside: the user may add what is missing, and then resumes.
            EXPECT_EQ(preferences.protectedPaths(), QSet<QString>({config.abs(QStringLiteral("Work"))}));
            EXPECT_FALSE(preferences.soundness().isSound());
            // Only this call clears the kept-aside state. Adding a path does not.
            preferences.resumeAfterKeptAside();
            EXPECT_TRUE(preferences.soundness().isSound());
            EXPECT_EQ(preferences.safetyGuard({}, {}).protectedPaths, QSet<QString>({config.abs(QStringLiteral("Work"))}));
        }
    }
}

TEST(PreferencesSoundness, AFileThatCannotBeReadOrParsedStopsTheGuardUntilTheUserHasSeenIt)
{
    testkit::LanguageOverride english{QStringLiteral("en")};
    testkit::TempHome config;
    const QString file = config.abs(QStringLiteral("Plenwick/preferences.json"));
    const Preferences preferences(std::make_shared<FileDefaultsStore>(file), config.path());
    // With no file at all the settings count as sound.
    EXPECT_TRUE(preferences.soundness().isSound()); // no file yet: nothing was ever protected

    // Cannot be read: a folder in the file's place.
    config.dir(QStringLiteral("Plenwick/preferences.json"));
    EXPECT_EQ(preferences.soundness().problem,
              QStringLiteral("Plenwick cannot read its settings file %1, so it removes nothing until it can.").arg(file));
    EXPECT_THROW(preferences.safetyGuard({}, {}), PreferencesError);
    ASSERT_TRUE(QDir(file).removeRecursively());

    // Cannot be parsed: whatever list it held is unknown.
    config.write(QStringLiteral("Plenwick/preferences.json"), "{\"plenwick.protectedPaths\": [\"/home/al/.npm\"");
    EXPECT_EQ(preferences.soundness().problem,
              QStringLiteral("Plenwick's settings file %1 is damaged, so it removes nothing. The next change of a "
                             "setting keeps it aside and starts a new one.")
                  .arg(file));
    EXPECT_THROW(preferences.safetyGuard({}, {}), PreferencesError);

    // The next write of any setting keeps it aside, and the settings still stop every removal
    // until the user has looked.
    preferences.setLastScheduledRun(QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc()));
    const Preferences::Soundness soundness = preferences.soundness();
    ASSERT_TRUE(soundness.keptAsideAs);
    // The kept-aside copy holds the broken bytes unchanged.
    EXPECT_EQ(testkit::readBytes(*soundness.keptAsideAs), QByteArray("{\"plenwick.protectedPaths\": [\"/home/al/.npm\""));
    EXPECT_FALSE(soundness.isSound());
    EXPECT_THROW(preferences.safetyGuard({}, {}), PreferencesError);
    preferences.resumeAfterKeptAside();
    EXPECT_TRUE(preferences.soundness().isSound());
}

TEST(PreferencesFile, ASecondStoreOverTheSameFileReadsEveryTypeTheFirstWrote)
{
    testkit::TempHome config;
    const QString file = config.abs(QStringLiteral("Plenwick/preferences.json"));
    Preferences writer(std::make_shared<FileDefaultsStore>(file), config.path());
    writer.setProjectRoots({"work"});              // a one-element list stays a list
    writer.setProtectedPaths({});                  // an empty list stays a list
    writer.setLowDiskAlertsEnabled(true);
    writer.setLowDiskThreshold(50'000'000'000ULL);
    writer.setCadence(SchedulerCadence::daily);
    const QDateTime when(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
    writer.setLastScheduledRun(when);
    writer.setDisabledModules({ModuleID::go});

    // A second store over the same file reads the first one's writes: a list, a flag, a number, a
    // text, a date and a set.
    Preferences reader(std::make_shared<FileDefaultsStore>(file), config.path());
    EXPECT_EQ(reader.projectRoots(), QStringList({"work"}));
    EXPECT_TRUE(reader.protectedPaths().isEmpty());
    // The empty list exists in the file rather than being absent.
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
    EXPECT_EQ(QFileInfo(config.abs(QStringLiteral("Plenwick"))).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

} // namespace
} // namespace plenwick

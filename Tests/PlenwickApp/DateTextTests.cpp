// Every date form of the screens in English and German, at a fixed moment in a fixed time zone.
#include "DateText.h"

#include "InterfaceStrings.h"
#include "Support/CoreStrings.h"
#include "Support/LanguageOverride.h"
#include "Support/NumberLocaleOverride.h"
#include "Support/Plural.h"
#include "Support/ScopedOverride.h"
#include "Support/TestKit.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using InterfaceLanguage =
    testkit::ScopedOverride<std::optional<QString>, InterfaceStrings::language, InterfaceStrings::setLanguage>;

// Fixture for every test here: SetUp points the core string lookup at the interface catalogue
// folder, so the German phrases have catalogues to come from. TearDown passes an empty path back
// after each test.
class DateTexts : public ::testing::Test {
protected:
    void SetUp() override { CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder()); }
    void TearDown() override { CoreStrings::setApplicationCatalogues(QString()); }

    // The zone scope lives as long as the fixture, so each test reads times in UTC unless it opens
    // a further scope of its own.
    testkit::TimeZoneScope zone{"UTC"};
    // Sunday 13 September 2026, 14:05:00 UTC.
    const QDateTime now{QDate(2026, 9, 13), QTime(14, 5), QTimeZone::utc()};
};

using CountedLanguage =
    testkit::ScopedOverride<std::optional<QString>, Plural::overrideLanguage, Plural::setOverrideLanguage>;

// Pairs an interface language code with the locale whose number forms go with it; both are plain
// Latin-1 text.
struct Language {
    const char* code;
    const char* locale;
};

// Each case puts the moment that many seconds before now, Sunday 14:05 UTC. A negative count lies
// in the future, and the table still expects "just now" for it.
TEST_F(DateTexts, RelativePhrasesCountMinutesHoursThenCalendarDays)
{
    // For example, 25 * 3600 lands on Saturday 13:05, one calendar day back, and must read
    // "yesterday".
    struct Case {
        qint64 secondsAgo;
        const char* english;
        const char* german;
    };
    const Case cases[] = {
        {-30, "just now", "gerade eben"},
        {0, "just now", "gerade eben"},
        {59, "just now", "gerade eben"},
        {60, "1 minute ago", "vor 1 Minute"},
        {59 * 60 + 59, "59 minutes ago", "vor 59 Minuten"},
        {3600, "1 hour ago", "vor 1 Stunde"},
        {14 * 3600, "14 hours ago", "vor 14 Stunden"},
        {14 * 3600 + 600, "14 hours ago", "vor 14 Stunden"}, // 23:55 the day before: not a whole day yet
        {25 * 3600, "yesterday", "gestern"},
        {3 * 86400, "3 days ago", "vor 3 Tagen"},
        {45 * 86400, "last month", "letzten Monat"},
        {400 * 86400, "over a year ago", "vor über einem Jahr"},
    };
    // Each language gets all four overrides: interface strings, translation engine, plural rules
    // and number locale. They are destroyed at the end of each pass, so nothing set for English is
    // still in place while German runs.
    for (const Language language : {Language{"en", "en_US"}, Language{"de", "de_DE"}}) {
        const QString code = QString::fromLatin1(language.code);
        InterfaceLanguage interface(code);
        testkit::LanguageOverride engine(code);
        CountedLanguage counted(code);
        testkit::NumberLocaleOverride numbers(QLocale(QString::fromLatin1(language.locale)));
        for (const Case& c : cases) {
            // The trace gives the language and the seconds, so a failure among the 24 checks (12
            // cases, 2 languages) is identified.
            SCOPED_TRACE(std::string(language.code) + " " + std::to_string(c.secondsAgo));
            // The expectation is picked by code, English for "en" and German otherwise. fromUtf8
            // keeps the "ü" of "über".
            EXPECT_EQ(DateText::relative(now.addSecs(-c.secondsAgo), now),
                      QString::fromUtf8(code == QStringLiteral("en") ? c.english : c.german));
        }
    }
}

TEST_F(DateTexts, DatesAndTimesInTheLocalesStyles)
{
    // The moment carries 40 seconds, so every short-time form below shows that seconds are
    // dropped: 1:46 PM, not 1:46:40 PM.
    const QDateTime moment(QDate(2026, 9, 3), QTime(13, 46, 40), QTimeZone::utc());
    {
        // Only the locale given here differs between the blocks; the fixture's UTC zone still
        // holds.
        testkit::NumberLocaleOverride numbers(QLocale(QStringLiteral("en_US")));
        EXPECT_EQ(DateText::abbreviatedDate(moment), QStringLiteral("Sep 3, 2026"));
        EXPECT_EQ(DateText::longDate(moment), QStringLiteral("September 3, 2026"));
        EXPECT_EQ(DateText::shortTime(moment), QStringLiteral("1:46 PM"));
        EXPECT_EQ(DateText::numericDateShortTime(moment), QStringLiteral("9/3/26 1:46 PM"));
        EXPECT_EQ(DateText::abbreviatedDateShortTime(moment), QStringLiteral("Sep 3, 2026 1:46 PM"));
        EXPECT_EQ(DateText::longDateShortTime(moment), QStringLiteral("September 3, 2026 1:46 PM"));
        EXPECT_EQ(DateText::monthYear(moment), QStringLiteral("September 2026"));
    }
    {
        testkit::NumberLocaleOverride numbers(QLocale(QStringLiteral("de_DE")));
        EXPECT_EQ(DateText::abbreviatedDate(moment), QStringLiteral("3. Sept. 2026"));
        EXPECT_EQ(DateText::longDate(moment), QStringLiteral("3. September 2026"));
        EXPECT_EQ(DateText::shortTime(moment), QStringLiteral("13:46"));
        EXPECT_EQ(DateText::numericDateShortTime(moment), QStringLiteral("03.09.26 13:46"));
        EXPECT_EQ(DateText::monthYear(moment), QStringLiteral("September 2026"));
    }
    {
        // Seconds never show, whatever the locale keeps in its short format; local time is shown.
        testkit::NumberLocaleOverride numbers(QLocale::c());
        // In September Berlin is on summer time, two hours ahead of UTC, which turns 13:46 into
        // 15:46. The C locale gives the 24-hour form.
        testkit::TimeZoneScope berlin("Europe/Berlin");
        EXPECT_EQ(DateText::shortTime(moment), QStringLiteral("15:46"));
    }
}

TEST_F(DateTexts, TheMonthAndYearInEachLanguagesOwnForm)
{
    // The locale's own form of a month and its year, with the words it puts between them.
    const QDateTime moment(QDate(2026, 12, 3), QTime(13, 46, 40), QTimeZone::utc());
    struct Case {
        const char* locale;
        const char* shown;
    };
    // es_ES and pt_PT put "de" between month and year, and ja_JP puts the year first with its own
    // markers.
    const Case cases[] = {
        {"en_US", "December 2026"}, {"en_GB", "December 2026"},     {"de_DE", "Dezember 2026"},
        {"fr_FR", "décembre 2026"}, {"es_ES", "diciembre de 2026"}, {"pt_PT", "dezembro de 2026"},
        {"ja_JP", "2026年12月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // A fresh override per case, destroyed at the end of the pass, so one locale never carries
        // into the next case.
        testkit::NumberLocaleOverride numbers(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(DateText::monthYear(moment), QString::fromUtf8(c.shown));
    }
}

} // namespace
} // namespace plenwick

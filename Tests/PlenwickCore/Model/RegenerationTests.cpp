/*
 * Checks Regeneration, which is one of three cases (command, action, automatic) carrying a text.
 * Command lines come back verbatim in every language, while action and automatic sentences are
 * looked up when read. The JSON form is a single case-name key over {"_0": text}, written in
 * English whatever the language.
 */
#include "Model/Regeneration.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

using testkit::parseJson;

// The line holds shell operators, quotes and printf-style placeholders; text() must return it
// unchanged for an absent language, for German and for x-test.
TEST(Regeneration, CommandTextIsTheCommandLineInEveryLanguage)
{
    const QString line = QStringLiteral("xcodebuild -resolvePackageDependencies && echo 'done' %@ %d");
    const Regeneration regeneration = Regeneration::command(line);
    for (const std::optional<QString>& language :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("de")),
          std::optional<QString>(QStringLiteral("x-test"))}) {
        testkit::LanguageOverride override(language);
        EXPECT_EQ(regeneration.text(), line);
    }
    EXPECT_TRUE(regeneration.isCommand());
}

// isCommand is false for the other two cases even though they carry text too.
TEST(Regeneration, OnlyTheCommandCaseIsACommand)
{
    EXPECT_FALSE(Regeneration::action(QStringLiteral("Reopen the project.")).isCommand());
    EXPECT_FALSE(Regeneration::automatic(QStringLiteral("Written again on next launch.")).isCommand());
}

TEST(Regeneration, SentencesAreLookedUpWhenRead)
{
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(Regeneration::action(QStringLiteral("Reopen the project.")).text(),
              QStringLiteral("Reopen the project."));
}

// Equality and hash depend on both the case and the exact text: the same text in another case, or
// one added trailing space, differs.
TEST(Regeneration, EqualityAndHashFollowCaseAndText)
{
    const QString text = QStringLiteral("npm install");
    EXPECT_EQ(Regeneration::command(text), Regeneration::command(text));
    EXPECT_EQ(qHash(Regeneration::command(text)), qHash(Regeneration::command(text)));
    EXPECT_NE(Regeneration::command(text), Regeneration::action(text));
    EXPECT_NE(Regeneration::command(text), Regeneration::command(text + u' '));
}

// Each row is checked in both directions, including an empty command text, which is written as an
// empty string rather than dropped.
TEST(Regeneration, StoredFormIsOneCaseKeyHoldingThePayloadUnderUnderscoreZero)
{
    struct Case {
        Regeneration regeneration;
        const char* stored;
    };
    const Case cases[] = {
        {Regeneration::command(QStringLiteral("pod install")), R"({"command":{"_0":"pod install"}})"},
        {Regeneration::action(QStringLiteral("Relaunch the editor.")), R"({"action":{"_0":"Relaunch the editor."}})"},
        {Regeneration::automatic(QStringLiteral("Rebuilt on the next build.")),
         R"({"automatic":{"_0":"Rebuilt on the next build."}})"},
        {Regeneration::command(QString()), R"({"command":{"_0":""}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(toJson(c.regeneration), parseJson(c.stored));
        EXPECT_EQ(fromJson<Regeneration>(parseJson(c.stored)), c.regeneration);
    }
}

// Unknown top-level keys and extra keys beside "_0" are ignored when reading.
TEST(Regeneration, ReadingPassesOverKeysThatAreNoCaseName)
{
    EXPECT_EQ(fromJson<Regeneration>(parseJson(R"({"note":1,"automatic":{"_0":"x","extra":true}})")),
              Regeneration::automatic(QStringLiteral("x")));
}

TEST(Regeneration, StoredFormKeepsEnglishWhateverTheLanguage)
{
    testkit::LanguageOverride language(QStringLiteral("fr"));
    EXPECT_EQ(toJson(Regeneration::action(QStringLiteral("Reopen the project."))),
              parseJson(R"({"action":{"_0":"Reopen the project."}})"));
}

} // namespace plenwick

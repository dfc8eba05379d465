/*
 * Checks Explanation, which keeps English texts in its stored fields and hands them out through
 * lookup accessors. Equality and the JSON form both use the stored English, so switching language
 * changes neither. The JSON object carries whatItIs, whatHappensNext and facts, and adds
 * whySuggested and regeneratedBy only when they are set.
 */
#include "Model/Explanation.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace plenwick {

using testkit::parseJson;

namespace {

// Reference instance with every optional part set, including an automatic regeneration and two
// facts; it is rebuilt on each call so tests can compare independent copies.
Explanation full()
{
    return Explanation(QStringLiteral("Build products of Xcode projects."),
                       QStringLiteral("Xcode rebuilds them on the next build."),
                       QStringLiteral("They grow with every project you open."),
                       Regeneration::automatic(QStringLiteral("Written again on the next build.")),
                       {Fact(QStringLiteral("Location"), QStringLiteral("~/Library/Developer/Xcode/DerivedData")),
                        Fact(QStringLiteral("Projects"), QStringLiteral("12"))});
}

} // namespace

// The two-argument constructor leaves whySuggested absent; under x-test the accessors still yield
// the English texts.
TEST(Explanation, StoresTheEnglishTextsAndReadsThemThroughTheLookup)
{
    const Explanation explanation = full();
    EXPECT_EQ(explanation.storedWhatItIs, QStringLiteral("Build products of Xcode projects."));
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(explanation.whatItIs(), QStringLiteral("Build products of Xcode projects."));
    EXPECT_EQ(explanation.whatHappensNext(), QStringLiteral("Xcode rebuilds them on the next build."));
    EXPECT_EQ(explanation.whySuggested(), QStringLiteral("They grow with every project you open."));
    EXPECT_EQ(Explanation(QStringLiteral("a"), QStringLiteral("b")).whySuggested(), std::nullopt);
}

// facts is a public list and equality includes it, so replacing it after construction makes the
// value differ.
TEST(Explanation, FactsCanBeReplacedAfterConstruction)
{
    Explanation explanation(QStringLiteral("a"), QStringLiteral("b"));
    explanation.facts = {Fact(QStringLiteral("Size"), QStringLiteral("1.0 GB"))};
    EXPECT_EQ(explanation.facts.size(), 1);
    EXPECT_NE(explanation, Explanation(QStringLiteral("a"), QStringLiteral("b")));
}

// A value built while Japanese is active still equals the English one, because equality looks only
// at stored texts; dropping the stored reason alone breaks it.
TEST(Explanation, EqualityComparesTheStoredTextsWhateverTheLanguage)
{
    const Explanation english = full();
    testkit::LanguageOverride language(QStringLiteral("ja"));
    EXPECT_EQ(full(), english);
    Explanation other = full();
    other.storedWhySuggested.reset();
    EXPECT_NE(other, english);
}

// Absent optionals are left out rather than written as null, while facts is written even when
// empty; QJsonObject::keys returns keys sorted, hence the expected order.
TEST(Explanation, MinimalStoredFormHoldsExactlyTheRequiredKeys)
{
    const QJsonValue stored = toJson(Explanation(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(stored.toObject().keys(),
              (QStringList{QStringLiteral("facts"), QStringLiteral("whatHappensNext"), QStringLiteral("whatItIs")}));
    EXPECT_EQ(stored, parseJson(R"({"whatItIs":"a","whatHappensNext":"b","facts":[]})"));
}

// regeneratedBy nests the case name over an object whose single "_0" key holds the text; facts
// keep their order as label/value objects.
TEST(Explanation, FullStoredFormRoundTrips)
{
    const QJsonValue stored = toJson(full());
    EXPECT_EQ(stored, parseJson(R"({
        "whatItIs": "Build products of Xcode projects.",
        "whatHappensNext": "Xcode rebuilds them on the next build.",
        "whySuggested": "They grow with every project you open.",
        "regeneratedBy": {"automatic": {"_0": "Written again on the next build."}},
        "facts": [{"label": "Location", "value": "~/Library/Developer/Xcode/DerivedData"},
                  {"label": "Projects", "value": "12"}]})"));
    EXPECT_EQ(fromJson<Explanation>(stored), full());
}

// Reading accepts explicit nulls for the optional keys as well as leaving them out.
TEST(Explanation, NullOptionalFieldsReadAsAbsent)
{
    const Explanation read = fromJson<Explanation>(
        parseJson(R"({"whatItIs":"a","whatHappensNext":"b","whySuggested":null,"regeneratedBy":null,"facts":[]})"));
    EXPECT_EQ(read, Explanation(QStringLiteral("a"), QStringLiteral("b")));
}

// Writing while German is active gives the same JSON, and reading it back gives an equal value.
TEST(Explanation, StoredFormKeepsEnglishWhateverTheLanguage)
{
    const QJsonValue english = toJson(full());
    testkit::LanguageOverride language(QStringLiteral("de"));
    EXPECT_EQ(toJson(full()), english);
    EXPECT_EQ(fromJson<Explanation>(english), full());
}

} // namespace plenwick

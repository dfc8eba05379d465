/*
 * Checks Fact: the constructor takes label then value, the stored fields keep them as given, the
 * accessors read them through the language lookup, and the JSON form holds them under "label" and
 * "value".
 */
#include "Model/Fact.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

using testkit::parseJson;

TEST(Fact, StoresLabelThenValueAndReadsThemThroughTheLookup)
{
    const Fact fact(QStringLiteral("Location"), QStringLiteral("~/Library/Caches/pip"));
    EXPECT_EQ(fact.storedLabel, QStringLiteral("Location"));
    EXPECT_EQ(fact.storedValue, QStringLiteral("~/Library/Caches/pip"));
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(fact.label(), QStringLiteral("Location"));
    // A value without a translation, such as a path, comes back unchanged.
    EXPECT_EQ(fact.value(), QStringLiteral("~/Library/Caches/pip"));
}

// Serialising and reading back yields an equal Fact.
TEST(Fact, StoredFormRoundTrips)
{
    const Fact fact(QStringLiteral("Last used"), QStringLiteral("3 days ago"));
    EXPECT_EQ(toJson(fact), parseJson(R"({"label":"Last used","value":"3 days ago"})"));
    EXPECT_EQ(fromJson<Fact>(toJson(fact)), fact);
}

} // namespace plenwick

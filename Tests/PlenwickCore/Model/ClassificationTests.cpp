/*
 * Checks that each Classification case maps to and from its raw string, uses that string as its
 * display name and as its JSON value, and reports whether it is removable. It also checks that
 * allCases lists the cases in declaration order and that parsing rejects anything but an exact raw
 * value.
 */
#include "Model/Classification.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

TEST(Classification, RawValuesDisplayNamesRemovabilityAndStoredForms)
{
    struct Case {
        Classification classification;
        const char* raw;
        bool removable;
    };
    // The order of this array is the order allCases must return. Only protected_ is not removable.
    const Case cases[] = {
        {Classification::safe, "safe", true},
        {Classification::review, "review", true},
        {Classification::protected_, "protected", false},
    };
    QList<Classification> expectedOrder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        expectedOrder.append(c.classification);
        EXPECT_EQ(rawValue(c.classification), QString::fromUtf8(c.raw));
        // Parsing the raw string must give back the same case.
        EXPECT_EQ(fromRaw<Classification>(QString::fromUtf8(c.raw)), c.classification);
        // The raw value is the lookup key of the display text.
        EXPECT_EQ(displayName(c.classification), QString::fromUtf8(c.raw));
        EXPECT_EQ(isRemovable(c.classification), c.removable);
        EXPECT_EQ(toJson(c.classification), QJsonValue(QString::fromUtf8(c.raw)));
        EXPECT_EQ(fromJson<Classification>(toJson(c.classification)), c.classification);
    }
    EXPECT_EQ(allCases<Classification>(), expectedOrder);
}

TEST(Classification, AcceptsOnlyExactRawValues)
{
    // Parsing is exact: a capitalised name, the enumerator's own spelling with its underscore, an
    // empty string and a near miss each give nullopt.
    for (const char* text : {"Safe", "protected_", "", "reviewed"})
        EXPECT_EQ(fromRaw<Classification>(QString::fromUtf8(text)), std::nullopt) << text;
}

} // namespace plenwick

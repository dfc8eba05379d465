// The shared test fixtures' own rules, where several test programs lean on them.
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(TestKitEnvironment, EntriesSplitAtTheFirstEqualsSignAndOnlyTheValueIsMapped)
{
    QProcessEnvironment base;
    base.insert(QStringLiteral("KEPT"), QStringLiteral("old"));
    base.insert(QStringLiteral("REPLACED"), QStringLiteral("old"));
    // Prefixes only the value, so the expected XDG_DATA_HOME name shows the mapping never sees the
    // "NAME=" part.
    const auto inHome = [](const QString& value) { return QStringLiteral("/home/t/") + value; };
    struct Case {
        const char* name;
        QStringList entries;
        testkit::ValueMapping mapping;
        QProcessEnvironment base;
        QStringList expected; // sorted "NAME=value"
    };
    // Over a base, KEPT stays from the base and the entry replaces REPLACED. With no entries and
    // no base the environment is empty.
    const Case cases[] = {
        {"plain", {QStringLiteral("A=1"), QStringLiteral("B=")}, {}, {}, {QStringLiteral("A=1"), QStringLiteral("B=")}},
        {"an equals sign in the value", {QStringLiteral("A=x=y")}, {}, {}, {QStringLiteral("A=x=y")}},
        {"the mapping sees the value alone",
         {QStringLiteral("XDG_DATA_HOME=d")},
         inHome,
         {},
         {QStringLiteral("XDG_DATA_HOME=/home/t/d")}},
        {"over a base",
         {QStringLiteral("REPLACED=new")},
         {},
         base,
         {QStringLiteral("KEPT=old"), QStringLiteral("REPLACED=new")}},
        {"none", {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList variables = testkit::environmentOf(c.entries, c.mapping, c.base).toStringList();
        // Sorted because the environment's own list order is not fixed. The expected lists are
        // written sorted to match.
        variables.sort();
        EXPECT_EQ(variables, c.expected);
    }
    // Byte entries are read as UTF-8, so the two-byte é comes back as the single character é.
    EXPECT_EQ(testkit::environmentOf(std::vector<const char*>{"A=é"}).value(QStringLiteral("A")),
              QString::fromUtf8("é"));
}

} // namespace
} // namespace plenwick

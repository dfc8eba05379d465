/*
 * Tests TableModule. Presence is true when any row's location exists, and scan walks every row
 * whether or not the module's own isPresent says yes. isToolchainInstalled reports that presence
 * answer, not whether rows were found. A helper builds a safe row with fixed texts for a given key
 * and relative path.
 */
#include "Modules/TableModule.h"

#include "Support/ModuleFixture.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Only the key and the path vary; every other field is a fixed placeholder shared by all rows.
CacheSpec row(const QString& key, const QString& relativePath)
{
    return CacheSpec{key,
                     QStringLiteral("Title"),
                     relativePath,
                     QStringLiteral("What it is."),
                     QStringLiteral("What happens next."),
                     CacheSpec::commonCacheSentence(),
                     Regeneration::action(QStringLiteral("Relaunch it")),
                     std::nullopt,
                     Classification::safe};
}

// A module whose own presence test says no whatever is on disk.
class NeverPresent : public TableModule {
public:
    // One row at ".cargo/registry" under the rust id; the test below expects its identifier to
    // come out as "rust.registry".
    NeverPresent() : TableModule(ModuleID::rust, {row(QStringLiteral("registry"), QStringLiteral(".cargo/registry"))})
    {
    }
    bool isPresent(const ScanContext&) const override { return false; }
};

TEST(TableModule, IsPresentWhenOneRowsLocationExists)
{
    testkit::TempHome home;
    const TableModule module(ModuleID::go,
                             {row(QStringLiteral("a"), QStringLiteral("one/a")),
                              row(QStringLiteral("b"), QStringLiteral("two/b"))});
    EXPECT_EQ(module.id(), ModuleID::go);
    // With neither location present the module is absent; creating only the second row's folder
    // makes it present.
    EXPECT_FALSE(module.isPresent(ScanContext::fresh(home.path())));
    home.dir("two/b");
    EXPECT_TRUE(module.isPresent(ScanContext::fresh(home.path())));
}

TEST(TableModule, ScansEveryRowEvenWhenItsOwnPresenceTestSaysNo)
{
    testkit::TempHome home;
    // fillLocations puts content at the given location so the row produces a finding.
    testkit::fillLocations(home, {QStringLiteral(".cargo/registry")});
    const ModuleResult result = NeverPresent().scan(ScanContext::fresh(home.path()));
    EXPECT_EQ(result.moduleID, ModuleID::rust);
    EXPECT_EQ(testkit::identifiers(result), QStringList({QStringLiteral("rust.registry")}));
    EXPECT_FALSE(result.isToolchainInstalled); // the flag is the module's own answer
    EXPECT_TRUE(result.unreachable.isEmpty());
}

} // namespace
} // namespace plenwick

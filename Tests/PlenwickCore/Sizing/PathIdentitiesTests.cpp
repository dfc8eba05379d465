/*
 * Checks that withPathIdentities records, for each path a deletion finding names, the identity
 * PathIdentity::read gives for that path now, keyed by the path's exact text. The local helper
 * wraps one fixed CleanupItem around a given removal strategy, so each test varies only the paths
 * and the optional cleared location. Paths that do not exist are left out, a repeated path yields
 * one entry, and a command finding yields none even when it names a location it clears.
 */
#include "Sizing/PathIdentities.h"

#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {

namespace {

// A finding as a module makes it: built, then given the identities of its paths as they are now.
CleanupItem identified(const RemovalStrategy& removal, const std::optional<QString>& clears = std::nullopt)
{
    // Identities are read while the item is built, so each test creates its directories before
    // calling this helper.
    return withPathIdentities(
        CleanupItem(QStringLiteral("xcode.derivedData"), ModuleID::xcode, QStringLiteral("Derived data"),
                    QStringLiteral("Build products"), DirectoryMeasurement(), Classification::safe,
                    Explanation(QStringLiteral("a"), QStringLiteral("b")), removal, std::nullopt, clears));
}

} // namespace

TEST(PathIdentities, RecordsTheIdentityOfEveryExaminablePathKeyedByItsText)
{
    testkit::TempHome home;
    const QString first = home.dir(QStringLiteral("one"));
    const QString second = home.dir(QStringLiteral("two"));
    const QString missing = home.abs(QStringLiteral("gone"));
    const CleanupItem item = identified(RemovalStrategy::deletePaths({first, missing, second}));

    // Two of the three paths exist; the missing one gets no entry at all rather than an empty
    // identity, hence a size of two.
    EXPECT_EQ(item.pathIdentities.size(), 2);
    EXPECT_EQ(item.pathIdentities.value(first), PathIdentity::read(first).value());
    EXPECT_EQ(item.pathIdentities.value(second), PathIdentity::read(second).value());
    EXPECT_FALSE(item.pathIdentities.contains(missing));
}

TEST(PathIdentities, APathNamedTwiceKeepsTheFirstIdentity)
{
    testkit::TempHome home;
    const QString path = home.dir(QStringLiteral("cache"));
    const CleanupItem item = identified(RemovalStrategy::deletePaths({path, path}));
    EXPECT_EQ(item.pathIdentities.size(), 1);
    EXPECT_TRUE(item.pathIdentities.contains(path));
}

TEST(PathIdentities, KeysAreTheExactTextsGiven)
{
    testkit::TempHome home;
    const QString path = home.dir(QStringLiteral("cache"));
    const QString spelledDifferently = path + QStringLiteral("/.");
    const CleanupItem item = identified(RemovalStrategy::deletePaths({spelledDifferently}));
    // A trailing "/." names the same directory yet stays its own key, because the text is not
    // normalised before keying.
    EXPECT_EQ(item.pathIdentities.keys(), QStringList{spelledDifferently});
}

TEST(PathIdentities, ACommandFindingRecordsNoIdentitiesEvenWhenItClearsALocation)
{
    testkit::TempHome home;
    const QString cache = home.dir(QStringLiteral("Library/Caches/Homebrew"));
    const CleanupItem item =
        identified(RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                               {QStringLiteral("brew"), QStringLiteral("cleanup")}),
                   cache);
    EXPECT_TRUE(item.pathIdentities.isEmpty());
    EXPECT_TRUE(item.removal.affectedPaths().isEmpty());
    EXPECT_EQ(item.clears, cache);
}

} // namespace plenwick

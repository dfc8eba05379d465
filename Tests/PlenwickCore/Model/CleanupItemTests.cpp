/*
 * Tests CleanupItem and RemovalStrategy as plain values. A finding is built without touching the
 * disk, and it is chosen by default only when safe with a tool that can run. Its texts are kept in
 * English, and its equality covers every field. RemovalStrategy's description, affected paths,
 * kind and equality are checked case by case. The helper itemRemovedBy builds one fixed safe
 * finding, and each test changes only the fields it examines.
 */
#include "Model/CleanupItem.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {

namespace {

// Every item it builds has the same id, module, texts, classification and 4096-byte measurement,
// so two calls with equal arguments give equal items.
CleanupItem itemRemovedBy(const RemovalStrategy& removal, const std::optional<QString>& clears = std::nullopt)
{
    DirectoryMeasurement measurement;
    // Only allocatedBytes is set, and bytes() later reads back 4096.
    measurement.allocatedBytes = 4096;
    return CleanupItem(QStringLiteral("xcode.derivedData"), ModuleID::xcode, QStringLiteral("Derived data"),
                       QStringLiteral("Build products"), measurement, Classification::safe,
                       Explanation(QStringLiteral("a"), QStringLiteral("b")), removal, std::nullopt, clears);
}

} // namespace

// A finding is a plain value: building one reads nothing from the disk, so paths that exist get no
// identity from it and paths that do not exist build just as well.
TEST(CleanupItem, BuildingAFindingReadsNothingFromTheDisk)
{
    testkit::TempHome home;
    const QString existing = home.dir(QStringLiteral("cache"));
    const QString missing = home.abs(QStringLiteral("nowhere/at/all"));
    const CleanupItem item = itemRemovedBy(RemovalStrategy::deletePaths({existing, missing}));
    // The existing folder gets no identity, which shows that construction did not stat it.
    EXPECT_TRUE(item.pathIdentities.isEmpty());
    EXPECT_EQ(item.removal.affectedPaths(), (QStringList{existing, missing}));
}

// What a finished scan chooses for the user: safe findings, except a command whose tool cannot run
// here (it would only fail once the user confirmed).
TEST(CleanupItem, ChosenByDefaultWhenSafeAndItsToolCanRun)
{
    // Only a safe item whose toolUnavailable is empty is chosen, whether it removes a folder or
    // runs a command.
    const struct {
        const char* what;
        Classification classification;
        bool command;
        std::optional<QString> toolUnavailable;
        bool chosen;
    } cases[] = {
        {"safe folder", Classification::safe, false, std::nullopt, true},
        {"safe command", Classification::safe, true, std::nullopt, true},
        {"safe command without its tool", Classification::safe, true,
         QStringLiteral("Could not find uv on this computer."), false},
        {"review command", Classification::review, true, std::nullopt, false},
        {"protected folder", Classification::protected_, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        CleanupItem item =
            itemRemovedBy(c.command ? RemovalStrategy::runCommand(QStringLiteral("uv"),
                                                                  {QStringLiteral("cache"), QStringLiteral("clean")})
                                    : RemovalStrategy::deletePaths({QStringLiteral("/h/Library/Caches/x")}));
        // The classification and tool message are set after construction, so one helper call
        // serves every case.
        item.classification = c.classification;
        item.toolUnavailable = c.toolUnavailable;
        EXPECT_EQ(item.isSelectedByDefault(), c.chosen) << c.what;
    }
}

TEST(CleanupItem, TextsAreStoredInEnglishAndReadThroughTheLookup)
{
    const CleanupItem item = itemRemovedBy(RemovalStrategy::deletePaths({}));
    // With the x-test language active, title() and detail() still return the English texts given
    // at construction.
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(item.storedTitle, QStringLiteral("Derived data"));
    EXPECT_EQ(item.title(), QStringLiteral("Derived data"));
    EXPECT_EQ(item.detail(), QStringLiteral("Build products"));
    EXPECT_EQ(item.bytes(), 4096u);
}

TEST(CleanupItem, EqualityComparesEveryField)
{
    const CleanupItem item = itemRemovedBy(RemovalStrategy::deletePaths({}));
    EXPECT_EQ(item, itemRemovedBy(RemovalStrategy::deletePaths({})));
    CleanupItem other = item;
    // Each change below is made to a fresh copy, so each inequality comes from one field alone.
    other.projectPath = QStringLiteral("/home/al/Projects/app");
    EXPECT_NE(item, other);
    other = item;
    other.pathIdentities.insert(QStringLiteral("/x"), PathIdentity{1, 2, 3});
    EXPECT_NE(item, other);
    other = item;
    other.measurement.deduplicatedBytes = 1;
    EXPECT_NE(item, other);
}

// A command's description is the program and its arguments joined by single spaces with no
// quoting, so "a b" is not marked as one argument. Paths are joined by newlines, an empty list
// gives an empty string, and a command reports no affected paths.
TEST(RemovalStrategy, DescriptionAffectedPathsAndKind)
{
    struct Case {
        RemovalStrategy strategy;
        const char* description;
        QStringList affected;
        bool isCommand;
    };
    const Case cases[] = {
        {RemovalStrategy::runCommand(QStringLiteral("/usr/bin/env"),
                                     {QStringLiteral("brew"), QStringLiteral("cleanup"),
                                      QStringLiteral("--prune=all")}),
         "/usr/bin/env brew cleanup --prune=all",
         {},
         true},
        {RemovalStrategy::runCommand(QStringLiteral("/usr/bin/docker"), {QStringLiteral("a b")}),
         "/usr/bin/docker a b",
         {},
         true},
        {RemovalStrategy::runCommand(QStringLiteral("/bin/true"), {}), "/bin/true", {}, true},
        {RemovalStrategy::deletePaths({QStringLiteral("/a"), QStringLiteral("/b c")}),
         "/a\n/b c",
         {QStringLiteral("/a"), QStringLiteral("/b c")},
         false},
        {RemovalStrategy::deletePaths({}), "", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.strategy.description(), QString::fromUtf8(c.description));
        EXPECT_EQ(c.strategy.affectedPaths(), c.affected);
        EXPECT_EQ(c.strategy.isCommand(), c.isCommand);
    }
}

TEST(RemovalStrategy, EqualWhenCaseAndPayloadAreEqual)
{
    const auto paths = RemovalStrategy::deletePaths({QStringLiteral("/a")});
    EXPECT_EQ(paths, RemovalStrategy::deletePaths({QStringLiteral("/a")}));
    // The lists are compared in full, so a repeated path makes the strategies differ.
    EXPECT_NE(paths, RemovalStrategy::deletePaths({QStringLiteral("/a"), QStringLiteral("/a")}));
    // The same string as a program and as a path still differs, because the kind is compared.
    EXPECT_NE(RemovalStrategy::runCommand(QStringLiteral("/a"), {}),
              RemovalStrategy::deletePaths({QStringLiteral("/a")}));
    EXPECT_NE(RemovalStrategy::runCommand(QStringLiteral("/a"), {QStringLiteral("x")}),
              RemovalStrategy::runCommand(QStringLiteral("/a"), {QStringLiteral("y")}));
}

} // namespace plenwick

/*
 * Drives the ModuleID checks from one table: for each case the raw string, parsing, display name
 * and JSON form must match its row, and allCases must list the cases in table order. Further tests
 * cover strict parsing, display names under another language, and distinct hashes.
 */
#include "Model/ModuleID.h"

#include "Support/LanguageOverride.h"
#include "Support/QtValues.h"

#include <gtest/gtest.h>

namespace plenwick {

// One table row: the enum case, its raw and JSON string, and its English display name.
struct ModuleCase {
    ModuleID id;
    const char* raw;
    const char* display;
};

// Declaration order: allCases must give exactly this sequence.
const ModuleCase kModuleCases[] = {
    {ModuleID::xcode, "xcode", "Xcode"},
    {ModuleID::docker, "docker", "Docker"},
    {ModuleID::node, "node", "Node"},
    {ModuleID::python, "python", "Python"},
    {ModuleID::android, "android", "Android"},
    {ModuleID::homebrew, "homebrew", "Homebrew"},
    {ModuleID::ide, "ide", "Editors"},
    {ModuleID::rust, "rust", "Rust"},
    {ModuleID::go, "go", "Go"},
    {ModuleID::system, "system", "Logs & crash reports"},
    {ModuleID::projects, "projects", "Dormant projects"},
    {ModuleID::tools, "tools", "Developer tools"},
    {ModuleID::leftovers, "leftovers", "Uninstalled apps"},
    {ModuleID::ai, "ai", "AI coding tools"},
};

// expectedOrder is collected while walking the table, so a reordered enum or table shows up in the
// final allCases comparison.
TEST(ModuleID, RawValuesDisplayNamesAndStoredFormsFollowTheTable)
{
    QList<ModuleID> expectedOrder;
    for (const ModuleCase& c : kModuleCases) {
        SCOPED_TRACE(c.raw);
        expectedOrder.append(c.id);
        EXPECT_EQ(rawValue(c.id), QString::fromUtf8(c.raw));
        EXPECT_EQ(fromRaw<ModuleID>(QString::fromUtf8(c.raw)), c.id);
        EXPECT_EQ(displayName(c.id), QString::fromUtf8(c.display));
        EXPECT_EQ(toJson(c.id), QJsonValue(QString::fromUtf8(c.raw)));
        EXPECT_EQ(fromJson<ModuleID>(toJson(c.id)), c.id);
    }
    EXPECT_EQ(allCases<ModuleID>(), expectedOrder);
}

// Parsing is exact: another case, surrounding whitespace, a display name or an empty string each
// give nullopt.
TEST(ModuleID, AcceptsOnlyExactRawValues)
{
    for (const char* text : {"Xcode", "XCODE", "", " xcode", "xcode ", "Editors", "ide\n"})
        EXPECT_EQ(fromRaw<ModuleID>(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(ModuleID, DisplayNameIsLookedUpWhenRead)
{
    // A language without a catalogue entry falls back to the English key at read time.
    testkit::LanguageOverride language(QStringLiteral("x-test"));
    EXPECT_EQ(displayName(ModuleID::system), QStringLiteral("Logs & crash reports"));
}

// Putting every case's hash into a set checks that none of the fourteen cases share a hash value.
TEST(ModuleID, HashesApartFromEachOther)
{
    QSet<size_t> hashes;
    for (ModuleID id : allCases<ModuleID>())
        hashes.insert(qHash(id));
    EXPECT_EQ(hashes.size(), allCases<ModuleID>().size());
}

} // namespace plenwick

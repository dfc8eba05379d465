/*
 * Checks how SearchQuery splits typed text into words and matches them against findings and
 * projects. Matching ignores case and accents, needs every word in any order, and looks in titles,
 * details, module display names, project paths and deletion paths. It also checks that pre-folded
 * texts from SearchText and ReportSearchTexts match exactly as the raw texts do, and covers
 * CleanupFilter's raw values, order and inclusion rule. The fixture fixes the language to English
 * because module display names take part in matching.
 */
#include "Model/SearchQuery.h"
#include "Model/CleanupFilter.h"
#include "Model/ScanReport.h"

#include "Support/LanguageOverride.h"

#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Builds a finding that sets only the fields these tests care about. Every finding shares one id.
CleanupItem finding(const QString& title, ModuleID module, const RemovalStrategy& removal,
                    const std::optional<QString>& projectPath = std::nullopt, const QString& detail = QString())
{
    CleanupItem item;
    item.id = QStringLiteral("test.item");
    item.moduleID = module;
    item.storedTitle = title;
    item.storedDetail = detail;
    item.removal = removal;
    item.projectPath = projectPath;
    return item;
}

class SearchQueryTest : public ::testing::Test {
protected:
    // Holds English for the fixture's lifetime, so display names such as the tools module's name
    // stay fixed.
    testkit::LanguageOverride language{QStringLiteral("en")};
};

TEST_F(SearchQueryTest, SplitsAtAnyWhitespaceKeepingCase)
{
    // Tabs, newlines and the escaped Unicode space all split words. Words keep their case, and
    // empty pieces are dropped.
    EXPECT_EQ(SearchQuery(QStringLiteral("  Derived\tData\n\u2003cache ")).words,
              QStringList({"Derived", "Data", "cache"}));
    EXPECT_TRUE(SearchQuery(QStringLiteral(" \n\t ")).words.isEmpty());
}

TEST_F(SearchQueryTest, AnEmptyQueryMatchesEverything)
{
    // Whitespace alone gives no words, and a query with no words matches any finding, even a
    // default project.
    const SearchQuery empty(QStringLiteral(" \n "));
    EXPECT_TRUE(empty.matches(finding(QStringLiteral("Anything"), ModuleID::go, RemovalStrategy::deletePaths({}))));
    EXPECT_TRUE(empty.matches(Project()));
}

TEST_F(SearchQueryTest, IgnoresCaseAndAccentsBothWays)
{
    const CleanupItem accented =
        finding(QStringLiteral("Café résumé cache"), ModuleID::tools, RemovalStrategy::deletePaths({}));
    const CleanupItem plain =
        finding(QStringLiteral("Cafe resume cache"), ModuleID::tools, RemovalStrategy::deletePaths({}));
    // Each typed string is tried against an accented title and a plain title. Folding applies to
    // both sides. "cafés" fails because, even once folded, that word appears in neither title.
    const struct {
        const char* typed;
        bool accentedMatches;
        bool plainMatches;
    } cases[] = {
        {"cafe", true, true},
        {"CAFÉ", true, true},
        {"RÉSUMÉ caché", true, true},
        {"xcode", false, false},
        {"DEVELOPER tools", true, true}, // the module's display name
        {"cafés", false, false},
    };
    for (const auto& c : cases) {
        const SearchQuery query(QString::fromUtf8(c.typed));
        EXPECT_EQ(query.matches(accented), c.accentedMatches) << c.typed;
        EXPECT_EQ(query.matches(plain), c.plainMatches) << c.typed;
    }
    // The module's display name is searched even when the title does not contain it.
    EXPECT_TRUE(SearchQuery(QStringLiteral("XCODE"))
                    .matches(finding(QStringLiteral("Archives"), ModuleID::xcode, RemovalStrategy::deletePaths({}))));
}

TEST_F(SearchQueryTest, EveryWordMustOccurInAnyOrder)
{
    const CleanupItem item =
        finding(QStringLiteral("Simulator caches"), ModuleID::xcode, RemovalStrategy::deletePaths({}));
    // Word order does not matter, but one missing word makes the whole query fail.
    EXPECT_TRUE(SearchQuery(QStringLiteral("caches simulator")).matches(item));
    EXPECT_FALSE(SearchQuery(QStringLiteral("simulator docker")).matches(item));
}

TEST_F(SearchQueryTest, FindsDeletionPathsAndProjectPathsButNotWhatACommandEmpties)
{
    // Both the deletion path and the project path are searched, and a partial word such as
    // node_mod is enough.
    const CleanupItem deletion = finding(QStringLiteral("Build output"), ModuleID::projects,
                                         RemovalStrategy::deletePaths({"/home/al/Projects/lantern/node_modules"}),
                                         QStringLiteral("/home/al/Projects/lantern"));
    EXPECT_TRUE(SearchQuery(QStringLiteral("node_mod")).matches(deletion));
    EXPECT_TRUE(SearchQuery(QStringLiteral("lantern")).matches(deletion));

    CleanupItem command = finding(QStringLiteral("Package cache"), ModuleID::homebrew,
                                  RemovalStrategy::runCommand("/usr/bin/env", {"brew", "cleanup"}));
    // The folder a command clears is not searched, because only the removal's affected paths are.
    command.clears = QStringLiteral("/home/al/Library/Caches/Homebrew");
    EXPECT_FALSE(SearchQuery(QStringLiteral("Library/Caches")).matches(command));
}

TEST_F(SearchQueryTest, FindsAProjectByItsNameOrPath)
{
    Project project;
    project.name = QStringLiteral("Lantern");
    project.path = QStringLiteral("/home/al/Code/lantern-app");
    EXPECT_TRUE(SearchQuery(QStringLiteral("lant")).matches(project));
    EXPECT_TRUE(SearchQuery(QStringLiteral("code APP")).matches(project));
    EXPECT_FALSE(SearchQuery(QStringLiteral("docs")).matches(project));
}

TEST_F(SearchQueryTest, FoldedTextsMatchAsTheTextsThemselves)
{
    // Four findings: one with an accented title, one with deletion and project paths, a command
    // with a detail, and one whose title is escaped bytes and whose path contains a carriage
    // return and line feed.
    const QList<CleanupItem> findings{
        finding(QStringLiteral("Café résumé cache"), ModuleID::tools, RemovalStrategy::deletePaths({})),
        finding(QStringLiteral("Build output"), ModuleID::projects,
                RemovalStrategy::deletePaths({"/home/al/Projects/lantern/node_modules"}),
                QStringLiteral("/home/al/Projects/lantern")),
        finding(QStringLiteral("Package cache"), ModuleID::homebrew,
                RemovalStrategy::runCommand("/usr/bin/env", {"brew", "cleanup"}), std::nullopt,
                QStringLiteral("~/Library/Caches/Homebrew")),
        finding(QString::fromUtf8("cafe\xcc\x81 \xf0\x9f\x98\x80 Stra\xc3\x9f"
                                  "e"),
                ModuleID::go, RemovalStrategy::deletePaths({"/tmp/a\r\nb"})),
    };
    const char* typed[] =
        {"",        "cafe", "CAFÉ",    "résumé CACHE",         "xcode",   "developer TOOLS",  "node_mod",
         "lantern", "brew", "cleanup", "library/caches",       "strasse", "\xf0\x9f\x98\x80", "\xcc\x81",
         "a\r",     "\nb",  "cafés",   "build lantern output", "go"};
    for (const char* text : typed) {
        const SearchQuery query(QString::fromUtf8(text));
        for (const CleanupItem& item : findings) {
            // The reference texts are title, detail, module display name, project path and
            // affected paths. For every typed string, including empty ones and control characters,
            // the folded SearchText must agree with these texts and with the item itself.
            QStringList texts{item.title(), item.detail(), displayName(item.moduleID),
                              item.projectPath.value_or(QString())};
            texts.append(item.removal.affectedPaths());
            EXPECT_EQ(query.matches(SearchText::of(item)), query.matches(texts))
                << text << " / " << item.title().toStdString();
            EXPECT_EQ(query.matches(SearchText::of(item)), query.matches(item)) << text;
        }
    }
    // A caller that changes the words afterwards is matched by the new words.
    SearchQuery changed(QStringLiteral("xcode"));
    changed.words = QStringList{QStringLiteral("CAFE")};
    EXPECT_TRUE(changed.matches(SearchText::of(findings[0])));
    EXPECT_EQ(changed, SearchQuery(QStringLiteral("CAFE")));
}

TEST_F(SearchQueryTest, AReportsTextsAreFoldedOnceInTheLanguageOfTheirTime)
{
    ScanReport report;
    report.modules =
        {ModuleResult(ModuleID::go,
                      {finding(QStringLiteral("Module cache"), ModuleID::go, RemovalStrategy::deletePaths({}))}, {},
                      true),
         ModuleResult(ModuleID::node,
                      {finding(QStringLiteral("npm cache"), ModuleID::node, RemovalStrategy::deletePaths({})),
                       finding(QStringLiteral("pnpm store"), ModuleID::node, RemovalStrategy::deletePaths({}))},
                      {}, true)};
    // Folds every finding's texts once, indexed by module position and then item position.
    const ReportSearchTexts texts(report);
    // Module 1, item 1 is the second finding of the second module.
    ASSERT_NE(texts.find(1, 1), nullptr);
    EXPECT_TRUE(SearchQuery(QStringLiteral("PNPM")).matches(*texts.find(1, 1)));
    // Item 0 of that module lacks the word as a substring, so it does not match.
    EXPECT_FALSE(SearchQuery(QStringLiteral("pnpm")).matches(*texts.find(1, 0)));
    // The first module has one item, so item 1 is out of range and gives null, as do a module
    // index past the end and a negative one.
    EXPECT_EQ(texts.find(0, 1), nullptr);
    EXPECT_EQ(texts.find(2, 0), nullptr);
    EXPECT_EQ(texts.find(-1, 0), nullptr);
    // The folded texts stay current only while the language they were built in is active. After
    // switching to German they report stale, so a caller must rebuild them.
    EXPECT_TRUE(texts.isCurrent());
    testkit::LanguageOverride german{QStringLiteral("de")};
    EXPECT_FALSE(texts.isCurrent());
}

TEST(CleanupFilter, IncludesItsOwnClassAndAllIncludesEvery)
{
    // A specific filter includes only its own class, while all includes every class.
    EXPECT_FALSE(includes(CleanupFilter::review, Classification::safe));
    EXPECT_TRUE(includes(CleanupFilter::review, Classification::review));
    EXPECT_TRUE(includes(CleanupFilter::all, Classification::protected_));
    // fromRaw matches raw values exactly, and raw values are capitalised. allCases lists all
    // first, then safe, review and protected.
    EXPECT_EQ(fromRaw<CleanupFilter>(QStringLiteral("review")), std::nullopt);
    EXPECT_EQ(fromRaw<CleanupFilter>(QStringLiteral("Review")), CleanupFilter::review);
    EXPECT_EQ(allCases<CleanupFilter>(),
              QList<CleanupFilter>(
                  {CleanupFilter::all, CleanupFilter::safe, CleanupFilter::review, CleanupFilter::protected_}));
    EXPECT_EQ(rawValue(CleanupFilter::protected_), QStringLiteral("Protected"));
}

} // namespace
} // namespace plenwick

#include "Projects/ProjectRelations.h"

#include "Support/CoreStrings.h"

#include "Support/QtValues.h"

#include <gtest/gtest.h>
#include <ostream>

namespace plenwick {

using Kind = ProjectRelation::Basis::Kind;
using Basis = ProjectRelation::Basis;

namespace {

using testkit::s;

Project named(const QString& name, const QStringList& remoteURLs = {}, std::optional<QString> declared = std::nullopt)
{
    std::optional<ProjectSafety> safety;
    if (!remoteURLs.isEmpty()) {
        GitState git(true, {s("origin")}, s("main"), s("origin/main"), 0, 0, 0, false);
        git.remoteURLs = remoteURLs;
        safety = ProjectSafety(ProjectSafety::Confidence::certain, {}, git);
    }
    return Project(s("/work/") + name, name, {}, std::nullopt, {}, {}, safety, declared);
}

TEST(ProjectRelationsTests, CanonicalRemote)
{
    const QString expected = s("github.example/owner/repo");
    for (const char* remote :
         {"https://github.example/owner/repo.git", "git@github.example:owner/repo.git",
          "ssh://git@github.example/owner/repo", "HTTPS://GitHub.example/Owner/Repo/",
          "  https://github.example/owner/repo.git//\t", "https://user:tok@github.example/owner/repo"})
        EXPECT_EQ(ProjectRelations::canonicalRemote(s(remote)), expected) << remote;
    EXPECT_EQ(ProjectRelations::canonicalRemote(s("ssh://git@host:2222/owner/repo.git")), s("host:2222/owner/repo"));
    EXPECT_NE(ProjectRelations::canonicalRemote(s("host:2222/owner/repo")),
              ProjectRelations::canonicalRemote(s("host/owner/repo")));
    EXPECT_EQ(ProjectRelations::canonicalRemote(s("/srv/git/repo.git")), s("/srv/git/repo"));
    EXPECT_EQ(ProjectRelations::canonicalRemote(s("repo.git.git")), s("repo.git"));
}

TEST(ProjectRelationsTests, NameTests)
{
    EXPECT_EQ(ProjectRelations::normalForm(s("  My__App — Two ")), s("my-app-two"));
    for (const char* name : {"my-app", "lantern", "invoice-tool", "app-lantern"})
        EXPECT_TRUE(ProjectRelations::isDistinctive(s(name))) << name;
    for (const char* name : {"app", "test-api", "app-2", "2048", "abc", "web-www", "playground"})
        EXPECT_FALSE(ProjectRelations::isDistinctive(s(name))) << name;

    for (const char* token : {"copy", "cópia", "2", "2024", "v2", "v10", "backup-3", "copy-2"})
        EXPECT_TRUE(ProjectRelations::isVariantToken(s(token))) << token;
    for (const char* token : {"v", "ui", "vx", "copy-x", "backup-2-3", "2-copy"})
        EXPECT_FALSE(ProjectRelations::isVariantToken(s(token))) << token;

    EXPECT_EQ(ProjectRelations::strippingVariantSuffixes(s("invoice-tool-old-2")), s("invoice-tool"));
    EXPECT_EQ(ProjectRelations::strippingVariantSuffixes(s("copy-old")), s("copy"));
    EXPECT_EQ(ProjectRelations::generic().size(), 25);
    EXPECT_EQ(ProjectRelations::variantWords().size(), 18);
}

struct PairCase {
    const char* what;
    Project first;
    Project second;
    std::optional<std::pair<Basis, Basis>> expected;
};

std::ostream& operator<<(std::ostream& out, const PairCase& c)
{
    return out << c.what;
}

class Pairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(Pairs, BasesBetweenTwoProjects)
{
    EXPECT_EQ(ProjectRelations::bases(GetParam().first, GetParam().second), GetParam().expected);
}

std::optional<std::pair<Basis, Basis>> both(Kind kind, const char* value)
{
    return std::make_pair(Basis{kind, s(value)}, Basis{kind, s(value)});
}

std::optional<std::pair<Basis, Basis>> mirrored(Kind first, const char* firstValue, Kind second,
                                                const char* secondValue)
{
    return std::make_pair(Basis{first, s(firstValue)}, Basis{second, s(secondValue)});
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pairs,
    ::testing::Values(
        PairCase{"HTTPS and SSH clones of one repository", named(s("app"), {s("https://host.example/me/tool.git")}),
                 named(s("web"), {s("git@host.example:me/tool.git")}),
                 both(Kind::sharedRemote, "host.example/me/tool")},
        PairCase{"several shared remotes: the smallest", named(s("one"), {s("https://h/z/z"), s("https://h/a/a")}),
                 named(s("two"), {s("git@h:a/a"), s("git@h:z/z")}), both(Kind::sharedRemote, "h/a/a")},
        PairCase{"no safety data never relates by remote", named(s("alpha")), named(s("omega")), std::nullopt},
        PairCase{"declared names differ in case", named(s("one"), {}, s("MyLib")), named(s("two"), {}, s("mylib")),
                 both(Kind::sameDeclaredName, "MyLib")},
        PairCase{"declared names that are not distinctive", named(s("one"), {}, s("app")),
                 named(s("two"), {}, s("App")), std::nullopt},
        PairCase{"a declared name against none", named(s("one"), {}, s("mylib")), named(s("two")), std::nullopt},
        PairCase{"same folder name in normal form", named(s("My_App")), named(s("my app")),
                 both(Kind::sameFolderName, "My_App")},
        PairCase{"same generic folder name", named(s("app")), named(s("App")), std::nullopt},
        PairCase{"a copy of the first", named(s("invoice-tool")), named(s("invoice-tool-copy")),
                 mirrored(Kind::hasVariant, "invoice-tool-copy", Kind::variantOf, "invoice-tool")},
        PairCase{"a numbered copy", named(s("invoice-tool")), named(s("invoice-tool-2")),
                 mirrored(Kind::hasVariant, "invoice-tool-2", Kind::variantOf, "invoice-tool")},
        PairCase{"a numbered backup", named(s("invoice-tool")), named(s("invoice-tool-backup-2")),
                 mirrored(Kind::hasVariant, "invoice-tool-backup-2", Kind::variantOf, "invoice-tool")},
        PairCase{"a version", named(s("invoice-tool")), named(s("Invoice Tool v3")),
                 mirrored(Kind::hasVariant, "Invoice Tool v3", Kind::variantOf, "invoice-tool")},
        PairCase{"the first is the copy", named(s("invoice-tool-old")), named(s("invoice-tool")),
                 mirrored(Kind::variantOf, "invoice-tool", Kind::hasVariant, "invoice-tool-old")},
        PairCase{"a part is no variant", named(s("invoice-tool")), named(s("invoice-tool-ui")), std::nullopt},
        PairCase{"two copies share a stem", named(s("invoice-tool-old")), named(s("invoice-tool-copy-2")),
                 both(Kind::sharedStem, "invoice-tool")},
        PairCase{"a generic stem", named(s("app-old")), named(s("app-new")), std::nullopt}));

TEST(ProjectRelationsTests, RelatedListsMirrorsInOrder)
{
    EXPECT_TRUE(ProjectRelations::related({}).isEmpty());
    EXPECT_TRUE(ProjectRelations::related({named(s("invoice-tool"))}).isEmpty());

    const QList<Project> projects{
        named(s("invoice-tool"), {s("https://h/me/invoice")}), named(s("invoice-tool-old")),  named(s("unrelated")),
        named(s("billing"), {s("git@h:me/invoice.git")}),      named(s("invoice-tool-copy")),
    };
    const auto relations = ProjectRelations::related(projects);
    EXPECT_FALSE(relations.contains(s("/work/unrelated")));

    const QList<ProjectRelation> main = relations.value(s("/work/invoice-tool"));
    ASSERT_EQ(main.size(), 3);
    EXPECT_EQ(main.at(0),
              (ProjectRelation{s("/work/billing"), s("billing"), Basis{Kind::sharedRemote, s("h/me/invoice")}}));
    EXPECT_EQ(main.at(1).otherName, s("invoice-tool-copy"));
    EXPECT_EQ(main.at(2).otherName, s("invoice-tool-old"));
    EXPECT_EQ(main.at(1).basis.kind, Kind::hasVariant);
    EXPECT_TRUE(main.at(0).isProven());
    EXPECT_FALSE(main.at(1).isProven());

    const QList<ProjectRelation> old = relations.value(s("/work/invoice-tool-old"));
    ASSERT_EQ(old.size(), 2);
    EXPECT_EQ(old.at(0),
              (ProjectRelation{s("/work/invoice-tool"), s("invoice-tool"), Basis{Kind::variantOf, s("invoice-tool")}}));
    EXPECT_EQ(old.at(1),
              (ProjectRelation{s("/work/invoice-tool-copy"), s("invoice-tool-copy"),
                               Basis{Kind::sharedStem, s("invoice-tool")}}));
    EXPECT_EQ(relations.value(s("/work/billing")).size(), 1);
}

TEST(ProjectRelationsTests, HeadlinesAndEvidence)
{
    const ProjectRelation proven{s("/work/b"), s("b"), Basis{Kind::sharedRemote, s("h/me/x")}};
    EXPECT_EQ(proven.headline(), s("Same repository"));
    EXPECT_EQ(proven.evidence(),
              CoreStrings::localizedf(s("Checks out the same repository as %@ (%@)"), s("b"), s("h/me/x")));
    const ProjectRelation possible{s("/work/b"), s("b"), Basis{Kind::sharedStem, s("tool")}};
    EXPECT_EQ(possible.headline(), s("Possibly related"));
    EXPECT_EQ(possible.evidence(),
              CoreStrings::localizedf(s("Named like %@, from the same stem %@"), s("b"), s("tool")));
    EXPECT_EQ((ProjectRelation{s("/p"), s("b"), Basis{Kind::hasVariant, s("b-old")}}).evidence(),
              CoreStrings::localizedf(s("%@ is named like a copy of this one"), s("b-old")));
    EXPECT_EQ((ProjectRelation{s("/p"), s("b"), Basis{Kind::sameFolderName, s("My_App")}}).evidence(),
              CoreStrings::localizedf(s("Another folder is also called %@"), s("My_App")));
}

} // namespace
} // namespace plenwick

#include "Support/Plural.h"

#include "Support/CoreStrings.h"
#include "Support/ScopedOverride.h"

#include <QHash>
#include <gtest/gtest.h>
#include <algorithm>
#include <ostream>

namespace plenwick {

namespace {

using Forms = QHash<QString, QString>;

StringBundle::Catalogue countTable(const char* language, const Forms& items)
{
    QHash<QString, StringBundle::Catalogue::Entry> entries;
    entries.insert(QStringLiteral("count.items"), {items.value(QStringLiteral("other")), items});
    return StringBundle::Catalogue(QString::fromUtf8(language), entries);
}

QString filled(const QString& format, qint64 count)
{
    return CoreStrings::format(format, {FormatArg(count)});
}

class PluralTest : public ::testing::Test {
protected:
    testkit::ScopedOverride<std::optional<QString>, Plural::overrideLanguage, Plural::setOverrideLanguage> language{
        std::nullopt};
};

struct PhraseFunction {
    QString (*function)(qint64);
    const char* key;
};

const QList<PhraseFunction>& phraseFunctions()
{
    static const QList<PhraseFunction> functions{
        {Plural::items, "count.items"},
        {Plural::projects, "count.projects"},
        {Plural::macs, "count.macs"},
        {Plural::toolchains, "count.toolchains"},
        {Plural::cleans, "count.cleans"},
        {Plural::files, "count.files"},
        {Plural::commits, "count.commits"},
        {Plural::changes, "count.changes"},
        {Plural::untracked, "count.untracked"},
        {Plural::daysAgo, "count.daysAgo"},
        {Plural::itemsNeedingAttention, "count.itemsNeedAttention"},
        {Plural::itemsShown, "count.itemsShown"},
        {Plural::archiveFolders, "count.archives"},
        {Plural::pathsFailed, "count.pathsFailed"},
        {Plural::locationsSkipped, "count.locationsSkipped"},
        {Plural::identicalFiles, "count.identicalFiles"},
        {Plural::days, "count.days"},
        {Plural::worktrees, "count.worktrees"},
        {Plural::monthsAgo, "count.monthsAgo"},
        {Plural::dormantProjectsHold, "count.dormantProjectsHold"},
        {Plural::localOnlyCommits, "count.localOnlyCommits"},
        {Plural::worktreesDepending, "count.worktreesDepending"},
        {Plural::smallerItems, "count.smallerItems"},
        {Plural::minutesAgo, "count.minutesAgo"},
        {Plural::hoursAgo, "count.hoursAgo"},
    };
    return functions;
}

} // namespace

TEST(PluralTable, HoldsTheTwentyFivePhrasesInOrderAndSortedKeys)
{
    const auto& table = Plural::fallbackTable();
    ASSERT_EQ(table.size(), 25);
    EXPECT_EQ(table.first(), std::make_pair(QStringLiteral("count.items"), QStringLiteral("%d items")));
    EXPECT_EQ(table.at(12), std::make_pair(QStringLiteral("count.archives"), QStringLiteral("%d archive folders")));
    EXPECT_EQ(table.at(22), std::make_pair(QStringLiteral("count.smallerItems"), QStringLiteral("%d smaller items")));
    EXPECT_EQ(table.last(), std::make_pair(QStringLiteral("count.hoursAgo"), QStringLiteral("%d hours ago")));

    const QStringList& keys = Plural::keys();
    ASSERT_EQ(keys.size(), 25);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(keys.first(), QStringLiteral("count.archives"));
    for (const auto& [key, english] : table)
        EXPECT_TRUE(keys.contains(key)) << key.toStdString();
}

TEST_F(PluralTest, EveryPhraseUsesItsKeyAndTheEnglishCatalogueHasASingular)
{
    Plural::setOverrideLanguage(QStringLiteral("en"));
    const auto& table = Plural::fallbackTable();
    ASSERT_EQ(phraseFunctions().size(), table.size());
    // The nouns the glossary's English spelling writes otherwise than the fallbacks do.
    const QHash<QString, QString> spelled{{QStringLiteral("count.cleans"), QStringLiteral("%d clean-ups")}};
    for (qsizetype i = 0; i < table.size(); ++i) {
        const PhraseFunction& f = phraseFunctions().at(i);
        const QString key = QString::fromUtf8(f.key);
        EXPECT_EQ(table.at(i).first, key);
        // The English catalogue's plural form is the fallback text, word for word, but for a
        // noun spelled as the glossary spells it.
        const QString plural = spelled.value(key, table.at(i).second);
        EXPECT_EQ(f.function(5), filled(plural, 5)) << f.key;
        EXPECT_EQ(Plural::format(key, QStringLiteral("en")), plural) << f.key;
        const QString one = f.function(1);
        EXPECT_TRUE(one.startsWith(u"1 ")) << f.key;
        EXPECT_NE(one, filled(table.at(i).second, 1)) << f.key << " has no singular in the English catalogue";
    }
    EXPECT_EQ(Plural::items(1), QStringLiteral("1 item"));
    EXPECT_EQ(Plural::archiveFolders(1), QStringLiteral("1 archive folder"));
    EXPECT_EQ(Plural::dormantProjectsHold(1), QStringLiteral("1 project without recent activity holds"));
    EXPECT_EQ(Plural::items(0), QStringLiteral("0 items"));
    EXPECT_EQ(Plural::items(-1), QStringLiteral("-1 item"));
}

TEST(PluralFallback, WithoutAnyCatalogueTheEnglishTableGivesTheFormat)
{
    const StringBundle none;
    EXPECT_EQ(filled(Plural::form(QStringLiteral("count.items"), 3, std::nullopt, none, {}), 3),
              QStringLiteral("3 items"));
    // The table has no singular form.
    EXPECT_EQ(filled(Plural::form(QStringLiteral("count.archives"), 1, std::nullopt, none, {}), 1),
              QStringLiteral("1 archive folders"));
    EXPECT_EQ(Plural::form(QStringLiteral("count.unknown"), 2, std::nullopt, none, {}), QStringLiteral("%d"));
    EXPECT_EQ(Plural::format(QStringLiteral("count.unknown")), QStringLiteral("%d"));
    EXPECT_EQ(Plural::format(QStringLiteral("count.unknown"), QStringLiteral("fr")), QStringLiteral("%d"));
}

TEST(PluralFallback, APartlyTranslatedLanguageTakesTheEnglishFormsWithTheEnglishRule)
{
    const StringBundle bundle({countTable("en", {{"one", "%d item"}, {"other", "%d items"}}),
                               StringBundle::Catalogue(QStringLiteral("fr"), {})});
    EXPECT_EQ(Plural::form(QStringLiteral("count.items"), 1, QStringLiteral("fr"), bundle, {}),
              QStringLiteral("%d item"));
    // French would call 0 "one"; the English forms answer, so the English rule decides.
    EXPECT_EQ(Plural::form(QStringLiteral("count.items"), 0, QStringLiteral("fr"), bundle, {}),
              QStringLiteral("%d items"));
}

TEST(PluralForms, EachLanguageChoosesItsFormByItsOwnRule)
{
    const StringBundle bundle({
        countTable("fr", {{"one", "%d élément"}, {"other", "%d éléments"}, {"many", "%d d'éléments"}}),
        countTable("pt-PT", {{"one", "%d item"}, {"other", "%d itens"}}),
    });
    const auto phrase = [&](const char* language, qint64 count) {
        return filled(Plural::form(QStringLiteral("count.items"), count, QString::fromUtf8(language), bundle, {}),
                      count);
    };
    EXPECT_EQ(phrase("fr", 0), QStringLiteral("0 élément"));
    EXPECT_EQ(phrase("fr", 1), QStringLiteral("1 élément"));
    EXPECT_EQ(phrase("fr", 2), QStringLiteral("2 éléments"));
    EXPECT_EQ(phrase("fr", 3000000), QStringLiteral("3000000 d'éléments"));
    EXPECT_EQ(phrase("pt-PT", 0), QStringLiteral("0 itens"));
    EXPECT_EQ(phrase("pt-PT", 1), QStringLiteral("1 item"));
    EXPECT_EQ(phrase("pt-PT", 2000000), QStringLiteral("2000000 itens")) << "no many form: the other one";
    // Without a language the user's languages choose the catalogue, and with it the rule.
    EXPECT_EQ(filled(Plural::form(QStringLiteral("count.items"), 0, std::nullopt, bundle, {"fr-BE"}), 0),
              QStringLiteral("0 élément"));
}

struct CategoryCase {
    const char* language;
    qint64 count;
    Plural::Category expected;
};

std::ostream& operator<<(std::ostream& out, const CategoryCase& c)
{
    return out << c.count << " in '" << c.language << "'";
}

class PluralRule : public ::testing::TestWithParam<CategoryCase> {};

TEST_P(PluralRule, NamesTheCategoryOfACount)
{
    const CategoryCase c = GetParam();
    EXPECT_EQ(Plural::categoryName(Plural::category(QString::fromUtf8(c.language), c.count)),
              Plural::categoryName(c.expected));
}

using C = Plural::Category;
INSTANTIATE_TEST_SUITE_P(
    Cases, PluralRule,
    ::testing::Values(CategoryCase{"en", 1, C::one}, CategoryCase{"en", 0, C::other}, CategoryCase{"en", 2, C::other},
                      CategoryCase{"en", -1, C::one}, CategoryCase{"en", INT64_MIN, C::other},
                      CategoryCase{"en", 1000000, C::other}, CategoryCase{"de", 1, C::one},
                      CategoryCase{"de", 0, C::other}, CategoryCase{"es", 1, C::one}, CategoryCase{"es", 0, C::other},
                      CategoryCase{"es", 1000000, C::many}, CategoryCase{"fr", 0, C::one},
                      CategoryCase{"fr", 1, C::one}, CategoryCase{"fr", 2, C::other}, CategoryCase{"fr-CA", 1, C::one},
                      CategoryCase{"fr", 1000001, C::other}, CategoryCase{"fr", 2000000, C::many},
                      CategoryCase{"pt-PT", 0, C::other}, CategoryCase{"pt-PT", 1, C::one},
                      CategoryCase{"PT_pt", 0, C::other}, CategoryCase{"pt", 0, C::one},
                      CategoryCase{"pt-BR", 0, C::one}, CategoryCase{"it", 1, C::one}, CategoryCase{"", 1, C::one}));

TEST(PluralRule, NamesEveryCategoryALanguageUses)
{
    const auto names = [](const char* language) {
        QStringList out;
        for (Plural::Category c : Plural::categories(QString::fromUtf8(language)))
            out.append(Plural::categoryName(c));
        return out.join(u' ');
    };
    const QList<std::pair<const char*, const char*>> cases{
        {"en", "one other"},      {"de", "one other"},      {"it", "one other"},         {"", "one other"},
        {"fr", "one many other"}, {"es", "one many other"}, {"pt-PT", "one many other"}, {"pt-BR", "one many other"},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(names(language), QString::fromUtf8(expected)) << language;
}

} // namespace plenwick

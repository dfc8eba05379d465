#include "Support/StringBundle.h"

#include "Support/TestKit.h"

#include <gtest/gtest.h>

namespace plenwick {

TEST(StringCatalogue, ReadsPlainTranslationsAndPluralForms)
{
    QString problem;
    const auto catalogue = StringBundle::Catalogue::parse(QStringLiteral("pt-PT"), R"({
        "Scanning": "A analisar",
        "count.items": {"one": "%d item", "other": "%d itens"}
    })",
                                                          &problem);
    ASSERT_TRUE(catalogue) << problem.toStdString();
    EXPECT_EQ(catalogue->language(), QStringLiteral("pt-PT"));
    ASSERT_TRUE(catalogue->find(QStringLiteral("Scanning")));
    EXPECT_EQ(catalogue->find(QStringLiteral("Scanning"))->text, QStringLiteral("A analisar"));
    EXPECT_TRUE(catalogue->find(QStringLiteral("Scanning"))->forms.isEmpty());

    const auto* items = catalogue->find(QStringLiteral("count.items"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->text, QStringLiteral("%d itens"));
    EXPECT_EQ(items->form(QStringLiteral("one")), QStringLiteral("%d item"));
    EXPECT_EQ(items->form(QStringLiteral("many")), QStringLiteral("%d itens"));
    EXPECT_FALSE(catalogue->find(QStringLiteral("Missing")));
}

TEST(StringCatalogue, SkipsEntriesOfTheWrongShapeAndKeepsTheRest)
{
    const auto catalogue = StringBundle::Catalogue::parse(QStringLiteral("fr"), R"({
        "Good": "Bon",
        "A number": 3,
        "A list": ["x"],
        "count.noOther": {"one": "%d chose"},
        "count.badCategory": {"one": "%d chose", "other": "%d choses", "plenty": "%d"},
        "count.notText": {"one": 1, "other": "%d choses"}
    })");
    ASSERT_TRUE(catalogue);
    EXPECT_EQ(catalogue->size(), 1);
    EXPECT_TRUE(catalogue->find(QStringLiteral("Good")));
}

TEST(StringCatalogue, RefusesTextThatIsNotAJsonObject)
{
    for (const QByteArray& json : {QByteArray("[]"), QByteArray("{\"a\": "), QByteArray(""), QByteArray("\"text\"")}) {
        QString problem;
        EXPECT_FALSE(StringBundle::Catalogue::parse(QStringLiteral("en"), json, &problem)) << json.constData();
        EXPECT_FALSE(problem.isEmpty()) << json.constData();
    }
}

TEST(StringBundleLoading, ListsEveryCatalogueFileInNameOrderAndKeepsUnreadableOnesWithoutATable)
{
    testkit::TempHome folder;
    folder.write(QStringLiteral("strings/pt-PT.json"), R"({"Scanning": "A analisar"})");
    folder.write(QStringLiteral("strings/en.json"), R"({})");
    folder.write(QStringLiteral("strings/De.json"), R"({"Scanning": "Suche")"); // cut short
    folder.write(QStringLiteral("strings/notes.txt"), "not a catalogue");

    const StringBundle bundle = StringBundle::load(folder.abs(QStringLiteral("strings")));
    EXPECT_EQ(bundle.localisations(), (QStringList{"De", "en", "pt-PT"}));
    EXPECT_FALSE(bundle.catalogue(QStringLiteral("De")));
    ASSERT_TRUE(bundle.catalogue(QStringLiteral("pt-PT")));
    EXPECT_EQ(bundle.catalogue(QStringLiteral("pt-PT"))->find(QStringLiteral("Scanning"))->text,
              QStringLiteral("A analisar"));
    EXPECT_FALSE(bundle.catalogue(QStringLiteral("pt-pt"))) << "codes are names, matched exactly";
}

TEST(StringBundleLoading, AMissingFolderGivesAnEmptyBundle)
{
    testkit::TempHome folder;
    EXPECT_TRUE(StringBundle::load(folder.abs(QStringLiteral("absent"))).isEmpty());
    EXPECT_TRUE(StringBundle().isEmpty());
    EXPECT_TRUE(StringBundle().localisations().isEmpty());
}

TEST(StringBundleLoading, TheEngineCataloguesAreBuiltIntoTheProgram)
{
    const StringBundle bundle = StringBundle::load(QStringLiteral(":/strings"));
    EXPECT_EQ(bundle.localisations(), (QStringList{"de", "en", "es", "fr", "pt-PT"}));
    for (const QString& code : bundle.localisations())
        EXPECT_TRUE(bundle.catalogue(code)) << code.toStdString() << " does not parse";
    const auto* english = bundle.catalogue(QStringLiteral("en"));
    ASSERT_TRUE(english);
    ASSERT_TRUE(english->find(QStringLiteral("count.items")));
    EXPECT_EQ(english->find(QStringLiteral("count.items"))->form(QStringLiteral("one")), QStringLiteral("%d item"));
}

} // namespace plenwick

/*
 * Covers CoreStrings: choosing a catalogue of a StringBundle for a language, looking a key up
 * across an ordered list of bundles, process-wide lookups with an override language and an
 * application catalogue folder, plural forms picked by a count, and a placeholder formatter.
 * Helpers build in-memory catalogues. The CoreStringsTest fixture pairs a LanguageOverride with a
 * TearDown that clears the application folder, so process-wide settings do not carry between
 * tests. Lookups fall back from the chosen language to English, then to the key itself, and a
 * threaded test checks that reads stay whole while the settings change.
 */
#include "Support/CoreStrings.h"

#include "Support/LanguageOverride.h"
#include "Support/TestKit.h"

#include <gtest/gtest.h>
#include <atomic>
#include <ostream>
#include <thread>
#include <vector>

namespace plenwick {

namespace {

// Each text becomes an entry whose second member is left default, giving a catalogue of one
// language from a plain key-to-text map.
StringBundle::Catalogue table(const char* language, QHash<QString, QString> texts)
{
    QHash<QString, StringBundle::Catalogue::Entry> entries;
    for (auto it = texts.begin(); it != texts.end(); ++it)
        entries.insert(it.key(), {it.value(), {}});
    return StringBundle::Catalogue(QString::fromUtf8(language), entries);
}

// The catalogues are empty and named only by code, which is all the narrowing tests need to see
// which language is chosen.
StringBundle bundleOf(const QStringList& codes)
{
    QList<StringBundle::Catalogue> catalogues;
    for (const QString& code : codes)
        catalogues.append(StringBundle::Catalogue(code, {}));
    return StringBundle(catalogues);
}

// Leaves the process-wide settings as each test found them.
class CoreStringsTest : public ::testing::Test {
protected:
    // Clearing the folder after each test stops one test's application texts from answering
    // lookups in the next.
    void TearDown() override { CoreStrings::setApplicationCatalogues(QString()); }

    // nullopt starts each test with no language override.
    testkit::LanguageOverride language{std::nullopt};
};

} // namespace

struct NarrowingCase {
    QStringList localisations;
    const char* language;
    const char* chosen; // nullptr: the bundle itself
};

std::ostream& operator<<(std::ostream& out, const NarrowingCase& c)
{
    return out << c.language << " among " << c.localisations.join(u',').toStdString();
}

class Narrowing : public ::testing::TestWithParam<NarrowingCase> {};

TEST_P(Narrowing, ChoosesTheLocalisationOfALanguage)
{
    const NarrowingCase c = GetParam();
    const StringBundle bundle = bundleOf(c.localisations);
    const auto* chosen = CoreStrings::catalogue(bundle, QString::fromUtf8(c.language));
    if (!c.chosen) {
        EXPECT_EQ(chosen, nullptr);
    } else {
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->language(), QString::fromUtf8(c.chosen));
    }
}

// Matching ignores case, so PT-pt finds pt-PT. pt-PT with only pt offered falls back to the base
// language, and en-GB likewise falls back to en. A bare pt among pt-BR and pt-PT picks pt-BR, the
// one listed first. An unoffered or empty language, or a bundle with no catalogues, gives nullptr.
INSTANTIATE_TEST_SUITE_P(Cases, Narrowing,
                         ::testing::Values(NarrowingCase{{"en", "pt", "es"}, "pt-PT", "pt"},
                                           NarrowingCase{{"en", "pt-PT"}, "PT-pt", "pt-PT"},
                                           NarrowingCase{{"en", "pt-BR", "pt-PT"}, "pt-pt", "pt-PT"},
                                           NarrowingCase{{"en", "pt-BR", "pt-PT"}, "pt", "pt-BR"},
                                           NarrowingCase{{"de", "en"}, "EN", "en"},
                                           NarrowingCase{{"de", "en"}, "en-GB", "en"},
                                           NarrowingCase{{"de", "en"}, "it", nullptr},
                                           NarrowingCase{{"de", "en"}, "", nullptr}, NarrowingCase{{}, "en", nullptr}));

TEST(Narrowing, AChosenLocalisationThatCannotBeReadLeavesTheBundleItself)
{
    testkit::TempHome folder;
    folder.write(QStringLiteral("strings/en.json"), "{}");
    folder.write(QStringLiteral("strings/pt-PT.json"), "{ broken");
    const StringBundle bundle = StringBundle::load(folder.abs(QStringLiteral("strings")));
    // The pt-PT file fails to parse, so no catalogue is chosen for it, and asking for plain pt
    // gives nullptr too instead of falling back to en.
    EXPECT_EQ(CoreStrings::catalogue(bundle, QStringLiteral("pt-PT")), nullptr);
    EXPECT_EQ(CoreStrings::catalogue(bundle, QStringLiteral("pt")), nullptr);
}

TEST(Translation, TheEngineAnswersFirstAndTheApplicationFillsItsGaps)
{
    const StringBundle engine({table("fr", {{"Both", "Les deux (moteur)"}})});
    const StringBundle application({table("fr", {{"Both", "Les deux (app)"}, {"Only app", "Seulement l'app"}})});
    const QList<StringBundle> candidates{engine, application};
    const auto lookup = [&](const char* key) {
        // The last argument is the list of preferred languages, left empty because fr is given
        // directly.
        const auto found = CoreStrings::translation(QString::fromUtf8(key), candidates, QStringLiteral("fr"), {});
        return found ? found->entry.text : QStringLiteral("<none>");
    };
    EXPECT_EQ(lookup("Both"), QStringLiteral("Les deux (moteur)"));
    EXPECT_EQ(lookup("Only app"), QStringLiteral("Seulement l'app"));
    EXPECT_EQ(lookup("Nobody"), QStringLiteral("<none>"));
}

TEST(Translation, ATranslationInTheChosenLanguageBeatsAnyEnglishTable)
{
    // The engine's English table has the key, the engine's French one does not, the
    // application's French one does: French wins, from the second candidate.
    const StringBundle engine({table("en", {{"Key", "English text"}}), table("fr", {})});
    const StringBundle application({table("fr", {{"Key", "Texte"}})});
    const auto found = CoreStrings::translation(QStringLiteral("Key"), {engine, application}, QStringLiteral("fr"), {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->entry.text, QStringLiteral("Texte"));
    // The result reports the language of the table that answered, here the application's fr.
    EXPECT_EQ(found->language, QStringLiteral("fr"));

    // Nobody has it in French: the English table answers before the key itself would.
    const auto english = CoreStrings::translation(QStringLiteral("Key"), {engine}, QStringLiteral("fr"), {});
    ASSERT_TRUE(english);
    EXPECT_EQ(english->entry.text, QStringLiteral("English text"));
    EXPECT_EQ(english->language, QStringLiteral("en"));
}

TEST(Translation, WithoutAnOverrideTheBundleAnswersInTheUsersLanguage)
{
    const StringBundle bundle(
        {table("de", {{"Key", "Schlüssel"}}), table("en", {{"Key", "Key"}}), table("fr", {{"Key", "Clé"}})});
    const auto in = [&](const std::optional<QString>& language, const QStringList& preferred) {
        const auto found = CoreStrings::translation(QStringLiteral("Key"), {bundle}, language, preferred);
        return found ? found->entry.text : QStringLiteral("<none>");
    };
    // fr-CA narrows to fr. it-IT has no table, so the next preference, de-DE, picks de. C matches
    // none, and the English table answers.
    EXPECT_EQ(in(std::nullopt, {"fr-CA", "en"}), QStringLiteral("Clé"));
    EXPECT_EQ(in(std::nullopt, {"it-IT", "de-DE"}), QStringLiteral("Schlüssel"));
    EXPECT_EQ(in(std::nullopt, {"C"}), QStringLiteral("Key"));
    // An override no bundle offers narrows nothing.
    EXPECT_EQ(in(QStringLiteral("it"), {"fr"}), QStringLiteral("Clé"));
    // An override of DE matches the de table whatever its case, and it beats the preferred fr.
    EXPECT_EQ(in(QStringLiteral("DE"), {"fr"}), QStringLiteral("Schlüssel"));
}

TEST_F(CoreStringsTest, AnEmptyKeyStaysEmptyAndAnUnknownKeyReadsAsItself)
{
    // An empty key comes back empty, with or without an override, instead of being looked up.
    EXPECT_EQ(CoreStrings::localized(QString()), QString());
    CoreStrings::setOverrideLanguage(QStringLiteral("fr"));
    EXPECT_EQ(CoreStrings::localized(QString()), QString());
    EXPECT_EQ(CoreStrings::localized(QStringLiteral("A sentence no catalogue has")),
              QStringLiteral("A sentence no catalogue has"));
    CoreStrings::setOverrideLanguage(QStringLiteral("xx"));
    EXPECT_EQ(CoreStrings::localized(QStringLiteral("A sentence no catalogue has")),
              QStringLiteral("A sentence no catalogue has"));
}

TEST_F(CoreStringsTest, TheOverrideTakesEffectAtTheNextLookupAndCanBeCleared)
{
    testkit::TempHome folder;
    folder.write(QStringLiteral("app/pt-PT.json"),
                 R"({"Sentence only the application has": "Frase que só a aplicação tem"})");
    folder.write(QStringLiteral("app/de.json"),
                 R"({"Sentence only the application has": "Satz, den nur die Anwendung hat"})");
    // Lookups now also read the per-language JSON files of this folder; the fixture's TearDown
    // undoes it.
    CoreStrings::setApplicationCatalogues(folder.abs(QStringLiteral("app")));
    const QString key = QStringLiteral("Sentence only the application has");

    EXPECT_FALSE(CoreStrings::overrideLanguage());
    CoreStrings::setOverrideLanguage(QStringLiteral("pt-PT"));
    EXPECT_EQ(CoreStrings::overrideLanguage(), QStringLiteral("pt-PT"));
    EXPECT_EQ(CoreStrings::localized(key), QStringLiteral("Frase que só a aplicação tem"));
    // The override is matched without regard to case. A bare pt narrows to pt-PT, the only
    // Portuguese file, and de-AT falls back to de.
    CoreStrings::setOverrideLanguage(QStringLiteral("PT-pt"));
    EXPECT_EQ(CoreStrings::localized(key), QStringLiteral("Frase que só a aplicação tem"));
    CoreStrings::setOverrideLanguage(QStringLiteral("pt"));
    EXPECT_EQ(CoreStrings::localized(key), QStringLiteral("Frase que só a aplicação tem"));
    CoreStrings::setOverrideLanguage(QStringLiteral("de-AT"));
    EXPECT_EQ(CoreStrings::localized(key), QStringLiteral("Satz, den nur die Anwendung hat"));

    CoreStrings::setOverrideLanguage(std::nullopt);
    EXPECT_FALSE(CoreStrings::overrideLanguage());
    // Without the override the user's language answers: the C locale of CI has no catalogue.
    if (CoreStrings::preferredLanguages() == QStringList{QStringLiteral("C")}) {
        EXPECT_EQ(CoreStrings::localized(key), key);
    }

    CoreStrings::setOverrideLanguage(QStringLiteral("pt-PT"));
    // With the folder cleared, even a set override finds nothing, which shows the text came only
    // from that folder.
    CoreStrings::setApplicationCatalogues(QString());
    EXPECT_EQ(CoreStrings::localized(key), key);
}

TEST_F(CoreStringsTest, LooksUpFirstThenFillsTheTranslation)
{
    testkit::TempHome folder;
    // The French text reorders the arguments with %2$@ and %1$@; the arguments fill the
    // translation, not the key.
    folder.write(QStringLiteral("app/fr.json"), R"({"%@ of %@ removed": "%2$@ : %1$@ supprimés"})");
    CoreStrings::setApplicationCatalogues(folder.abs(QStringLiteral("app")));
    CoreStrings::setOverrideLanguage(QStringLiteral("fr"));
    EXPECT_EQ(CoreStrings::localizedf(QStringLiteral("%@ of %@ removed"), "3 GB", QStringLiteral("5 GB")),
              QStringLiteral("5 GB : 3 GB supprimés"));
    CoreStrings::setOverrideLanguage(std::nullopt);
    // With no override and no such key in the folder, the key itself serves as the format: %d
    // takes 2 and %@ takes "them".
    EXPECT_EQ(CoreStrings::localizedf(QStringLiteral("Kept %d of %@"), 2, "them"), QStringLiteral("Kept 2 of them"));
}

TEST_F(CoreStringsTest, ASentenceThatFollowsANumberTakesTheFormOfThatNumber)
{
    testkit::TempHome folder;
    // English gives "together" an empty "one" form, and the cases expect that empty text back
    // rather than the key.
    folder.write(
        QStringLiteral("app/en.json"),
        R"({"%lld boxes moved": {"one": "%lld box moved", "other": "%lld boxes moved"}, "together": {"one": "", "other": "together"}})");
    folder.write(
        QStringLiteral("app/fr.json"),
        R"({"%lld boxes moved": {"one": "%lld boîte déplacée", "many": "%lld de boîtes déplacées", "other": "%lld boîtes déplacées"}, "Plain": "Simple"})");
    CoreStrings::setApplicationCatalogues(folder.abs(QStringLiteral("app")));
    const QString moved = QStringLiteral("%lld boxes moved");
    struct Case {
        const char* language;
        const char* key;
        qint64 count;
        const char* form;
    };
    // The count only picks a form: the returned text still holds %lld unfilled.
    const Case cases[] = {
        {"en", "%lld boxes moved", 1, "%lld box moved"},
        {"en", "%lld boxes moved", 0, "%lld boxes moved"},
        {"en", "%lld boxes moved", 2, "%lld boxes moved"},
        {"en", "together", 1, ""},
        {"en", "together", 5, "together"},
        // French says "one" for 0 too, and "many" for whole millions.
        {"fr", "%lld boxes moved", 0, "%lld boîte déplacée"},
        {"fr", "%lld boxes moved", 1000000, "%lld de boîtes déplacées"},
        {"fr", "%lld boxes moved", 7, "%lld boîtes déplacées"},
        // A plain text reads the same for every number; a key nobody has reads as itself.
        {"fr", "Plain", 1, "Simple"},
        {"fr", "Nowhere", 1, "Nowhere"},
        // A language without the key falls back to the English forms.
        {"de", "%lld boxes moved", 1, "%lld box moved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.key + " " + std::to_string(c.count));
        CoreStrings::setOverrideLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(CoreStrings::counted(QString::fromUtf8(c.key), c.count), QString::fromUtf8(c.form));
    }
    // Read without a number, the sentence takes its "other" form.
    CoreStrings::setOverrideLanguage(QStringLiteral("en"));
    // Read without a number, the sentence's "other" form is also the key itself.
    EXPECT_EQ(CoreStrings::localized(moved), moved);
    // An empty key stays empty for counted as well.
    EXPECT_EQ(CoreStrings::counted(QString(), 1), QString());
}

struct FormatCase {
    const char* format;
    // Strings and integers of several widths convert to FormatArg directly in the case lists.
    QList<FormatArg> args;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const FormatCase& c)
{
    return out << "'" << c.format << "' with " << c.args.size() << " arguments";
}

class Formatter : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formatter, FillsPlaceholdersWithoutPrintf)
{
    const FormatCase c = GetParam();
    EXPECT_EQ(CoreStrings::format(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected));
}

// %@, %d, %i and %u, with an l or ll prefix, take the next argument in turn. A missing argument
// leaves the placeholder as written, surplus arguments are ignored, and a string given for %d goes
// in as it is. n$ takes the n-th argument, and a plain %@ after positional ones still takes the
// first. %3$ beyond the arguments and %0$ stay as text. %% becomes %, while a lone % is kept. %s,
// %x, %5d, %n, %f and %lllld are left untouched, and placeholders inside arguments are not
// expanded.
INSTANTIATE_TEST_SUITE_P(
    Cases, Formatter,
    ::testing::Values(
        FormatCase{"%@ and %d", {"cats", 3}, "cats and 3"},
        FormatCase{"%@ and %@", {"one"}, "one and %@"}, // missing argument
        FormatCase{"%lld left", {}, "%lld left"}, FormatCase{"%d item", {7, "surplus", 9}, "7 item"}, // surplus ignored
        FormatCase{"%lld bytes", {quint64(18446744073709551615ULL)}, "18446744073709551615 bytes"},
        FormatCase{"%ld, %i, %u, %lu, %llu", {-1, 2, 3u, 4ul, quint64(5)}, "-1, 2, 3, 4, 5"},
        FormatCase{"%d", {"text for a number"}, "text for a number"},
        FormatCase{"%@", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        FormatCase{"%2$@ before %1$@", {"a", "b"}, "b before a"}, FormatCase{"%1$@ %1$@ %@", {"x", "y"}, "x x x"},
        FormatCase{"%3$@ is missing", {"a", "b"}, "%3$@ is missing"}, FormatCase{"%0$@ %1$", {"a"}, "%0$@ %1$"},
        FormatCase{"100%% sure, 50% off, 5%", {"unused"}, "100% sure, 50% off, 5%"},
        FormatCase{"%s %x %5d %n %f", {"a", 1}, "%s %x %5d %n %f"}, FormatCase{"%lllld", {1}, "%lllld"},
        FormatCase{"%@", {"%@ inside an argument"}, "%@ inside an argument"}, FormatCase{"", {"a"}, ""}));

// Readers may see only the key or the French text, never an empty or partial value, while the main
// thread flips the override and reloads the folder.
TEST_F(CoreStringsTest, LookupsStaySoundWhileTheOverrideChanges)
{
    testkit::TempHome folder;
    folder.write(QStringLiteral("app/fr.json"), R"({"Hello": "Bonjour"})");
    CoreStrings::setApplicationCatalogues(folder.abs(QStringLiteral("app")));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            while (!stop) {
                const QString text = CoreStrings::localized(QStringLiteral("Hello"));
                if (text != u"Hello" && text != u"Bonjour")
                    ++wrong;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        CoreStrings::setOverrideLanguage(i % 2 ? std::optional<QString>(QStringLiteral("fr")) : std::nullopt);
        // Reloading the same folder every 500 steps makes readers race a catalogue swap as well as
        // the override changes.
        if (i % 500 == 0)
            CoreStrings::setApplicationCatalogues(folder.abs(QStringLiteral("app")));
    }
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace plenwick

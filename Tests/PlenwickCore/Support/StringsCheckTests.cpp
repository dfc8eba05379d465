// The catalogue check program on a small source tree of its own: two sources, an engine pair
// and one interface catalogue, first holding one of each problem, then mended.
#include "Support/Plural.h"
#include "Support/TestKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

struct CheckRun {
    int exitCode = -1;
    QStringList lines;
};

CheckRun runCheck(const QString& root)
{
    const testkit::ProgramOutput output =
        testkit::runProgram(QStringLiteral(PLENWICK_STRINGS_CHECK), {QStringLiteral("--root"), root});
    return {output.status, QString::fromUtf8(output.out).split(u'\n', Qt::SkipEmptyParts)};
}

// Every counted phrase with the forms a language uses, each "%d", except those `replaced`
// gives in full: so the fixture's only plural problems are the ones a test writes in.
QString countedPhrases(bool many, const QHash<QString, QString>& replaced)
{
    QString text;
    for (const QString& key : Plural::keys()) {
        const QString forms = replaced.value(key,
                                             many ? QStringLiteral(R"({"one": "%d", "other": "%d", "many": "%d"})")
                                                  : QStringLiteral(R"({"one": "%d", "other": "%d"})"));
        text += QStringLiteral("  \"%1\": %2,\n").arg(key, forms);
    }
    return text;
}

// A catalogue of `entries`, each line ending in a comma.
QByteArray catalogue(const QString& entries)
{
    return QStringLiteral("{\n%1\n}\n").arg(entries.chopped(2)).toUtf8();
}

// The engine source looks texts up and marks them in each form the reader must understand.
const char* engineSource = R"cpp(
#include "Support/CoreStrings.h"
QString a() { return CoreStrings::localized(QStringLiteral("Used " "once")); }
QString b(qint64 n) { return CoreStrings::localizedf(u"%@ of %lld", QStringLiteral("x"), n); }
static const QString marked = PLENWICK_TEXT("Remove %@ from this Mac?");
QString c(const QString& name) { return CoreStrings::localized(name) + CoreStrings::localizedf("%@ in %@", 1, 2); }
// CoreStrings::localized(QStringLiteral("Commented out"))
/* PLENWICK_TEXT("Also commented out") */
const int million = 1'000'000;
QString d() { return CoreStrings::localized(QStringLiteral("Scan \"now\"\u2026")); }
)cpp";

const char* interfaceSource = R"cpp(
#include "InterfaceStrings.h"
QString e() { return InterfaceStrings::localized(QStringLiteral("Clean up")); }
QString f(const QString& key) { return InterfaceStrings::localized(key); }
QString g() { return CoreStrings::localized(QStringLiteral("Looked up by the engine")); }
)cpp";

// The Linux wording and English spelling tables the check reads its words from, between other
// sections.
const char* glossary = R"md(# Words
## Linux wording
| Key holds | Reads on Linux |
|---|---|
| "this Mac" | "this computer" |
| "Finder" | "the file manager" |
## English spelling
| Key holds | Reads |
|---|---|
| "cleanup" | "clean-up" | the noun |
## Languages
| "Used once" | "not a Linux word" |
)md";

void writeTree(const testkit::TempHome& root, const QString& english, const QString& french, const QString& german)
{
    root.write(QStringLiteral("Sources/PlenwickCore/Engine.cpp"), engineSource);
    root.write(QStringLiteral("Sources/PlenwickApp/Interface.cpp"), interfaceSource);
    root.write(QStringLiteral("Resources/Strings/GLOSSARY.md"), glossary);
    root.write(QStringLiteral("Resources/Strings/en.json"), catalogue(english));
    root.write(QStringLiteral("Resources/Strings/fr.json"), catalogue(french));
    root.write(QStringLiteral("Resources/InterfaceStrings/de.json"), catalogue(german));
}

const QString items = QStringLiteral("count.items");
const QString files = QStringLiteral("count.files");

// The French texts of these trees set a no-break space (U+00A0) before "?" and ";" and inside
// « », as French typography does and the check asks.
TEST(StringsCheck, ReportsEachProblemOnceAndExitsWithOne)
{
    testkit::TempHome root;
    const QString english =
        countedPhrases(false, {{files, QStringLiteral(R"({"one": "%d file", "other": "%d files", "many": "%d"})")}})
        + QStringLiteral(R"(  "Remove %@ from this Mac?": "Remove %@ from this computer?",
  "Used once": "Used just once",
)");
    const QString french =
        countedPhrases(true,
                       {{items, QString::fromUtf8(R"({"one": "%d élément", "other": "%d éléments"})")},
                        {files,
                         QString::fromUtf8(
                             R"({"one": "un fichier", "other": "%d fichiers", "many": "%d de fichiers"})")}})
        + QString::fromUtf8(R"(  "Used once": "Utilisé une fois",
  "Used once": "Utilisé une seule fois",
  "%@ of %lld": "%1$@ sur %2$d",
  "%@ in %@": "%2$@ dans %1$@",
  "Remove %@ from this Mac?": "Supprimer %@ de cet ordinateur ?",
  "Nobody asks this": "Personne ne le demande",
)");
    const QString german = QString::fromUtf8(R"(  "__probe__": "de",
  "Clean up": "",
)");
    writeTree(root, english, french, german);

    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 1);
    const QStringList expected{
        QStringLiteral("Resources/Strings/en.json: English entry rewrites no Linux word: Used once"),
        QStringLiteral("Resources/Strings/en.json: plural form \"many\" never used: count.files"),
        QStringLiteral("Resources/Strings/fr.json: duplicate key: Used once"),
        QStringLiteral("Resources/Strings/fr.json: missing key: Looked up by the engine"),
        QString::fromUtf8("Resources/Strings/fr.json: missing key: Scan \"now\"…"),
        QStringLiteral("Resources/Strings/fr.json: plural form \"many\" missing: count.items"),
        QStringLiteral("Resources/Strings/fr.json: plural form \"one\" without one count placeholder: count.files"),
        QStringLiteral("Resources/Strings/fr.json: placeholder mismatch: %@ of %lld"),
        QStringLiteral("Resources/Strings/fr.json: unused key: Nobody asks this"),
        QStringLiteral("Resources/InterfaceStrings/de.json: empty value: Clean up"),
        QStringLiteral("10 problems in 3 catalogues"),
    };
    QStringList sorted = run.lines;
    QStringList wanted = expected;
    sorted.sort();
    wanted.sort();
    EXPECT_EQ(sorted, wanted) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(run.lines.value(run.lines.size() - 1), expected.last());
}

// The catalogues of the first test with every problem mended.
QString cleanEnglish()
{
    return countedPhrases(false, {}) + QStringLiteral(R"(  "Remove %@ from this Mac?": "Remove %@ from this computer?",
)");
}

// Every sentence French needs but the counted ones.
QString cleanFrenchSentences()
{
    return QString::fromUtf8(R"(  "Used once": "Utilisé une fois",
  "Looked up by the engine": "Cherché par le moteur",
  "Scan \"now\"…": "Analyser « maintenant »…",
  "%@ of %lld": "%1$@ sur %2$lld",
  "%@ in %@": "%2$@ dans %1$@",
  "Remove %@ from this Mac?": "Supprimer %@ de cet ordinateur ?",
)");
}

QString cleanGerman()
{
    return QString::fromUtf8(R"(  "__probe__": "de",
  "Clean up": "Aufräumen",
)");
}

// The tree of the first test with every problem mended.
void writeCleanTree(const testkit::TempHome& root)
{
    const QString french =
        countedPhrases(true,
                       {{files,
                         QString::fromUtf8(
                             R"({"one": "%d fichier", "other": "%d fichiers", "many": "%d de fichiers"})")}})
        + cleanFrenchSentences();
    writeTree(root, cleanEnglish(), french, cleanGerman());
}

TEST(StringsCheck, ACleanTreeExitsWithZero)
{
    testkit::TempHome root;
    writeCleanTree(root);

    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 0) << run.lines.join(u'\n').toStdString();
    EXPECT_EQ(run.lines, QStringList{QStringLiteral("0 problems in 3 catalogues")});
}

TEST(StringsCheck, EachSpellingOfAnInterfaceLookupFindsItsKeyOnItsSide)
{
    struct Case {
        const char* source;
        const char* problem;
    };
    const Case cases[] = {
        {R"(text("Plain"))", "Resources/InterfaceStrings/de.json: missing key: Plain"},
        {R"(text(QStringLiteral("Filled %@"), {name}))", "Resources/InterfaceStrings/de.json: missing key: Filled %@"},
        {R"(plenwick::text(u"Counted %lld", n, {n}))", "Resources/InterfaceStrings/de.json: missing key: Counted %lld"},
        {R"(engineText("Engine word"))", "Resources/Strings/fr.json: missing key: Engine word"},
        {R"(engineText("Engine %@ of %@", {name, n}))", "Resources/Strings/fr.json: missing key: Engine %@ of %@"},
        {R"(engineText(QStringLiteral("Engine %lld"), n, {n}))", "Resources/Strings/fr.json: missing key: Engine %lld"},
        {R"(text(selected ? PLENWICK_TEXT("Marked") : name))",
         "Resources/InterfaceStrings/de.json: missing key: Marked"},
    };
    for (const Case& c : cases) {
        testkit::TempHome root;
        writeCleanTree(root);
        root.write(QStringLiteral("Sources/PlenwickApp/Spelling.cpp"),
                   QByteArray("QString shown(const QString& name, qint64 n, bool selected) { return ") + c.source
                       + "; }\n");

        const CheckRun run = runCheck(root.path());
        EXPECT_EQ(run.exitCode, 1) << c.source;
        EXPECT_EQ(run.lines, (QStringList{QString::fromUtf8(c.problem), QStringLiteral("1 problem in 3 catalogues")}))
            << c.source;
    }
}

TEST(StringsCheck, WithoutTheGlossaryTableNoEnglishEntryPasses)
{
    testkit::TempHome root;
    writeTree(root, cleanEnglish(), QString(), cleanGerman());
    root.write(QStringLiteral("Resources/Strings/GLOSSARY.md"), "# Words\n");
    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.lines.contains(QStringLiteral("Resources/Strings/GLOSSARY.md: no Linux wording table: ")));
    EXPECT_TRUE(run.lines.contains(
        QStringLiteral("Resources/Strings/en.json: English entry rewrites no Linux word: Remove %@ from this Mac?")));
}

// What an English reader is shown never holds a word the program spells otherwise: a key that
// holds it needs an English entry that rewrites it, in every counted form; a command's own word
// stays.
TEST(StringsCheck, EnglishTextsSpellTheWordsAsTheGlossaryDoes)
{
    testkit::TempHome root;
    writeCleanTree(root);
    root.write(QStringLiteral("Sources/PlenwickCore/Spelled.cpp"), R"cpp(
QString k() { return CoreStrings::localized(QStringLiteral("Review cleanup")); }
QString l() { return CoreStrings::localized(QStringLiteral("Cleanup history")); }
QString m() { return CoreStrings::localized(QStringLiteral("No matching cleanups")); }
QString n(qint64 c) { return CoreStrings::counted(QStringLiteral("%lld cleanups"), c); }
QString o() { return CoreStrings::localized(QStringLiteral("Runs brew cleanup")); }
QString p() { return CoreStrings::localized(QStringLiteral("Cleanups of this Mac")); }
)cpp");
    const QString english = cleanEnglish() + QStringLiteral(R"(  "Cleanup history": "Clean-up history",
  "No matching cleanups": "No matching Cleanups",
  "%lld cleanups": {"one": "%lld clean-up", "other": "%lld cleanups"},
  "Cleanups of this Mac": "Clean-ups of this computer",
)");
    const QString french = countedPhrases(true, {}) + cleanFrenchSentences()
        + QString::fromUtf8(R"(  "Review cleanup": "Vérifier le nettoyage",
  "Cleanup history": "Historique des nettoyages",
  "No matching cleanups": "Aucun nettoyage correspondant",
  "%lld cleanups": {"one": "%lld nettoyage", "other": "%lld nettoyages", "many": "%lld de nettoyages"},
  "Runs brew cleanup": "Lance brew cleanup",
  "Cleanups of this Mac": "Nettoyages de cet ordinateur",
)");
    root.write(QStringLiteral("Resources/Strings/en.json"), catalogue(english));
    root.write(QStringLiteral("Resources/Strings/fr.json"), catalogue(french));

    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 1);
    QStringList sorted = run.lines;
    sorted.sort();
    const QString problem = QStringLiteral("Resources/Strings/en.json: English text spells \"cleanup\" (write "
                                           "\"clean-up\"): ");
    EXPECT_EQ(sorted,
              (QStringList{QStringLiteral("3 problems in 3 catalogues"), problem + "%lld cleanups",
                           problem + "No matching cleanups", problem + "Review cleanup"}))
        << run.lines.join(u'\n').toStdString();
}

// The noun "clean" of some keys reads "clean-up" after the glossary's words ("an automatic
// clean", "the clean"); the verb and a text already written "clean-up" pass.
TEST(StringsCheck, TheNounCleanReadsCleanUpAsTheGlossarySpellsIt)
{
    testkit::TempHome root;
    writeCleanTree(root);
    root.write(QStringLiteral("Resources/Strings/GLOSSARY.md"),
               QByteArray(glossary).replace("| \"cleanup\" | \"clean-up\" | the noun |\n",
                                            "| \"cleanup\" | \"clean-up\" | the noun |\n"
                                            "| \"automatic clean\" | \"automatic clean-up\" | |\n"
                                            "| \"the clean\" | \"the clean-up\" | |\n"
                                            "| \"every clean\" | \"every clean-up\" | |\n"));
    root.write(QStringLiteral("Sources/PlenwickCore/Nouns.cpp"), R"cpp(
QString k() { return CoreStrings::localized(QStringLiteral("Automatic clean paused")); }
QString l() { return CoreStrings::localized(QStringLiteral("Add %@ to the clean")); }
QString m() { return CoreStrings::localized(QStringLiteral("Every clean")); }
QString n() { return CoreStrings::localized(QStringLiteral("Clean %@")); }
QString o() { return CoreStrings::localized(QStringLiteral("Nothing to clean")); }
QString p() { return CoreStrings::localized(QStringLiteral("The cleaner stopped")); }
QString q() { return CoreStrings::localized(QStringLiteral("Start the clean-up")); }
)cpp");
    const QString english = cleanEnglish() + QStringLiteral(R"(  "Add %@ to the clean": "Add %@ to the clean-up",
  "Every clean": "Every clean",
)");
    const QString french = countedPhrases(true,
                                          {{files,
                                            QString::fromUtf8(R"({"one": "%d fichier", "other": "%d )"
                                                              R"(fichiers", "many": "%d de fichiers"})")}})
        + cleanFrenchSentences() + QString::fromUtf8(R"(  "Automatic clean paused": "Nettoyage automatique en pause",
  "Add %@ to the clean": "Ajouter %@ au nettoyage",
  "Every clean": "Chaque nettoyage",
  "Clean %@": "Nettoyer %@",
  "Nothing to clean": "Rien à nettoyer",
  "The cleaner stopped": "Le nettoyeur s’est arrêté",
  "Start the clean-up": "Lancer le nettoyage",
)");
    root.write(QStringLiteral("Resources/Strings/en.json"), catalogue(english));
    root.write(QStringLiteral("Resources/Strings/fr.json"), catalogue(french));

    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 1);
    QStringList sorted = run.lines;
    sorted.sort();
    EXPECT_EQ(sorted,
              (QStringList{QStringLiteral("2 problems in 3 catalogues"),
                           QStringLiteral("Resources/Strings/en.json: English text spells \"automatic clean\" "
                                          "(write \"automatic clean-up\"): Automatic clean paused"),
                           QStringLiteral("Resources/Strings/en.json: English text spells \"every clean\" (write "
                                          "\"every clean-up\"): Every clean")}))
        << run.lines.join(u'\n').toStdString();
}

TEST(StringsCheck, SentencesThatFollowANumberGiveEachFormTheirLanguageUses)
{
    testkit::TempHome root;
    writeTree(root, cleanEnglish(), QString(), cleanGerman());
    root.write(QStringLiteral("Sources/PlenwickCore/Counted.cpp"), R"cpp(
QString h(qint64 n) { return CoreStrings::counted(QStringLiteral("%lld copies moved; %lld failed"), n); }
QString i(qint64 n) { return CoreStrings::counted(QStringLiteral("between them"), n); }
QString j(qint64 n) { return CoreStrings::counted(QStringLiteral("in each of the %@"), n); }
)cpp");
    const QString english =
        cleanEnglish()
        + QStringLiteral(
            R"(  "%lld copies moved; %lld failed": {"one": "%lld copy moved; %lld failed", "other": "%lld copies moved; %lld failed"},
  "between them": {"one": "", "other": "between them"},
  "in each of the %@": {"one": "", "other": "in each of the %@"},
)");
    const QString french =
        countedPhrases(true, {}) + cleanFrenchSentences()
        + QString::fromUtf8(
            R"(  "%lld copies moved; %lld failed": {"one": "%lld copie déplacée ; %lld en échec", "other": "%lld copies ; %@"},
  "between them": {"one": "", "other": "au total", "many": "au total", "few": "peu"},
  "in each of the %@": "dans chacun des %@",
)");
    root.write(QStringLiteral("Resources/Strings/en.json"), catalogue(english));
    root.write(QStringLiteral("Resources/Strings/fr.json"), catalogue(french));

    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.exitCode, 1);
    QStringList sorted = run.lines;
    sorted.sort();
    // A sentence may say nothing for a count only when it has nothing to fill; French needs its
    // "many"; every form keeps the key's placeholders; a plain text stays a plain text.
    EXPECT_EQ(sorted,
              (QStringList{
                  QStringLiteral("4 problems in 3 catalogues"),
                  QStringLiteral("Resources/Strings/en.json: empty value: in each of the %@"),
                  QStringLiteral("Resources/Strings/fr.json: plural form \"few\" never used: between them"),
                  QStringLiteral(
                      "Resources/Strings/fr.json: plural form \"many\" missing: %lld copies moved; %lld failed"),
                  QStringLiteral("Resources/Strings/fr.json: plural form \"other\" placeholder mismatch: %lld copies "
                                 "moved; %lld failed"),
              }))
        << run.lines.join(u'\n').toStdString();
}

// French keeps a no-break space (or the narrow one) before ";", ":", "?" and "!" and inside « »,
// in every text of a French catalogue: a plain space or none is one problem for its key; a
// colon that is no punctuation is let be. Other languages set no such space.
TEST(StringsCheck, FrenchSetsANoBreakSpaceBeforeEachTallMark)
{
    struct Case {
        const char* text;
        const char* problem; // none: the text passes
    };
    const Case cases[] = {
        {"Pourquoi\u00a0?", nullptr},
        {"Attention\u202f! Suite\u00a0; fin\u00a0: oui", nullptr},
        {"Vraiment\u00a0?!", nullptr},
        {"Ouvrez trash:/// vers 09:41", nullptr},
        {"Voir «\u00a0Les plus gros\u00a0»", nullptr},
        {"Pourquoi ?", "no no-break space before \"?\""},
        {"Pourquoi?", "no no-break space before \"?\""},
        {"Attention !", "no no-break space before \"!\""},
        {"Destination : ici", "no no-break space before \":\""},
        {"Verrouillé ; git ne le supprime pas", "no no-break space before \";\""},
        {": au début", "no no-break space before \":\""},
        {"Voir « Les plus gros »", "no no-break space inside « »"},
        {"Voir «\u00a0Les plus gros »", "no no-break space inside « »"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testkit::TempHome root;
        writeCleanTree(root);
        QString sentences = cleanFrenchSentences();
        sentences.replace(QString::fromUtf8("Utilisé une fois"), QString::fromUtf8(c.text));
        root.write(QStringLiteral("Resources/Strings/fr.json"), catalogue(countedPhrases(true, {}) + sentences));

        const CheckRun run = runCheck(root.path());
        if (!c.problem) {
            EXPECT_EQ(run.exitCode, 0) << run.lines.join(u'\n').toStdString();
            continue;
        }
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines,
                  (QStringList{QStringLiteral("Resources/Strings/fr.json: ") + QString::fromUtf8(c.problem)
                                   + QStringLiteral(": Used once"),
                               QStringLiteral("1 problem in 3 catalogues")}))
            << run.lines.join(u'\n').toStdString();
    }

    // A counted form is a French text too, and one key with two faults is one problem.
    testkit::TempHome root;
    writeCleanTree(root);
    root.write(
        QStringLiteral("Resources/Strings/fr.json"),
        catalogue(
            countedPhrases(
                true,
                {{files,
                  QString::fromUtf8(
                      R"({"one": "%d fichier", "other": "%d fichiers", "many": "%d de fichiers ! vraiment ?"})")}})
            + cleanFrenchSentences()));
    // German asks a question without one.
    root.write(QStringLiteral("Resources/InterfaceStrings/de.json"),
               catalogue(QString::fromUtf8("  \"__probe__\": \"de\",\n  \"Clean up\": \"Bereinigen?\",\n")));
    const CheckRun run = runCheck(root.path());
    EXPECT_EQ(run.lines,
              (QStringList{QStringLiteral("Resources/Strings/fr.json: no no-break space before \"!\": count.files"),
                           QStringLiteral("1 problem in 3 catalogues")}))
        << run.lines.join(u'\n').toStdString();
}

} // namespace
} // namespace plenwick

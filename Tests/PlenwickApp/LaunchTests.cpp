// Switches, the locale probe, the interface languages and the launch task's order.
#include "LaunchOptions.h"
#include "LaunchTask.h"
#include "PlenwickApp.h"
#include "ProgramFacts.h"
#include "Desktop/QtTranslations.h"
#include "Snapshot.h"
#include "InterfaceStrings.h"
#include "Support/AppFixture.h"
#include "Demo/DemoReport.h"
#include "Support/CoreStrings.h"
#include "Support/Plural.h"
#include "Support/ProgramRun.h"
#include "Support/QtValues.h"
#include "Support/WidgetTestKit.h"

#include <QDir>
#include <QKeySequence>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace plenwick {
namespace {

// Builds a command line the way the program receives it, program name first: argv({"-h"}) gives
// "plenwick", "-h", so each case lists only what follows the name.
QStringList argv(std::initializer_list<const char*> arguments)
{
    QStringList list{QStringLiteral("plenwick")};
    for (const char* argument : arguments)
        list.append(QString::fromUtf8(argument));
    return list;
}

// One row of the switch table: the arguments and every field LaunchOptions::parse is expected to
// set from them. A nullopt snapshot means snapshot mode must stay off, and eject holds the volume
// path expected verbatim.
struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool probe;
    std::optional<QString> snapshot; // relative to the current folder
    bool demo;
    bool validation;
    std::optional<QString> eject;
};

// The rows pin how a value is taken: the word after a value switch is its value whatever it reads,
// so "--snapshot --validation" makes "--validation" the folder and, as the row expects, still
// turns validation on. A value switch with nothing after it sets nothing, only the first
// "--snapshot" counts, "--name=value" and other capitalisations are not switches, and a value with
// a space stays one argument.
TEST(LaunchOptions, SwitchesAreWholeCaseSensitiveArgumentsWithTheirValueAfterTheFirst)
{
    const SwitchCase cases[] = {
        {"nothing", argv({}), false, std::nullopt, false, false, std::nullopt},
        {"probe with snapshot", argv({"--probe-locale", "--snapshot", "out"}), true, QStringLiteral("out"), false,
         false, std::nullopt},
        {"snapshot last: no snapshot mode", argv({"--demo-data", "--snapshot"}), false, std::nullopt, true, false,
         std::nullopt},
        {"another switch taken as the folder", argv({"--snapshot", "--validation"}), false,
         QStringLiteral("--validation"), false, true, std::nullopt},
        {"first occurrence wins", argv({"--snapshot", "a", "--snapshot", "b"}), false, QStringLiteral("a"), false,
         false, std::nullopt},
        {"no equals form", argv({"--snapshot=out", "--eject-after-launch=/media/x"}), false, std::nullopt, false, false,
         std::nullopt},
        {"case matters", argv({"--Demo-Data", "--VALIDATION", "--Probe-Locale"}), false, std::nullopt, false, false,
         std::nullopt},
        {"eject", argv({"--eject-after-launch", "/media/disk image"}), false, std::nullopt, false, false,
         QStringLiteral("/media/disk image")},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty environment is passed so no variable set where the tests run can change these
        // rows.
        const LaunchOptions options = LaunchOptions::parse(c.arguments, QProcessEnvironment());
        EXPECT_EQ(options.probeLocale, c.probe);
        // The snapshot folder is expected as an absolute path: "out" must come back as the current
        // folder joined with "out", so parse resolves it against QDir::current rather than keeping
        // the text.
        EXPECT_EQ(options.snapshotDirectory,
                  c.snapshot ? std::optional<QString>(QDir::current().absoluteFilePath(*c.snapshot)) : std::nullopt);
        EXPECT_EQ(options.demoData, c.demo);
        EXPECT_EQ(options.validation, c.validation);
        EXPECT_EQ(options.ejectAfterLaunch, c.eject);
    }
}

// Only presence matters: inserted with an empty value the variable still turns noInstallPrompt on,
// and with it absent the flag stays off.
TEST(LaunchOptions, TheInstallPromptVariableCountsByPresence)
{
    // A default-built QProcessEnvironment holds no variables, unlike the system's, so the first
    // check starts from a known absence.
    QProcessEnvironment environment;
    EXPECT_FALSE(LaunchOptions::parse(argv({}), environment).noInstallPrompt);
    environment.insert(QStringLiteral("PLENWICK_NO_INSTALL_PROMPT"), QString());
    EXPECT_TRUE(LaunchOptions::parse(argv({}), environment).noInstallPrompt);
}

// The value must be a parenthesised list: "(de, en)" gives two codes with the space dropped, and
// "(\"pt-PT\")" loses its quotes. "()", a bare word, or no value gives no list. The list is
// returned only in snapshot mode, so without "--snapshot" the same switch yields nullopt.
TEST(LaunchOptions, SnapshotLanguagesComeFromAnOldStyleList)
{
    struct Case {
        const char* name;
        QStringList arguments;
        std::optional<QStringList> languages;
    };
    const Case cases[] = {
        {"two", argv({"--snapshot", "out", "-AppleLanguages", "(de, en)"}), QStringList{"de", "en"}},
        {"quoted", argv({"--snapshot", "out", "-AppleLanguages", "(\"pt-PT\")"}), QStringList{"pt-PT"}},
        {"empty list", argv({"--snapshot", "out", "-AppleLanguages", "()"}), std::nullopt},
        {"not a list", argv({"--snapshot", "out", "-AppleLanguages", "de"}), std::nullopt},
        {"nothing after it", argv({"--snapshot", "out", "-AppleLanguages"}), std::nullopt},
        {"outside snapshot mode", argv({"-AppleLanguages", "(de)"}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LaunchOptions::parse(c.arguments, {}).snapshotLanguages(), c.languages);
    }
}

// request walks the arguments in order, and the first one that is not a run argument decides the
// kind; each value switch swallows the next word whatever it reads. Traced: in "--snapshot --help
// --snapshot" the first --snapshot takes "--help" as its value and the second has nothing after
// it, so the kind is missingValue. Qt's own switches pass with one or two dashes, and its value
// switches swallow a word too ("-platform --bogus"); the program's own need two dashes.
TEST(LaunchOptions, TheCommandLineAsksForARunTheUsageTheVersionOrNothing)
{
    using Kind = LaunchOptions::Request::Kind;
    struct Case {
        const char* name;
        QStringList arguments;
        Kind kind;
        QString argument;
    };
    const Case cases[] = {
        {"nothing", argv({}), Kind::run, {}},
        {"every switch with its value",
         argv({"--demo-data", "--validation", "--snapshot", "out", "-AppleLanguages", "(de, en)",
               "--eject-after-launch", "/media/disk", "--probe-locale"}),
         Kind::run,
         {}},
        {"help", argv({"--demo-data", "--help"}), Kind::help, "--help"},
        {"short help", argv({"-h"}), Kind::help, "-h"},
        {"version", argv({"--version", "--help"}), Kind::version, "--version"},
        {"the first decides", argv({"--help", "--bogus"}), Kind::help, "--help"},
        {"an unknown switch first", argv({"--bogus", "--help"}), Kind::unknown, "--bogus"},
        {"a value whatever it reads",
         argv({"--snapshot", "--help", "--eject-after-launch", "--bogus", "-AppleLanguages", "--version"}),
         Kind::run,
         {}},
        // A switch that takes a value, with nothing after it: the pictures, the language or the
        // eject it asks for would silently not happen.
        {"the snapshot switch last", argv({"--demo-data", "--snapshot"}), Kind::missingValue, "--snapshot"},
        {"the eject switch last", argv({"--eject-after-launch"}), Kind::missingValue, "--eject-after-launch"},
        {"the languages switch last", argv({"--snapshot", "out", "-AppleLanguages"}), Kind::missingValue,
         "-AppleLanguages"},
        {"a value switch as the last value", argv({"--snapshot", "--eject-after-launch"}), Kind::run, {}},
        {"a value switch before a help", argv({"--snapshot", "--help", "--snapshot"}), Kind::missingValue,
         "--snapshot"},
        {"an unknown switch before a value switch last", argv({"--bogus", "--snapshot"}), Kind::unknown, "--bogus"},
        {"Qt's value switch last", argv({"--demo-data", "-platform"}), Kind::missingValue, "-platform"},
        {"case matters", argv({"--Help"}), Kind::unknown, "--Help"},
        {"no equals form", argv({"--snapshot=out"}), Kind::unknown, "--snapshot=out"},
        {"no single dash for the program's own", argv({"-demo-data"}), Kind::unknown, "-demo-data"},
        {"Qt's own, one dash or two",
         argv({"-platform", "offscreen", "--style", "fusion", "-style=fusion", "-reverse", "--display", ":1",
               "-session", "1-2-3", "-qmljsdebugger=port:1", "-name", "plenwick", "--nograb"}),
         Kind::run,
         {}},
        {"a value of Qt's", argv({"-platform", "--bogus"}), Kind::run, {}},
        {"not Qt's", argv({"-sync"}), Kind::unknown, "-sync"},
        {"a plain argument", argv({"--demo-data", "Downloads"}), Kind::unknown, "Downloads"},
        {"a lone dash", argv({"-"}), Kind::unknown, "-"},
        {"an empty argument", argv({""}), Kind::unknown, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LaunchOptions::Request request = LaunchOptions::request(c.arguments);
        // Compared as int so a failing row prints the kinds as readable numbers.
        EXPECT_EQ(int(request.kind), int(c.kind));
        EXPECT_EQ(request.argument, c.argument);
    }
}

// Value switches are looked for with their placeholder, DIR or VOLUME, so the usage must show what
// value each one takes.
TEST(LaunchOptions, TheUsageNamesEverySwitchAndTheEnvironmentVariable)
{
    const QString usage = LaunchOptions::usage();
    for (const QString& name :
         {LaunchOptions::probeLocaleSwitch, LaunchOptions::snapshotSwitch + QStringLiteral(" DIR"),
          LaunchOptions::appleLanguagesSwitch, LaunchOptions::demoDataSwitch, LaunchOptions::validationSwitch,
          LaunchOptions::ejectAfterLaunchSwitch + QStringLiteral(" VOLUME"), LaunchOptions::noInstallPromptVariable,
          LaunchOptions::helpSwitch, LaunchOptions::versionSwitch})
        EXPECT_TRUE(usage.contains(name)) << name.toStdString();
    // Every line fits a terminal of 80 columns.
    for (const QString& line : usage.split(u'\n'))
        EXPECT_LE(line.size(), 80) << line.toStdString();
}

// The built program, run in a home of its own.
testkit::ProgramRun runProgram(const QStringList& arguments, const QString& home)
{
    // The path comes from the PLENWICK_PROGRAM macro; the returned run carries the exit status and
    // both output streams checked below.
    return testkit::runWithoutDisplay(QStringLiteral(PLENWICK_PROGRAM), arguments, home);
}

// Help and version exit 0 and print only to standard output: help prints exactly the usage, and
// version prints "Plenwick ", the version and a newline. A refused command line exits 2, prints
// nothing to standard output, and writes one error line followed by the full usage to standard
// error.
TEST(Program, TheUsageAndTheVersionNeedNoDisplayAndAnUnknownSwitchOrAMissingValueOpensNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The home is a fresh, empty subfolder, so the last check can show that no refused start wrote
    // anything there.
    const QString home = folder.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));

    const testkit::ProgramRun help = runProgram({QStringLiteral("--help")}, home);
    EXPECT_EQ(help.status, 0) << help.err.toStdString();
    EXPECT_EQ(help.out, LaunchOptions::usage().toUtf8());
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const testkit::ProgramRun version = runProgram({QStringLiteral("--version")}, home);
    EXPECT_EQ(version.status, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, "Plenwick " + ProgramFacts::version().toUtf8() + "\n");

    // Nothing starts: no pictures drawn, nothing written in the home.
    const QString pictures = folder.filePath(QStringLiteral("pictures"));
    // Each stray follows a valid snapshot request, so a start that ignored it would draw into the
    // pictures folder. "--demo" is no switch of the program, and "pictures" is a plain word.
    for (const QString& stray : {QStringLiteral("--demo"), QStringLiteral("pictures")}) {
        SCOPED_TRACE(stray.toStdString());
        const testkit::ProgramRun unknown =
            runProgram({QStringLiteral("--demo-data"), QStringLiteral("--snapshot"), pictures, stray}, home);
        EXPECT_EQ(unknown.status, 2);
        EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.toStdString();
        // The message turns on the leading dash alone: "--demo" gets "unknown switch", and
        // "pictures" gets "unexpected argument".
        const QByteArray line =
            stray.startsWith(u'-') ? "plenwick: unknown switch \"" : "plenwick: unexpected argument \"";
        EXPECT_EQ(unknown.err, line + stray.toUtf8() + "\"\n" + LaunchOptions::usage().toUtf8());
    }
    // A switch without its value is refused the same way, whichever it is.
    for (const QStringList& arguments : {QStringList{QStringLiteral("--demo-data"), QStringLiteral("--snapshot")},
                                         QStringList{QStringLiteral("--eject-after-launch")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const testkit::ProgramRun missing = runProgram(arguments, home);
        EXPECT_EQ(missing.status, 2);
        EXPECT_TRUE(missing.out.isEmpty()) << missing.out.toStdString();
        // The quoted name is the last argument, the switch left without its value.
        EXPECT_EQ(missing.err,
                  "plenwick: switch \"" + arguments.last().toUtf8() + "\" needs a value\n"
                      + LaunchOptions::usage().toUtf8());
    }
    // Every refused command line named this folder for pictures, so its absence shows no run got
    // as far as drawing.
    EXPECT_FALSE(QFileInfo::exists(pictures));
    // Hidden entries count too, so a settings file written into the home would also fail the
    // check.
    EXPECT_TRUE(QDir(home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// --- The locale probe ------------------------------------------------------------------------------

TEST(ProgramFacts, ThePreferredLocalisationsFollowTheStoredListThenTheSystem)
{
    // The shipped catalogues are exactly these five codes, in this order; every case below picks
    // from them.
    const StringBundle bundle = ProgramFacts::localisations();
    EXPECT_EQ(bundle.localisations(),
              (QStringList{QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"),
                           QStringLiteral("pt-PT")}));
    struct Case {
        QStringList stored;
        QStringList system;
        QStringList expected;
    };
    // The stored list leads and the system list follows, each entry matched to a catalogue and
    // kept once. Traced: "de", "de-Latn-DE" and "de-DE" all land on "de" and "en-US" on "en",
    // giving "de", "en". "pt-BR" finds only "pt-PT", and "ja" and "ko" match nothing, so "en" is
    // the fallback.
    const Case cases[] = {
        {{}, {"de", "de-Latn-DE", "de-DE", "en", "en-US"}, {"de", "en"}},
        {{"fr"}, {"de", "en"}, {"fr", "de", "en"}},
        {{"pt-BR"}, {}, {"pt-PT"}},
        {{}, {"ja", "ko"}, {"en"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramFacts::preferredLocalizations(bundle, c.stored, c.system), c.expected);
    // Each interface catalogue answers the probe with its own code.
    EXPECT_EQ(ProgramFacts::probeLine(bundle, {QStringLiteral("de"), QStringLiteral("en")}),
              QStringLiteral("de,en de"));
    EXPECT_EQ(ProgramFacts::probeLine(bundle, {QStringLiteral("pt-PT")}), QStringLiteral("pt-PT pt-PT"));

    // The only catalogue, "en", holds just "Scan", so the entry the probe asks for is absent and
    // the line ends in "MISSING" instead of a code.
    const StringBundle unprobed(
        {StringBundle::Catalogue(QStringLiteral("en"), {{QStringLiteral("Scan"), {QStringLiteral("Scan"), {}}}})});
    EXPECT_EQ(ProgramFacts::probeLine(unprobed, {QStringLiteral("en")}), QStringLiteral("en MISSING"));
}

// Unlike snapshotLanguages, this list honours -AppleLanguages in any mode. The three sources are
// joined with repeats dropped and first places kept: "(\"pt-PT\", en)" with the system's "en-US",
// "en" gives "pt-PT", "en", "en-US". A value that is not a closed, non-empty parenthesised list is
// skipped as if the switch were absent.
TEST(ProgramFacts, TheStartLanguagesAreLedByTheCommandLineListThenTheStoredOneThenTheSystem)
{
    const QStringList system{QStringLiteral("en-US"), QStringLiteral("en")};
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"argument list", argv({"-AppleLanguages", "(de)"}), {"fr"}, {"de", "fr", "en-US", "en"}},
        {"quoted list of two",
         argv({"--demo-data", "-AppleLanguages", "(\"pt-PT\", en)"}),
         {},
         {"pt-PT", "en", "en-US"}},
        {"stored list", argv({}), {"fr", "es"}, {"fr", "es", "en-US", "en"}},
        {"neither", argv({}), {}, {"en-US", "en"}},
        {"malformed list", argv({"-AppleLanguages", "de"}), {"fr"}, {"fr", "en-US", "en"}},
        {"unclosed list", argv({"-AppleLanguages", "(de"}), {}, {"en-US", "en"}},
        {"empty list", argv({"-AppleLanguages", "()"}), {"fr"}, {"fr", "en-US", "en"}},
        {"switch as the last argument", argv({"--validation", "-AppleLanguages"}), {"fr"}, {"fr", "en-US", "en"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProgramFacts::startLanguages(c.arguments, c.stored, system), c.expected);
    }
}

// The start's languages for one test; the system's come back afterwards.
class StartLanguages {
public:
    // The options are parsed with an empty environment and handed to setStartLanguages with the
    // preferences, the same inputs a launch gives it.
    StartLanguages(const QStringList& arguments, const Preferences& preferences)
    {
        PlenwickApp::setStartLanguages(LaunchOptions::parse(arguments, {}), preferences);
    }
    // Destruction runs even when an EXPECT in the block fails, since EXPECT does not leave the
    // block, so the next block never sees this one's list.
    ~StartLanguages() { CoreStrings::setPreferredLanguages({}); }
};

TEST(PlenwickApp, AGermanStartListReachesEngineTextsInterfaceTextsAndCountedPhrases)
{
    testkit::guiApplication();
    // The override and the interface language are saved here and put back at the end, because they
    // outlive this test.
    const auto previousOverride = CoreStrings::overrideLanguage();
    const auto previousInterface = InterfaceStrings::language();
    // An in-memory store means only what the test writes is read; nothing comes from a real
    // account's settings.
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    const Preferences preferences(defaults, QStringLiteral("/home/nobody"));
    {
        const QStringList arguments = argv({"-AppleLanguages", "(de)"});
        const StartLanguages start(arguments, preferences);
        // Called after the start list is set, as at launch. With nothing stored under the language
        // key it leaves the engine's override empty, so the German below comes from the start list
        // alone.
        PlenwickApp::applyLanguages(LaunchOptions::parse(arguments, {}), preferences);
        EXPECT_EQ(CoreStrings::preferredLanguages().first(), QStringLiteral("de"));
        // No language chosen in Settings: no override, the start list decides.
        EXPECT_FALSE(CoreStrings::overrideLanguage());
        EXPECT_EQ(CoreStrings::localized(QStringLiteral("unknown")), QStringLiteral("unbekannt"));
        EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("About Plenwick")), QStringLiteral("Über Plenwick"));
        EXPECT_EQ(InterfaceStrings::shownLanguage(), QStringLiteral("de"));
        // Qt's key names follow: the menus' and the panel's captions read "Strg".
        EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText), QStringLiteral("Strg+R"));
        // Seven takes German's plural form of the counted phrase.
        EXPECT_EQ(Plural::changes(7), QStringLiteral("7 nicht committete Änderungen"));
        QStringList signalTexts;
        // Gathers every safety signal of the sample's projects; through value_or, a project
        // without a safety value counts as having no signals.
        for (const Project& project : DemoReport::projects())
            for (const SafetySignal& signal : project.safety.value_or(ProjectSafety()).signals)
                signalTexts << signal.text();
        // The joined texts go into the failure message so a wrong or untranslated wording can be
        // seen.
        EXPECT_TRUE(signalTexts.contains(QStringLiteral("7 nicht committete Änderungen im Arbeitsverzeichnis")))
            << signalTexts.join(u'|').toStdString();
    }
    {
        // A stored French list, as Settings leaves it, without any switch.
        defaults->setTextList(Preferences::appleLanguagesKey, {QStringLiteral("fr")});
        // No switch is given, so the stored French list leads the start languages.
        const StartLanguages start(argv({}), preferences);
        // French counts zero with the singular, as it does one; two takes the plural, and a
        // million takes "de" before the noun.
        const QStringList expected{QStringLiteral("0 fichier"), QStringLiteral("1 fichier"),
                                   QStringLiteral("2 fichiers"), QStringLiteral("1000000 de fichiers")};
        EXPECT_EQ((QStringList{Plural::files(0), Plural::files(1), Plural::files(2), Plural::files(1000000)}),
                  expected);
    }
    // The saved languages go back, and the catalogues and Qt translations are reset, so later
    // tests in the same process do not read German or French.
    CoreStrings::setOverrideLanguage(previousOverride);
    InterfaceStrings::setLanguage(previousInterface);
    CoreStrings::setApplicationCatalogues(QString());
    QtTranslations::install(QString());
}

// clockFor gives a fixed clock only for pictures of the sample, "--demo-data" with "--snapshot".
// The sample alone, validation, or pictures of a real scan get a callable that tests false.
TEST(PlenwickApp, OnlyPicturesOfTheSampleStopTheClockTheSampleAloneKeepsItRunning)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool fixed;
    };
    const Case cases[] = {
        {"plain", argv({}), false},
        {"sample", argv({"--demo-data"}), false},
        {"sampleValidation", argv({"--demo-data", "--validation"}), false},
        {"picturesOfTheSample", argv({"--demo-data", "--snapshot", "out"}), true},
        {"picturesOfAScan", argv({"--snapshot", "out"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = PlenwickApp::clockFor(LaunchOptions::parse(c.arguments, {}));
        EXPECT_EQ(bool(clock), c.fixed);
        if (clock) {
            // The fixed clock answers with the sample's anchor time.
            EXPECT_EQ(clock(), DemoReport::anchor());
        }
    }
}

// A language chosen in Settings sets both the engine's override and the interface language. The
// switch always leads the interface; it overrides the engine only in snapshot mode, where "(de,
// en)" makes "de" win over the chosen "fr". In snapshot mode the empty list "()" counts as no
// switch, so "fr" stays for both.
TEST(PlenwickApp, LanguagesAtStartFollowThePreferencesAndInSnapshotModeTheSwitch)
{
    const auto previousOverride = CoreStrings::overrideLanguage();
    const auto previousInterface = InterfaceStrings::language();
    auto defaults = std::make_shared<InMemoryDefaultsStore>();
    const Preferences preferences(defaults, QStringLiteral("/home/nobody"));
    struct Case {
        const char* name;
        std::optional<QString> chosen;
        QStringList stored;
        QStringList arguments;
        std::optional<QString> engine;
        std::optional<QString> interface;
    };
    const Case cases[] = {
        {"system", std::nullopt, {}, argv({}), std::nullopt, std::nullopt},
        {"chosen", QStringLiteral("fr"), {"fr"}, argv({}), QStringLiteral("fr"), QStringLiteral("fr")},
        // The switch leads the interface's list in every mode; the engine's override only in
        // snapshot mode.
        {"switch outside snapshot mode",
         QStringLiteral("fr"),
         {"fr"},
         argv({"-AppleLanguages", "(de)"}),
         QStringLiteral("fr"),
         QStringLiteral("de")},
        {"switch in snapshot mode",
         QStringLiteral("fr"),
         {"fr"},
         argv({"--snapshot", "out", "-AppleLanguages", "(de, en)"}),
         QStringLiteral("de"),
         QStringLiteral("de")},
        {"empty list in snapshot mode",
         QStringLiteral("fr"),
         {"fr"},
         argv({"--snapshot", "out", "-AppleLanguages", "()"}),
         QStringLiteral("fr"),
         QStringLiteral("fr")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One store serves every row, so the chosen language is removed first and the stored list
        // is overwritten, empty or not; otherwise a row would inherit the row before it.
        defaults->remove(Preferences::languageKey);
        if (c.chosen)
            defaults->setText(Preferences::languageKey, *c.chosen);
        defaults->setTextList(Preferences::appleLanguagesKey, c.stored);
        PlenwickApp::applyLanguages(LaunchOptions::parse(c.arguments, {}), preferences);
        EXPECT_EQ(CoreStrings::overrideLanguage(), c.engine);
        EXPECT_EQ(InterfaceStrings::language(), c.interface);
    }
    // The last row leaves the interface in French, so this shows the chosen language reaching
    // translated text, not only the stored setting.
    EXPECT_EQ(InterfaceStrings::localized(QStringLiteral("Scan again")), QStringLiteral("Analyser à nouveau"));
    CoreStrings::setOverrideLanguage(previousOverride);
    InterfaceStrings::setLanguage(previousInterface);
    CoreStrings::setApplicationCatalogues(QString());
}

// --- The launch task ---------------------------------------------------------------------------

class LaunchOrder : public testkit::AppFixture {
protected:
    // Steps that write down their names; the first scan is the gated fake's.
    LaunchTask::Steps recordingSteps()
    {
        // Each step only appends its name to the log and returns an already finished future, so
        // the task moves straight on and the log shows the order in which it called them.
        LaunchTask::Steps steps;
        steps.printProbeLine = [this] { log << QStringLiteral("probe"); };
        // Records the status instead of ending the process, so the test keeps running and can read
        // the log.
        steps.exit = [this](int status) { log << QStringLiteral("exit %1").arg(status); };
        steps.renderSnapshot = [this](AppModel&, const QString& folder) {
            log << QStringLiteral("render ") + QDir(folder).dirName();
            // Returns renderStatus, which a row sets to 1 to act as a run where not every picture
            // was written; the task then exits with that status.
            return QtFuture::makeReadyFuture(renderStatus);
        };
        steps.ejectLaunchVolumeIfRequested = [this] {
            log << QStringLiteral("eject");
            return QtFuture::makeReadyFuture();
        };
        steps.offerInstallIfNeeded = [this] {
            log << QStringLiteral("offer");
            return QtFuture::makeReadyFuture();
        };
        steps.requestNotificationPermission = [this] {
            log << QStringLiteral("permission");
            return QtFuture::makeReadyFuture();
        };
        return steps;
    }

    // Runs one launch from scratch and returns the names it logged. Scans and reports are logged
    // from the model's signals because they are not steps. "schedule" is added only after the task
    // is done, if the scheduler started, so it always comes last and says nothing about when it
    // started; the second test checks that timing.
    QStringList run(const QStringList& arguments, bool onboarded, bool scheduled)
    {
        log.clear();
        preferences->setHasCompletedOnboarding(onboarded);
        preferences->setScheduledScansEnabled(scheduled);
        // A new schedule for each run makes the start count begin at zero for this row.
        schedule = std::make_shared<testkit::FakeSchedule>();
        testkit::StagedModel& model = makeModel();
        // Logs "scan" on every phase change that leaves the model scanning.
        QObject::connect(&model, &AppModel::phaseChanged, [this, &model] {
            if (model.phase().isScanning())
                log << QStringLiteral("scan");
        });
        QObject::connect(&model, &AppModel::reportChanged, [this] { log << QStringLiteral("report"); });
        LaunchTask task(model, LaunchOptions::parse(arguments, {}), recordingSteps());
        const QFuture<void> done = task.run();
        // Checked with EXPECT rather than ASSERT, so the log still comes back for comparison.
        EXPECT_TRUE(await(done));
        if (schedule->starts > 0)
            log << QStringLiteral("schedule");
        return log;
    }

    QStringList log;
    int renderStatus = 0;
};

TEST_F(LaunchOrder, EachModeRunsItsStepsInOrder)
{
    // The gated scan is opened with an empty report, so each row's first scan finishes without the
    // test releasing it.
    scan.open(testkit::reportOf({}));
    struct Case {
        const char* name;
        QStringList arguments;
        bool onboarded;
        bool scheduled;
        QStringList steps;
        int renderStatus = 0;
    };
    // Probe mode prints and exits before anything else, even with "--snapshot". Snapshot mode
    // scans, draws and exits without ejecting, offering or scheduling. A normal start asks for
    // notification permission only when scheduled scans are on, yet starts the scheduler either
    // way; without onboarding there is no first scan. Validation and the sample skip both the
    // permission and the scheduler.
    const Case cases[] = {
        {"probe wins over snapshot", argv({"--probe-locale", "--snapshot", "out"}), true, true, {"probe", "exit 0"}},
        {"snapshot", argv({"--snapshot", "out"}), false, true, {"scan", "report", "render out", "exit 0"}},
        {"normal start", argv({}), true, true, {"eject", "offer", "scan", "report", "permission", "schedule"}},
        {"scheduled scans off", argv({}), true, false, {"eject", "offer", "scan", "report", "schedule"}},
        {"onboarding not done", argv({}), false, true, {"eject", "offer", "permission", "schedule"}},
        {"pictures not all written",
         argv({"--snapshot", "out"}),
         false,
         true,
         {"scan", "report", "render out", "exit 1"},
         1},
        {"validation", argv({"--validation"}), true, true, {"eject", "offer", "scan", "report"}},
        // Scheduled runs would scan and clean the real disk under the sample.
        {"demo data", argv({"--demo-data"}), true, true, {"eject", "offer", "scan", "report"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the run, because the render step reads the field when the task calls it.
        renderStatus = c.renderStatus;
        EXPECT_EQ(run(c.arguments, c.onboarded, c.scheduled), c.steps);
    }
}

// The scan is held open here, so the test can look while the first scan is still running.
TEST_F(LaunchOrder, TheSchedulerStartsOnlyAfterTheWholeFirstScan)
{
    testkit::StagedModel& model = makeModel();
    LaunchTask task(model, LaunchOptions::parse(argv({}), {}), recordingSteps());
    const QFuture<void> done = task.run();
    ASSERT_TRUE(scan.waitStarted(1));
    // A short wait lets queued events run, so a scheduler started before the scan ends would show
    // up in starts.
    QTest::qWait(20);
    EXPECT_EQ(schedule->starts, 0);
    EXPECT_FALSE(done.isFinished());
    // Only now does the held scan finish, with an empty report; the task can complete and start
    // the scheduler after this point.
    scan.release(0, testkit::reportOf({}));
    ASSERT_TRUE(await(done));
    EXPECT_EQ(schedule->starts, 1);
    EXPECT_TRUE(model.report().has_value());

    // Shown again with a report: no second first scan.
    LaunchTask again(model, LaunchOptions::parse(argv({}), {}), recordingSteps());
    // A second launch on the same model, which now holds a report, must not scan again: the scan
    // count stays at one while the scheduler starts a second time.
    ASSERT_TRUE(await(again.run()));
    EXPECT_EQ(scan.started(), 1u);
    EXPECT_EQ(schedule->starts, 2);
}

} // namespace
} // namespace plenwick

/*
 * Exercises the pure decisions behind the Settings screen through SettingsLogic's static
 * functions, with no view built. Most tests hold a table of cases and check each row against one
 * function. Module rows are judged from a hand-built ScanReport, and the switches and their count
 * are checked against the scanning panel's list from FrameLogic. Project roots are checked against
 * a temporary home laid out with real folders, links and a mounted volume. Toolchain detection
 * runs against FakeModule instances that count how often they were asked and how many contexts
 * were built for them.
 */
#include "Screens/Settings/SettingsLogic.h"

#include "Screens/Frame/FrameLogic.h"

#include "InterfaceStrings.h"
#include "Modules/ScanModule.h"
#include "Support/CoreStrings.h"
#include "DateText.h"
#include "Settings/Preferences.h"
#include "Support/Findings.h"
#include "Support/LanguageOverride.h"
#include "Support/TestKit.h"
#include "Support/WidgetTestKit.h"

#include <QDir>
#include <QTimeZone>
#include <algorithm>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

using testkit::TempHome;

// Adds nothing to testkit::WidgetTest; every test below runs with that fixture's setup and
// teardown alone.
class SettingsLogicTest : public testkit::WidgetTest {};

TEST_F(SettingsLogicTest, AModuleShowsItsSizeNotInstalledOrNothing)
{
    ScanReport report;
    // Docker appears twice and Go twice: the expectations hold only if the first result of an
    // identifier is read. For example, Docker's first result sums 2,500,000,000 and 700,000,000 to
    // 3,200,000,000 bytes, shown as "3.2 GB", so findings classified safe and review both count
    // toward the size.
    report.modules = {
        ModuleResult(ModuleID::docker,
                     {testkit::finding(QStringLiteral("a"), ModuleID::docker, Classification::safe, 2'500'000'000),
                      testkit::finding(QStringLiteral("b"), ModuleID::docker, Classification::review, 700'000'000)},
                     {}, true),
        ModuleResult(ModuleID::go, {}, {}, true),
        ModuleResult(ModuleID::rust, {}, {}, false),
        // The engine could not be asked: nothing found is not nothing there.
        ModuleResult(ModuleID::docker, {},
                     {UnreachableLocation(QStringLiteral("docker"), UnreachableLocation::Reason::toolchainNotRunning,
                                          QStringLiteral("Start the Docker daemon and scan again."))},
                     true),
        // A place left out on purpose leaves what was measured as measured.
        ModuleResult(ModuleID::projects, {},
                     {UnreachableLocation(QStringLiteral("/h/deep/down"), UnreachableLocation::Reason::searchDepth,
                                          QStringLiteral("Add it as a project root."))},
                     true),
        // Something found where a place could not be read: what was found is what it holds.
        ModuleResult(ModuleID::homebrew,
                     {testkit::finding(QStringLiteral("d"), ModuleID::homebrew, Classification::safe, 5'000'000)},
                     {UnreachableLocation(QStringLiteral("/h/brew"), UnreachableLocation::Reason::permissionDenied,
                                          QStringLiteral("Check the permissions."))},
                     true),
        // A second result of an identifier is never read: the first one speaks for it.
        ModuleResult(ModuleID::go, {testkit::finding(QStringLiteral("c"), ModuleID::go, Classification::safe, 9)}, {},
                     true),
    };
    // A report of nullopt stands for no scan yet, and a status of nullopt for a row that shows
    // nothing at all.
    struct Case {
        std::optional<ScanReport> report;
        ModuleID id;
        std::optional<QString> status;
    };
    // Without a report no module has a status. Go's first result, with no findings, reads "0 B"
    // even though a later Go result holds 9 bytes. Rust, given false as its last argument, reads
    // "not installed", and Xcode, which the report never mentions, reads nothing.
    const QList<Case> cases{
        {std::nullopt, ModuleID::docker, std::nullopt}, {report, ModuleID::docker, QStringLiteral("3.2 GB")},
        {report, ModuleID::go, QStringLiteral("0 B")},  {report, ModuleID::rust, QStringLiteral("not installed")},
        {report, ModuleID::xcode, std::nullopt},
    };
    // Removing the first entry makes the unreachable Docker result the first Docker one, so its
    // toolchainNotRunning reason decides the status.
    ScanReport notAsked = report;
    notAsked.modules.removeFirst(); // the Docker that answered
    // A searchDepth reason still lets Projects read "0 B", and Homebrew's permissionDenied place
    // does not hide the 5,000,000 bytes it found, shown as "5.0 MB".
    const QList<Case> more{
        {notAsked, ModuleID::docker, QStringLiteral("tool not running")},
        {notAsked, ModuleID::projects, QStringLiteral("0 B")},
        {notAsked, ModuleID::homebrew, QStringLiteral("5.0 MB")},
    };
    for (const Case& c : more)
        EXPECT_EQ(SettingsLogic::moduleStatus(c.report, c.id), c.status) << rawValue(c.id).toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(SettingsLogic::moduleStatus(c.report, c.id), c.status) << rawValue(c.id).toStdString();

    // A module switched off that the scan left out reads as nothing, not as "not installed"; one
    // switched off since the scan keeps what the scan found of it.
    const QList<Case> switchedOff{
        {report, ModuleID::rust, std::nullopt},
        {report, ModuleID::docker, QStringLiteral("3.2 GB")},
        {report, ModuleID::go, QStringLiteral("0 B")},
    };
    // The third argument marks the module as switched off. Rust, which the scan reported as not
    // installed, then shows nothing, while Docker and Go keep the sizes the scan measured.
    for (const Case& c : switchedOff)
        EXPECT_EQ(SettingsLogic::moduleStatus(c.report, c.id, true), c.status) << rawValue(c.id).toStdString();
}

TEST_F(SettingsLogicTest, TheSwitchesAndTheirCountListWhatTheScanningPanelLists)
{
    // Linux keeps no Xcode data and no crash reports in the home folder: neither is offered.
    const QList<ModuleID> listed = SettingsLogic::listedModules();
    // QList equality compares element by element, so the settings list must match the panel's list
    // in order as well as in content.
    EXPECT_EQ(listed, FrameLogic::panelModules({}));
    EXPECT_FALSE(listed.contains(ModuleID::xcode));
    EXPECT_FALSE(listed.contains(ModuleID::system));
    EXPECT_EQ(listed.size(), 12);
    struct Case {
        QSet<ModuleID> disabled;
        QString count;
    };
    // Counts are taken out of the 12 listed modules only. Disabling Go and Docker gives 12 − 2 =
    // 10. Xcode and System are not listed here, so disabling them leaves 12. Of Xcode and Rust,
    // only Rust is subtracted, giving 11.
    const QList<Case> cases{
        {{}, QStringLiteral("12 of 12 on")},
        {{ModuleID::go, ModuleID::docker}, QStringLiteral("10 of 12 on")},
        // A module switched off where it had a place counts nowhere here.
        {{ModuleID::xcode, ModuleID::system}, QStringLiteral("12 of 12 on")},
        {{ModuleID::xcode, ModuleID::rust}, QStringLiteral("11 of 12 on")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsLogic::moduleCount(c.disabled), c.count);
}

// A module with no place on this system whose folders this home holds all the same is scanned and
// offered: it gets its switch and counts, as it gets its chip on the scanning panel, by one rule.
TEST_F(SettingsLogicTest, AModuleWhoseFoldersThisHomeHoldsGetsItsSwitchAndItsChip)
{
    struct Case {
        const char* name;
        QSet<ModuleID> foundHere;
        QSet<ModuleID> disabled;
        bool xcode;
        bool system;
        QString count;
    };
    // Each module found in this home is added to the 12. Xcode alone makes 13, and both make 14.
    // With System disabled among those 14, the count reads 13 of 14.
    const QList<Case> cases{
        {"neither folder", {}, {}, false, false, QStringLiteral("12 of 12 on")},
        {"Xcode's folders", {ModuleID::xcode}, {}, true, false, QStringLiteral("13 of 13 on")},
        {"both", {ModuleID::xcode, ModuleID::system}, {}, true, true, QStringLiteral("14 of 14 on")},
        {"both, one off",
         {ModuleID::xcode, ModuleID::system},
         {ModuleID::system},
         true,
         true,
         QStringLiteral("13 of 14 on")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ModuleID> listed = SettingsLogic::listedModules(c.foundHere);
        EXPECT_EQ(listed.contains(ModuleID::xcode), c.xcode);
        EXPECT_EQ(listed.contains(ModuleID::system), c.system);
        // Passing the same foundHere set to both functions checks that the settings list and the
        // panel list follow one rule, not two rules that happen to agree.
        EXPECT_EQ(listed, FrameLogic::panelModules({}, c.foundHere));
        EXPECT_EQ(SettingsLogic::moduleCount(c.disabled, c.foundHere), c.count);
        // In ModuleID order.
        EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    }
}

TEST_F(SettingsLogicTest, AProjectFolderIsAcceptedOnlyInsideTheHomeWithoutLinksOnItsVolume)
{
    // "home/alice" starts with the same characters as "home/al", so a plain string-prefix test
    // would wrongly place it inside the home. "elsewhere" is the target the links below point to.
    TempHome root;
    const QString home = root.dir(QStringLiteral("home/al"));
    root.dir(QStringLiteral("home/al/work/site"));
    root.dir(QStringLiteral("home/alice/w"));
    root.dir(QStringLiteral("elsewhere/code"));
    // "linked" is itself a link to an outside folder. "via" links to the outside folder's parent,
    // so "via/code" is refused because a link stands above it.
    root.symlink(root.abs(QStringLiteral("elsewhere/code")), QStringLiteral("home/al/linked"));
    root.symlink(root.abs(QStringLiteral("elsewhere")), QStringLiteral("home/al/via"));
    // A home reached through a link: /srv/home/al stands behind "homes/al".
    root.dir(QStringLiteral("srv/home/al/Projects"));
    // The home is also reached through a link ("homes" → "srv/home"). Real folders inside it must
    // still be accepted, while "out", a link inside that home, must still be refused.
    root.symlink(root.abs(QStringLiteral("srv/home")), QStringLiteral("homes"));
    const QString linkedHome = root.abs(QStringLiteral("homes/al"));
    root.symlink(root.abs(QStringLiteral("elsewhere")), QStringLiteral("srv/home/al/out"));

    struct Case {
        const char* what;
        QString chosen;
        QString home;
        std::optional<QString> root;
    };
    // An accepted root comes back relative to the home and normalised: "/./work/" becomes "work".
    // The home itself, a missing folder and anything outside the home yield nullopt.
    const QList<Case> cases{
        {"inside", home + QStringLiteral("/work/site"), home, QStringLiteral("work/site")},
        {"inside, with a trailing slash and a dot", home + QStringLiteral("/./work/"), home, QStringLiteral("work")},
        {"the home itself", home, home, std::nullopt},
        {"a sibling whose name continues the home's", root.abs(QStringLiteral("home/alice/w")), home, std::nullopt},
        {"outside", root.abs(QStringLiteral("elsewhere/code")), home, std::nullopt},
        {"a link", home + QStringLiteral("/linked"), home, std::nullopt},
        {"below a link", home + QStringLiteral("/via/code"), home, std::nullopt},
        {"missing", home + QStringLiteral("/gone"), home, std::nullopt},
        {"inside a home reached through a link", linkedHome + QStringLiteral("/Projects"), linkedHome,
         QStringLiteral("Projects")},
        {"a link inside a home reached through a link", linkedHome + QStringLiteral("/out/code"), linkedHome,
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsLogic::acceptedRoot(c.chosen, c.home), c.root) << c.what;
}

TEST_F(SettingsLogicTest, AVolumeMountedInsideTheHomeIsRefused)
{
    TempHome home;
    // The tmpfs is mounted at "disk" inside the home, so that folder and everything under it lie
    // on another volume. The test skips, rather than fails, when the kit cannot make the mount.
    testkit::TmpfsMount mount(home.abs(QStringLiteral("disk")));
    if (!mount.ok())
        GTEST_SKIP() << mount.reason().toStdString();
    QDir().mkpath(mount.path() + QStringLiteral("/code"));
    // Both the mount point and a folder below it are refused, although both lie inside the home by
    // path.
    EXPECT_EQ(SettingsLogic::acceptedRoot(mount.path(), home.path()), std::nullopt);
    EXPECT_EQ(SettingsLogic::acceptedRoot(mount.path() + QStringLiteral("/code"), home.path()), std::nullopt);
}

TEST_F(SettingsLogicTest, RootsAndPathsKeepTheirOrders)
{
    // A root stored relative to the home is shown under "~/", and an absolute one is shown
    // unchanged.
    EXPECT_EQ(SettingsLogic::shownRoot(QStringLiteral("Documents/GitHub")), QStringLiteral("~/Documents/GitHub"));
    EXPECT_EQ(SettingsLogic::shownRoot(QStringLiteral("/srv/code")), QStringLiteral("/srv/code"));
    // Adding "Code" to a list that already holds it keeps a single copy, and the result is in
    // case-sensitive order: "Code" before "code" before "src".
    EXPECT_EQ(SettingsLogic::addingRoot({QStringLiteral("src"), QStringLiteral("Code"), QStringLiteral("code")},
                                        QStringLiteral("Code")),
              (QStringList{QStringLiteral("Code"), QStringLiteral("code"), QStringLiteral("src")}));
    // Removing a root takes out every copy of it, so both entries of "src" go.
    EXPECT_EQ(SettingsLogic::removingRoot({QStringLiteral("src"), QStringLiteral("dev"), QStringLiteral("src")},
                                          QStringLiteral("src")),
              QStringList{QStringLiteral("dev")});
    // Case-sensitive code points, composed first: "Zeta" before "alpha", "é" written either way in one place.
    EXPECT_EQ(SettingsLogic::sortedPaths({QStringLiteral("/w/alpha"), QStringLiteral("/w/Zeta"),
                                          QStringLiteral("/w/e\u0301"), QStringLiteral("/w/f")}),
              (QStringList{QStringLiteral("/w/Zeta"), QStringLiteral("/w/alpha"), QStringLiteral("/w/f"),
                           QStringLiteral("/w/e\u0301")}));
    // One path added to a sorted list lands where a sort of the list with it at its end puts it
    // (after a path of the same composed text), and one held already leaves the list as it was.
    const QStringList paths{QStringLiteral("/w/alpha"),   QStringLiteral("/w/Zeta"), QStringLiteral("/w/\u00e9"),
                            QStringLiteral("/w/e\u0301"), QStringLiteral("/w/f"),    QStringLiteral("/")};
    // For each path, adding it to the other paths, already sorted, must equal sorting the full
    // list with that path appended. Adding a path the sorted list already holds must leave the
    // list unchanged.
    for (const QString& path : paths) {
        QStringList others = paths;
        others.removeAll(path);
        EXPECT_EQ(SettingsLogic::addingPath(SettingsLogic::sortedPaths(others), path),
                  SettingsLogic::sortedPaths(others + QStringList{path}))
            << path.toStdString();
        EXPECT_EQ(SettingsLogic::addingPath(SettingsLogic::sortedPaths(paths), path),
                  SettingsLogic::sortedPaths(paths));
    }
    // An empty list takes the path as its only entry.
    EXPECT_EQ(SettingsLogic::addingPath({}, QStringLiteral("/w")), QStringList{QStringLiteral("/w")});
    // Linux's key and password stores in place of the other system's Keychains.
    EXPECT_EQ(SettingsLogic::builtInNames(),
              (QStringList{QStringLiteral(".aws"), QStringLiteral(".git"), QStringLiteral(".gnupg"),
                           QStringLiteral(".kube"), QStringLiteral(".password-store"), QStringLiteral(".ssh"),
                           QStringLiteral("keyrings")}));
}

TEST_F(SettingsLogicTest, TextsOfScheduleUpdatesLanguageAndAccess)
{
    // No language is forced here, and every expected text below is the English one.
    testkit::LanguageOverride english(std::nullopt);
    // When scheduling is off, the cadence passed in is ignored and the detail reads "off".
    EXPECT_EQ(SettingsLogic::scheduleDetail(false, SchedulerCadence::daily), QStringLiteral("off"));
    EXPECT_EQ(SettingsLogic::scheduleDetail(true, SchedulerCadence::weekly), QStringLiteral("every week"));
    EXPECT_EQ(SettingsLogic::lastUpdateCheckLabel(std::nullopt), QStringLiteral("Not checked yet"));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'789'300'000, QTimeZone::utc());
    EXPECT_EQ(SettingsLogic::lastUpdateCheckLabel(when),
              QStringLiteral("Last checked ") + DateText::abbreviatedDateShortTime(when));
    EXPECT_EQ(SettingsLogic::contactedHost(QStringLiteral("updates.example.org")),
              QStringLiteral("updates.example.org"));
    // With no host known, the text falls back to a generic name rather than an empty string.
    EXPECT_EQ(SettingsLogic::contactedHost(std::nullopt), QStringLiteral("the release host"));

    QStringList names;
    // The names follow the order in which Preferences lists the available languages, each language
    // named in its own words.
    for (const QString& code : Preferences::availableLanguages())
        names.append(SettingsLogic::languageName(code));
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("English"), QStringLiteral("Português (Portugal)"), QStringLiteral("Español"),
                           QStringLiteral("Français"), QStringLiteral("Deutsch")}));
    // An unknown code is returned as it stands rather than dropped.
    EXPECT_EQ(SettingsLogic::languageName(QStringLiteral("xx")), QStringLiteral("xx"));
    EXPECT_EQ(SettingsLogic::languageChoiceLabel(std::nullopt), QStringLiteral("Same as macOS"));

    using SettingsLogic::AccessState;
    // The two flags map to three states: both true gives granted, both false gives off, and false
    // with true gives sent.
    EXPECT_EQ(SettingsLogic::accessState(true, true), AccessState::granted);
    EXPECT_EQ(SettingsLogic::accessState(false, false), AccessState::off);
    EXPECT_EQ(SettingsLogic::accessState(false, true), AccessState::sent);
}

TEST_F(SettingsLogicTest, TheAccessCardSaysWhatTheAccountCanReadAndCountsWhatTheLastScanCouldNot)
{
    // The catalogues and the previous language are set here and put back at the end, so other
    // tests see neither the catalogue folder nor the last language this test set.
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    const std::optional<QString> previous = InterfaceStrings::language();
    struct Case {
        const char* language;
        qint64 unreadable;
        const char* title;
        const char* explanation;
    };
    // A count of 0 gives the general explanation. A count of 1 gives the singular sentence, 3 the
    // plural one, and each language carries its own wording and punctuation.
    const Case cases[] = {
        {"en", 0, "Plenwick reads what your account can read",
         "Folders your account cannot read are left out and named, and the scan then counts as partial."},
        {"en", 1, "Plenwick reads what your account can read",
         "The last scan could not read 1 folder, so its totals leave it out."},
        {"en", 3, "Plenwick reads what your account can read",
         "The last scan could not read 3 folders, so its totals leave them out."},
        {"de", 2, "Plenwick liest, was Ihr Konto lesen darf",
         "Der letzte Scan konnte 2 Ordner nicht lesen; seine Summen lassen sie aus."},
        {"fr", 1, "Plenwick lit ce que votre compte peut lire",
         "La dernière analyse n’a pas pu lire 1 dossier\u00a0; ses totaux ne le comptent pas."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.unreadable));
        InterfaceStrings::setLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(SettingsLogic::accessTexts(true, c.unreadable),
                  (SettingsLogic::AccessTexts{QString::fromUtf8(c.title), QString::fromUtf8(c.explanation)}));
    }
    // Without access (a probe that says so; never on Linux) the card keeps its warning.
    InterfaceStrings::setLanguage(QStringLiteral("en"));
    // Without access, the title is the warning whatever the count passed.
    EXPECT_EQ(SettingsLogic::accessTexts(false, 4).title, QStringLiteral("Full Disk Access is off"));

    // Only what the account may not read counts: not another volume, a missing tool or the depth.
    ScanReport report;
    ModuleResult system(ModuleID::system, {}, {}, true);
    using Reason = UnreachableLocation::Reason;
    // Of the six reasons, only the two permissionDenied entries count, so 2 is expected. The other
    // four reasons name places the account could have read.
    for (const Reason reason : {Reason::permissionDenied, Reason::differentVolume, Reason::permissionDenied,
                                Reason::toolchainNotRunning, Reason::searchDepth, Reason::missing})
        system.unreachable.append(UnreachableLocation(QStringLiteral("/home/u/x"), reason, QString()));
    report.modules = {system};
    EXPECT_EQ(SettingsLogic::unreadableFolders(report), 2);
    // With no report, nothing counts as unreadable.
    EXPECT_EQ(SettingsLogic::unreadableFolders(std::nullopt), 0);
    InterfaceStrings::setLanguage(previous);
    CoreStrings::setApplicationCatalogues(QString());
}

// A module that answers what it is told, and counts the contexts it saw.
class FakeModule final : public ScanModule {
public:
    // The module presents whatever identifier and presence the test gives it, so two modules can
    // share one identifier.
    FakeModule(ModuleID id, bool present) : m_id(id), m_present(present) {}
    ModuleID id() const override { return m_id; }
    bool isPresent(const ScanContext&) const override
    {
        ++asked;
        return m_present;
    }
    // Mutable because isPresent is const; it counts each call so a test can prove a module was
    // never asked.
    mutable int asked = 0;

private:
    ModuleID m_id;
    bool m_present;
};

TEST_F(SettingsLogicTest, DetectionNamesEachFoundIdentifierOnceInModuleOrderAndNeverProjects)
{
    // "pods" and "xcode" share the Xcode identifier, and "python" and "runtimes" share Python's.
    // This lets the cases check that one present module is enough for its identifier.
    const auto pods = std::make_shared<FakeModule>(ModuleID::xcode, true);
    const auto xcode = std::make_shared<FakeModule>(ModuleID::xcode, false);
    const auto python = std::make_shared<FakeModule>(ModuleID::python, true);
    const auto runtimes = std::make_shared<FakeModule>(ModuleID::python, true);
    const auto projects = std::make_shared<FakeModule>(ModuleID::projects, true);
    const auto go = std::make_shared<FakeModule>(ModuleID::go, true);
    int contexts = 0;
    // Counts every context the detection builds, so the test can check how many were made per
    // call.
    const auto makeContext = [&] {
        ++contexts;
        return ScanContext::fresh(QStringLiteral("/nonexistent"));
    };
    struct Case {
        const char* what;
        Scanner::ModuleList modules;
        QList<ModuleID> found;
    };
    // In the first case only the second Xcode module is present, yet Xcode is found. In the
    // fourth, the results come out in identifier order, not in the order the modules were passed.
    const QList<Case> cases{
        {"CocoaPods alone stands for Xcode", {xcode, pods}, {ModuleID::xcode}},
        {"Python with its runtimes is one", {python, runtimes}, {ModuleID::python}},
        {"projects never", {projects}, {}},
        {"in identifier order whatever the module order",
         {go, python, pods},
         {ModuleID::xcode, ModuleID::python, ModuleID::go}},
        {"none", {xcode}, {}},
    };
    for (const Case& c : cases) {
        // Reset before each case, so the 13 checked below are the contexts of that call alone.
        // That count is the same for one module as for three.
        contexts = 0;
        EXPECT_EQ(SettingsLogic::detectToolchains(c.modules, makeContext), c.found) << c.what;
        EXPECT_EQ(contexts, 13) << c.what; // one context per identifier but projects
    }
    EXPECT_EQ(runtimes->asked, 0); // the first present module of an identifier ends its search

    // With nothing detected, a fixed set of five toolchains is shown. With something detected,
    // exactly what was found is shown, Xcode included.
    EXPECT_EQ(SettingsLogic::shownToolchains({}),
              (QList<ModuleID>{ModuleID::docker, ModuleID::node, ModuleID::python, ModuleID::android,
                               ModuleID::homebrew}));
    // Data that exists is named, whatever system it belongs to.
    EXPECT_EQ(SettingsLogic::shownToolchains({ModuleID::xcode}), QList<ModuleID>{ModuleID::xcode});
    EXPECT_EQ(SettingsLogic::shownToolchains({ModuleID::go}), QList<ModuleID>{ModuleID::go});
}

} // namespace
} // namespace plenwick

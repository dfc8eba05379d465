// The settings screen and the first-run page: the screen as the sidebar opens it, the screen with
// everything that shows only after a change (schedule on with its last run, a refused folder, the
// access hint, the language note, a configured updater, the privacy detail), the screen with
// folders it could not read and with Docker's engine not running, the screen while the settings
// cannot be trusted, the screen with changes not saved (for a kept lock, for other causes, where
// files stand in the way, and more of them than a card makes whole), and the first-run page with
// toolchains found and with none and access off.

#include "screens/ScreenStates.h"

#include "Demo/DemoReport.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/Alert.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "Platform/DefaultsStore.h"
#include "Screens/Onboarding/Onboarding.h"
#include "Screens/Shell/RootView.h"
#include "InterfaceText.h"
#include "MainWindow.h"
#include "Operations/NotSavedRecord.h"
#include "Screens/Settings/SettingsLogic.h"
#include "Screens/Settings/SettingsView.h"
#include "Support/PresentModule.h"
#include "Support/ShownScreenWidth.h"
#include "Updater.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cerrno>

namespace plenwick {
namespace {

constexpr int kDetailWidth = 1044;

// A login item that is on and refuses every change, so the error note shows.
class RefusingLoginItem final : public LoginItem {
public:
    void registerItem() override { throw LoginItemError(QStringLiteral("Permission denied")); }
    void unregisterItem() override { throw LoginItemError(QStringLiteral("Permission denied")); }
    Status status() const override { return Status::enabled; }
};

// A chooser that always answers the folder outside the home, so the project folders refuse it.
class FixedChooser final : public FolderChooser {
public:
    std::optional<QString> chooseFolder(QWidget*, const Request&) override { return QStringLiteral("/opt"); }
};

class StillController final : public UpdateController {
public:
    void checkForUpdates() override {}
    std::optional<QDateTime> lastUpdateCheckDate() const override { return DemoReport::anchor().addSecs(-3 * 3600); }
    bool automaticallyChecksForUpdates() const override { return true; }
    void setAutomaticallyChecksForUpdates(bool) override {}
};

Updater& configuredUpdater()
{
    static Updater updater(
        [](const QString& key) -> std::optional<QVariant> {
            return key == Updater::feedURLKey ? QVariant(QStringLiteral("https://releases.plenwick.example/feed.xml"))
                                              : QVariant(QStringLiteral("key"));
        },
        {}, [] { return std::make_unique<StillController>(); });
    return updater;
}

void click(QWidget* view, const QString& name)
{
    if (auto* button = view->findChild<QAbstractButton*>(name))
        button->click();
}

// The desktop of the changed screen: no access, a login item that refuses, a chooser that
// answers outside the home, an updater that was checked three hours ago.
void changedDesktop(AppModel::Services& services)
{
    services.desktop.fullDiskAccess = [] { return false; };
    services.desktop.openURL = [](const QUrl&) {};
    services.desktop.loginItem = std::make_shared<RefusingLoginItem>();
    services.desktop.folderChooser = std::make_shared<FixedChooser>();
    services.desktop.updater = &configuredUpdater();
}

QWidget* changedSettings(ScreenStage& stage)
{
    auto* view = new SettingsView(stage.model());
    click(view, QStringLiteral("permissions.openSettings"));
    click(view, QStringLiteral("projectFolders.add"));
    click(view, QStringLiteral("automation.openAtLogin"));
    ViewEnvironment::setSnapshotting(view, true); // the disclosure opens without its animation
    if (QWidget* more = view->findChild<QWidget*>(QStringLiteral("privacy.more")))
        click(more, QStringLiteral("disclosureTitle"));
    // The choice switches the engine's words at once, as in the program, once the settings have
    // it; the screens program puts the language back after the picture.
    if (auto* picker = view->findChild<QComboBox*>(QStringLiteral("language.picker")))
        Q_EMIT picker->activated(picker->findData(QStringLiteral("pt-PT")));
    return view;
}

// The page's desktop: access as `found` has it; no address opens.
std::function<void(AppModel::Services&)> onboardingDesktop(bool found)
{
    return [found](AppModel::Services& services) {
        services.desktop.fullDiskAccess = [found] { return found; };
        services.desktop.openURL = [](const QUrl&) {};
    };
}

QWidget* onboarding(ScreenStage& stage, bool found)
{
    Onboarding::Services services;
    Scanner::ModuleList modules;
    if (found)
        for (ModuleID id : {ModuleID::xcode, ModuleID::node, ModuleID::python, ModuleID::homebrew, ModuleID::ide,
                            ModuleID::rust, ModuleID::tools, ModuleID::ai})
            modules.push_back(std::make_shared<testkit::PresentModule>(id));
    services.modules = modules;
    return new Onboarding(stage.model(), services);
}

// Changes the user made that the file did not take, as another program's lock kept them from it:
// a folder protected, a module and the automatic clean switched off.
void notSaved(ScreenStage& stage)
{
    const QString folder = stage.model().services().home + QStringLiteral("/Work/contracts");
    const auto refused = [](const Preferences&) {
        errno = EWOULDBLOCK;
        return false;
    };
    stage.model().preferences().setScheduledScansEnabled(true);
    stage.model().preferences().setAutoCleanEnabled(true);
    stage.model().writeSettings(nullptr, refused, {},
                                {text("Protect %@", {QStringLiteral("~/Work/contracts")}),
                                 Preferences::protectedPathsKey, folder, true});
    stage.model().writeSettings(nullptr, refused, {},
                                {SettingsLogic::namedSwitch(text("Scan %@", {displayName(ModuleID::python)}), false),
                                 Preferences::disabledModulesKey, rawValue(ModuleID::python), true});
    stage.model().writeSettings(nullptr, refused, {},
                                {SettingsLogic::namedSwitch(text("Scan %@", {displayName(ModuleID::ai)}), false),
                                 Preferences::disabledModulesKey, rawValue(ModuleID::ai), true});
    stage.model().writeSettings(nullptr, refused, {},
                                {SettingsLogic::namedSwitch(text("Clean safe items automatically"), false),
                                 Preferences::autoCleanKey, QString(), false});
    stage.model().awaitScreenWork();
}

// Many changes the file did not take while another program kept its lock: `count` folders
// protected, named under the protected paths as many rows, more than the card makes whole.
void notSavedMany(ScreenStage& stage, int count)
{
    const auto refused = [](const Preferences&) {
        errno = EWOULDBLOCK;
        return false;
    };
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("~/Work/clients/northwind/archive-%1").arg(i, 3, 10, QLatin1Char('0'));
        stage.model().writeSettings(nullptr, refused, {},
                                    {text("Protect %@", {folder}), Preferences::protectedPathsKey,
                                     stage.model().services().home + folder.mid(1), true});
    }
    stage.model().awaitScreenWork();
}

// A write of the settings that the file refuses with `error`.
SettingsChanges::Write refusing(int error)
{
    return [error](const Preferences&) {
        errno = error;
        return false;
    };
}

// Changes the file refused for other reasons than a kept lock, each saying why and what to do: a
// protection taken away on a full volume (the file's protection holds meanwhile), and a switch the
// account may not write.
void notSavedWhy(ScreenStage& stage)
{
    const QString folder = stage.model().services().home + QStringLiteral("/Work/contracts");
    stage.model().preferences().addProtectedPath(folder);
    stage.model().writeSettings(nullptr, refusing(ENOSPC), {},
                                {text("Stop protecting %@", {QStringLiteral("~/Work/contracts")}),
                                 Preferences::protectedPathsKey, folder, false});
    stage.model().writeSettings(nullptr, refusing(EACCES), {},
                                {SettingsLogic::namedSwitch(text("Low disk alerts"), true),
                                 Preferences::lowDiskAlertsKey, QString(), true});
    stage.model().awaitScreenWork();
}

// Settings kept in files of a home of their own, as the user's are, so that what the cards say of
// places names them: a damaged record of changes not saved beside the settings, and a folder
// where the settings' lock file should be. Made anew for each picture; gone with the program.
void filesInTheWay(AppModel::Services& services)
{
    static QTemporaryDir root;
    static int made = 0;
    const QString home = root.path() + QStringLiteral("/home-%1").arg(++made);
    const QString config = home + QStringLiteral("/.config/Plenwick");
    QDir().mkpath(config + QStringLiteral("/.preferences.json.lock/inside"));
    QFile record(config + QStringLiteral("/changes-not-saved.json"));
    if (record.open(QIODevice::WriteOnly))
        record.write("not a record");
    services.home = home;
    services.reportHome = DemoReport::home();
    services.preferences =
        Preferences(std::make_shared<FileDefaultsStore>(config + QStringLiteral("/preferences.json")), home);
}

// Changes the file refused where it names what to do with a place: a folder protected while
// something stands where the lock file should be, and a switch on a volume mounted read-only;
// beside them the record of changes not saved, which cannot be read.
void notSavedPaths(ScreenStage& stage)
{
    stage.model().writeSettings(nullptr, refusing(EISDIR), {},
                                {text("Protect %@", {QStringLiteral("~/Work/contracts")}),
                                 Preferences::protectedPathsKey,
                                 stage.model().services().home + QStringLiteral("/Work/contracts"), true});
    stage.model().writeSettings(nullptr, refusing(EROFS), {},
                                {SettingsLogic::namedSwitch(text("Low disk alerts"), true),
                                 Preferences::lowDiskAlertsKey, QString(), true});
    stage.model().awaitScreenWork();
}

// A home of its own whose record of changes not saved, read at the start, keeps two changes that
// would let more go: a protection taken away and a module switched on. Both wait for the user's
// press. Made anew for each picture; gone with the program.
void keptRecord(AppModel::Services& services)
{
    static QTemporaryDir root;
    static int made = 0;
    const QString home = root.path() + QStringLiteral("/home-%1").arg(++made);
    const QString config = home + QStringLiteral("/.config/Plenwick");
    QDir().mkpath(config);
    services.home = home;
    services.reportHome = DemoReport::home();
    services.preferences =
        Preferences(std::make_shared<FileDefaultsStore>(config + QStringLiteral("/preferences.json")), home);
    const QString folder = home + QStringLiteral("/Work/contracts");
    services.preferences.addProtectedPath(folder);
    services.preferences.setModuleDisabled(ModuleID::docker, true);
    NotSavedRecord(config + QStringLiteral("/changes-not-saved.json"))
        .write({{text("Stop protecting %@", {QStringLiteral("~/Work/contracts")}), Preferences::protectedPathsKey,
                 folder, false},
                {SettingsLogic::namedSwitch(text("Scan %@", {displayName(ModuleID::docker)}), true),
                 Preferences::disabledModulesKey, rawValue(ModuleID::docker), false}});
}

// Of those, the user drops the module while something stands where the record is written: the
// record this copy leaves behind is an entry of its own, beside the protection still waiting.
void recordLeft(ScreenStage& stage)
{
    stage.publishSampleReport();
    SettingsChanges& changes = stage.model().settingsChanges();
    const QString record = changes.recordFile();
    QFile::remove(record);
    QDir().mkpath(record + QStringLiteral("/inside"));
    for (const SettingsChanges::Standing& change : changes.standing()) {
        if (change.asked.key == Preferences::disabledModulesKey) {
            changes.drop(change.serial);
            break;
        }
    }
    stage.model().awaitScreenWork();
}

// The alert the quit shows over what is still not saved as the program ends.
QWidget* quitAlert(ScreenStage& stage)
{
    const std::optional<SettingsChanges::Telling> telling = stage.model().settingsChanges().quitTelling();
    return messageBox(Alert{Alert::Style::warning,
                            telling ? telling->title : QString(),
                            telling ? telling->sentence : QString(),
                            {},
                            QStringLiteral("settingsNotSavedAlert")});
}

const ScreenStates::Registrar settings(QStringLiteral("settings"), [] {
    QList<ScreenState> states{
        {QStringLiteral("screen"), kDetailWidth, std::nullopt, [](ScreenStage& s) { s.publishSampleReport(); },
         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }},
        {QStringLiteral("changed"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             const Preferences& preferences = s.model().preferences();
             preferences.setScheduledScansEnabled(true);
             preferences.setAutoCleanEnabled(true);
             preferences.setCadence(SchedulerCadence::daily);
             preferences.setLastScheduledRun(DemoReport::anchor().addSecs(-20 * 3600));
             preferences.setDisabledModules({ModuleID::android, ModuleID::ai});
             preferences.setProjectRoots(
                 {QStringLiteral("Developer"), QStringLiteral("work/clients/northwind/services")});
             preferences.addProtectedPath(DemoReport::home() + QStringLiteral("/Work/contracts"));
             preferences.addProtectedPath(
                 QStringLiteral("/Volumes/Archive/very/long/path/to/a/folder/kept/safe/forever"));
         },
         changedSettings, changedDesktop},
        {QStringLiteral("unreadableFolders"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             ScanReport report = DemoReport::report();
             ModuleResult system(ModuleID::system, {}, {}, true);
             for (const char* folder : {"/Private", "/.cache/locked"})
                 system.unreachable.append(UnreachableLocation(DemoReport::home() + QString::fromLatin1(folder),
                                                               UnreachableLocation::Reason::permissionDenied,
                                                               QString()));
             report.modules.append(system);
             s.model().setReport(report);
             s.model().setPhase(AppModel::Phase::done());
         },
         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }},
        // Docker's engine not running: nothing could be asked of it, which is not "0 B".
        {QStringLiteral("engineNotAsked"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             ScanReport report = DemoReport::report();
             for (ModuleResult& module : report.modules)
                 if (module.moduleID == ModuleID::docker)
                     module = ModuleResult(ModuleID::docker, {},
                                           {UnreachableLocation(QStringLiteral("docker"),
                                                                UnreachableLocation::Reason::toolchainNotRunning,
                                                                QString())},
                                           true);
             s.model().setReport(report);
             s.model().setPhase(AppModel::Phase::done());
         },
         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }},
        {QStringLiteral("settingsUntrusted"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             s.defaults().setObject(Preferences::protectedPathsKey,
                                    QJsonArray{DemoReport::home() + QStringLiteral("/Work/contracts"), 1});
             s.defaults().setObject(Preferences::cadenceKey, 3);
             s.defaults().setText(DefaultsStore::keptAsideKey,
                                  DemoReport::home()
                                      + QStringLiteral("/.config/Plenwick/preferences.json.damaged-20260310T091500Z"));
         },
         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }},
        // More changes not saved than a card makes whole: drawn whole in the picture all the same.
        {QStringLiteral("notSavedMany"), kDetailWidth, std::nullopt,
         [](ScreenStage& s) {
             s.publishSampleReport();
             notSavedMany(s, 60);
         },
         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }},
        {QStringLiteral("onboarding"),
         Onboarding::kWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return onboarding(s, true); },
         onboardingDesktop(true)},
        {QStringLiteral("onboardingNothingFound"),
         Onboarding::kWidth,
         std::nullopt,
         {},
         [](ScreenStage& s) { return onboarding(s, false); },
         onboardingDesktop(false)},
    };
    // Changes not saved, marked where the user made them, in each language.
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                    QStringLiteral("fr"), QStringLiteral("pt-PT")}) {
        ScreenState state{QStringLiteral("notSaved-%1").arg(language), kDetailWidth, std::nullopt,
                          [](ScreenStage& s) {
                              s.publishSampleReport();
                              notSaved(s);
                          },
                          [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }};
        state.language = language;
        states.append(state);
        // As the smallest window shows it beside the sidebar.
        ScreenState smallest = state;
        smallest.name = QStringLiteral("notSaved-smallest-%1").arg(language);
        smallest.widthIn = [](ScreenStage& s) { return testkit::shownScreenWidth(s.model(), MainWindow::minimumSize); };
        states.append(smallest);
        ScreenState why{QStringLiteral("notSavedWhy-%1").arg(language), kDetailWidth, std::nullopt,
                        [](ScreenStage& s) {
                            s.publishSampleReport();
                            notSavedWhy(s);
                        },
                        [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); }};
        why.language = language;
        states.append(why);
        ScreenState paths{QStringLiteral("notSavedPaths-%1").arg(language),
                          kDetailWidth,
                          std::nullopt,
                          [](ScreenStage& s) {
                              s.publishSampleReport();
                              notSavedPaths(s);
                          },
                          [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); },
                          filesInTheWay};
        paths.language = language;
        states.append(paths);
        ScreenState pathsSmallest = paths;
        pathsSmallest.name = QStringLiteral("notSavedPaths-smallest-%1").arg(language);
        pathsSmallest.widthIn = smallest.widthIn;
        states.append(pathsSmallest);
        // The quit's alert over changes the file refused: on a full volume and a read-only one,
        // and where a file stands in the way.
        ScreenState quit{QStringLiteral("quitNotSaved-%1").arg(language), 0, std::nullopt,
                         [](ScreenStage& s) {
                             s.publishSampleReport();
                             notSavedWhy(s);
                         },
                         quitAlert};
        quit.language = language;
        states.append(quit);
        ScreenState quitPaths{QStringLiteral("quitNotSavedPaths-%1").arg(language),
                              0,
                              std::nullopt,
                              [](ScreenStage& s) {
                                  s.publishSampleReport();
                                  notSavedPaths(s);
                              },
                              quitAlert,
                              filesInTheWay};
        quitPaths.language = language;
        states.append(quitPaths);
        // What the record of changes not saved leads to: changes read from it that wait for the
        // user's press, and the record this copy left behind, in Settings and at the quit.
        ScreenState kept{QStringLiteral("notSavedRecordLeft-%1").arg(language),
                         kDetailWidth,
                         std::nullopt,
                         recordLeft,
                         [](ScreenStage& s) { return RootView::makeScreen(Route::settings, s.model()); },
                         keptRecord};
        kept.language = language;
        states.append(kept);
        ScreenState quitKept{QStringLiteral("quitRecordLeft-%1").arg(language),
                             0,
                             std::nullopt,
                             recordLeft,
                             quitAlert,
                             keptRecord};
        quitKept.language = language;
        states.append(quitKept);
    }
    return states;
});

} // namespace
} // namespace plenwick

#include "PlenwickApp.h"

#include "AppClock.h"
#include "AppCommands.h"
#include "DesignSystem/BrandMark.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Symbols.h"
#include "Awaiting.h"
#include "Demo/DemoReport.h"
#include "InterfaceStrings.h"
#include "InterfaceText.h"
#include "MainWindow.h"
#include "Notifier.h"
#include "Platform/HeapPolicy.h"
#include "FirstRunInstaller.h"
#include "DesignSystem/ViewEnvironment.h"
#include "ProgramFacts.h"
#include "Desktop/Appearance.h"
#include "Desktop/MotionPreference.h"
#include "Screens/MenuBar/TrayItem.h"
#include "Desktop/QtTranslations.h"
#include "Desktop/QuitSignals.h"
#include "Desktop/SingleInstance.h"
#include "ScheduledRuns.h"
#include "Screens/Onboarding/Onboarding.h"
#include "Screens/Shell/RootView.h"
#include "SheetPresenter.h"
#include "Snapshot.h"
#include "Support/CoreStrings.h"
#include "Scheduling/Scheduler.h"
#include "Updater.h"
#include "ViewPicture.h"

#include <QApplication>
#include <QDialog>
#include <QDBusConnection>
#include <QDialog>
#include <QProcess>
#include <QSessionManager>
#include <QTimer>
#include <utility>
#include <cstdio>

namespace plenwick {

namespace {

// How long the first frame may wait for the desktop's appearance.
constexpr int kFirstFrameWaitMilliseconds = 250;

QStringList storedLanguages(const Preferences& preferences)
{
    return preferences.defaults->textList(Preferences::appleLanguagesKey).value_or(QStringList());
}

} // namespace

void PlenwickApp::setStartLanguages(const LaunchOptions& options, const Preferences& preferences)
{
    CoreStrings::setPreferredLanguages(
        ProgramFacts::startLanguages(options.arguments, storedLanguages(preferences), CoreStrings::systemLanguages()));
}

void PlenwickApp::applyLanguages(const LaunchOptions& options, const Preferences& preferences)
{
    CoreStrings::setApplicationCatalogues(InterfaceStrings::catalogueFolder());
    CoreStrings::setOverrideLanguage(preferences.preferredLanguage());
    // The command line's list leads the stored one, as it leads the engine's preferred list.
    QStringList languages = ProgramFacts::startLanguages(options.arguments, storedLanguages(preferences), {});
    if (options.isSnapshot() && options.appleLanguagesGiven) {
        languages = options.snapshotLanguages().value_or(languages);
        if (!languages.isEmpty())
            CoreStrings::setOverrideLanguage(languages.first());
    }
    // The interface keeps the language it started in; with none stored the system's decide.
    if (languages.isEmpty())
        InterfaceStrings::setLanguage(std::nullopt);
    else
        InterfaceStrings::setLanguage(
            ProgramFacts::preferredLocalizations(ProgramFacts::localisations(), languages, {}).first());
    // Qt's own words (key names in shortcut captions, its dialogs) follow the interface.
    QtTranslations::install(InterfaceStrings::shownLanguage());
}

namespace {

// The engine's scheduler over the start's preferences, home folder, history and cleaner.
std::shared_ptr<Scheduler> standardScheduler(const AppModel::Services& services)
{
    auto scheduler = std::make_shared<Scheduler>(services.preferences);
    scheduler->home = services.home;
    // None: the history of the same home as the model's (HistoryStore::ofHome).
    scheduler->historyDirectory = services.historyDirectory;
    if (services.cleaner)
        scheduler->cleaner = *services.cleaner;
    return scheduler;
}

} // namespace

AppModel::Services PlenwickApp::servicesFor(const LaunchOptions& options, AppModel::Services services)
{
    services.recordsDiskState = services.recordsDiskState && options.recordsDiskState();
    // Only the copy that goes on running reads and writes the record of changes not saved: a copy
    // that hands over to the one running, or answers a probe, leaves it as it is (start()).
    services.takesSettingsRecord = false;
    if (options.demoData) {
        if (!services.scanOperation)
            services.scanOperation = AppModel::demoScanOperation();
        // The sample's paths are read against its own home; the history and the preferences
        // stay the user's.
        if (services.reportHome.isEmpty())
            services.reportHome = DemoReport::home();
        services.rehearsesCleanups = true;
        // Scheduled runs scan and clean the real disk, which the sample must never lead to.
        services.scheduler = std::make_shared<IdleSchedule>();
    }
    if (!services.scheduler)
        services.scheduler = std::make_shared<SchedulerRuns<Scheduler>>(standardScheduler(services));
    return services;
}

std::function<QDateTime()> PlenwickApp::clockFor(const LaunchOptions& options)
{
    if (options.demoData && options.isSnapshot())
        return AppClock::fixed(DemoReport::anchor());
    return {};
}

void PlenwickApp::printLocaleProbe()
{
    const StringBundle bundle = ProgramFacts::localisations();
    const QStringList preferred = ProgramFacts::preferredLocalizations(bundle, CoreStrings::preferredLanguages(), {});
    const QByteArray line = ProgramFacts::probeLine(bundle, preferred).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

PlenwickApp::PlenwickApp(const LaunchOptions& options) : PlenwickApp(options, Seams()) {}

PlenwickApp::PlenwickApp(const LaunchOptions& options, Seams seams, QObject* parent)
    : QObject(parent), m_options(options), m_seams(std::move(seams))
{
    // Before the window and the engine allocate much: the GUI thread should not wait on the
    // engine's threads to grow its heap (see HeapPolicy.h).
    HeapPolicy::apply();
    // The symbols' outlines are made with path operations that cost more than the rest of the
    // first frame's drawing: they are made beside the window's construction, so that its first
    // paint finds them ready (the GUI thread, asking for one meanwhile, waits for that one only).
    m_artwork = std::jthread([] {
        try {
            MarkTable::builtIn();
            Symbols::prepare();
        } catch (...) {
            // Whatever failed here is made again, or fails again, where it is drawn.
        }
    });
    AppModel::Services services = servicesFor(options, std::move(m_seams.services));
    // "Quit and Reopen": a fresh copy of this program, with none of this run's switches; this one
    // ends even when the new copy could not start.
    if (!services.desktop.relaunch)
        services.desktop.relaunch = [this] {
            if (!relaunch(QCoreApplication::applicationFilePath(), {}))
                quit();
        };
    if (!services.desktop.showAlert)
        services.desktop.showAlert = messageBoxes([this]() -> QWidget* { return m_window.get(); });
    m_model =
        m_seams.makeModel ? m_seams.makeModel(std::move(services)) : std::make_unique<AppModel>(std::move(services));
    m_window = std::make_unique<MainWindow>();
    auto* root = new RootView(*m_model, &m_window->sheets());
    m_window->setCentralWidget(root);
    m_window->setWindowTitle(root->QWidget::windowTitle());
    connect(root, &QWidget::windowTitleChanged, m_window.get(), &QWidget::setWindowTitle);
    m_singleInstance = std::move(m_seams.singleInstance);
    m_commands = new AppCommands(*m_model, m_model->updater(),
                                 AppCommands::Window{[this] { openMainWindow(); }, [this] { quit(); },
                                                     [this]() -> QWidget* { return m_window.get(); }},
                                 m_window->menuBar(), this);
    // Quitting works under every sheet, by its shortcut as from the menu.
    m_window->sheets().setPassThroughActions({m_commands->action(QStringLiteral("quitAction"))});
    if (!options.probeLocale && !options.isSnapshot())
        m_tray = new TrayItem(*m_model, {[this] { openMainWindow(); }, [this] { quit(); }}, this);
    if (!m_seams.hasTray)
        m_seams.hasTray = [] { return TrayItem::isAvailable(); };
    m_window->setCloseHandler([this] {
        if (m_seams.hasTray && m_seams.hasTray())
            m_window->hide();
        else
            quit();
    });

    LaunchTask::Steps& steps = m_seams.steps;
    if (!steps.exit)
        steps.exit = [](int status) { QCoreApplication::exit(status); };
    if (!steps.printProbeLine)
        steps.printProbeLine = &PlenwickApp::printLocaleProbe;
    if (!steps.renderSnapshot)
        steps.renderSnapshot = &Snapshot::render;
    if (!steps.requestNotificationPermission)
        steps.requestNotificationPermission = [this] {
            return m_model->services().notifier->requestPermissionIfNeeded();
        };
    if (!steps.ejectLaunchVolumeIfRequested && !steps.offerInstallIfNeeded) {
        m_installer =
            std::make_unique<FirstRunInstaller>(options,
                                                FirstRunInstaller::standardSeams(
                                                    m_model->preferences().defaults,
                                                    [this](const QString& program, const QStringList& arguments) {
                                                        // The new copy is in place either way: this one ends, as the
                                                        // move promised.
                                                        if (!relaunch(program, arguments))
                                                            quit();
                                                    },
                                                    [this](const Alert& alert) { return m_model->showAlert(alert); }));
        steps.ejectLaunchVolumeIfRequested = [this] { return m_installer->ejectLaunchVolumeIfRequested(); };
        steps.offerInstallIfNeeded = [this] { return m_installer->offerIfNeeded(); };
    }
    m_launchTask = new LaunchTask(*m_model, options, steps, this);
    connect(m_model.get(), &AppModel::showOnboardingChanged, this,
            [this] { showOnboardingSheet(m_model->showOnboarding()); });
}

PlenwickApp::~PlenwickApp()
{
    delete m_launchTask;
    delete m_commands;
    delete m_tray;
    m_installer.reset();
    m_window.reset();
    m_singleInstance.reset();
    m_model.reset();
}

bool PlenwickApp::start()
{
    // Probe and picture runs are scripts' runs: they neither hand over nor take the program's place.
    if (!m_options.probeLocale && !m_options.isSnapshot()) {
        if (!m_singleInstance)
            m_singleInstance = std::make_unique<SingleInstance>();
        if (m_singleInstance->claim() == SingleInstance::Claim::handedOver)
            return false;
        connect(m_singleInstance.get(), &SingleInstance::activationRequested, this, &PlenwickApp::openMainWindow);
        // This copy goes on running: what the last run kept stands again before anything can go.
        m_model->settingsChanges().takeRecord();
    }
    if (!m_options.isSnapshot()) {
        if (m_tray)
            m_tray->show();
        m_window->show();
        showOnboardingSheet(m_model->showOnboarding());
    }
    // Probe and picture runs draw no frame of their own first.
    if (m_options.isSnapshot() || m_options.probeLocale)
        m_launchTask->run();
    else
        runLaunchAfterFirstFrame();
    return true;
}

namespace {

// Tells once when a widget has been painted.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* watched, std::function<void()> painted) : QObject(watched), m_painted(std::move(painted))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_painted) {
            watched->removeEventFilter(this);
            std::exchange(m_painted, {})();
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

} // namespace

void PlenwickApp::runLaunchAfterFirstFrame()
{
    // The launch's first scan keeps every processor busy: the window's first frame comes first.
    // The launch starts once the window has painted and that frame has gone out (the queued call
    // runs after the paint's own event), or after a short wait when no paint comes (a window the
    // desktop keeps hidden).
    const auto launch = [this] {
        if (m_launchStarted || m_quitting)
            return;
        m_launchStarted = true;
        m_launchTask->run();
    };
    new FirstPaint(m_window.get(), [this, launch] { QTimer::singleShot(0, this, launch); });
    QTimer::singleShot(firstFrameWait, this, launch);
}

void PlenwickApp::showOnboardingSheet(bool shown)
{
    SheetPresenter& sheets = m_window->sheets();
    const bool showing = sheets.content() && sheets.content()->objectName() == QStringLiteral("onboarding");
    // No dismiss hook: it closes only by finishing. It keeps only the window's content out of
    // reach, so that the program can be quit from the first window on.
    if (shown && !showing && m_window->isVisible())
        sheets.present(new Onboarding(*m_model), {}, SheetPresenter::Blocking::content);
    else if (!shown && showing)
        sheets.dismiss();
}

void PlenwickApp::openMainWindow()
{
    if (m_quitting)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    // Over a sheet that keeps the keyboard (a confirmation), the sheet is what comes forward: the
    // window made active first would hand the keyboard on to the sheet only after a moment where
    // nothing held it, and a reader would be told of the sheet's control twice.
    if (QDialog* sheet = m_window->sheets().keyboardSheet(); sheet && sheet->isVisible()) {
        sheet->raise();
        sheet->activateWindow();
        return;
    }
    m_window->activateWindow();
}

QFuture<void> PlenwickApp::quit(QuitBy by)
{
    if (by == QuitBy::signal)
        m_quietQuit = true;
    if (m_quitting) {
        // A dialog that tells what was not saved holds up no quit signal.
        if (by == QuitBy::signal && m_telling) {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dialog->reject();
        }
        return m_quitFuture;
    }
    m_quitting = true;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_quitFuture = promise->future();
    for (QWidget* window : QApplication::topLevelWidgets())
        window->hide();
    const QFuture<void> prepared = m_model->prepareForQuit();
    // A start from now on must become the program itself: this copy is going away (a clean-up
    // may take a while to stop), and a window handed over to it would never show.
    if (m_singleInstance)
        m_singleInstance->release();
    afterward(prepared, this, [this, promise] {
        if (m_installer)
            m_installer->cancelEject();
        // Every thread of the program is done before the loop is asked to end: the outlines'
        // thread is short, and a quit that comes first waits for it here.
        if (m_artwork.joinable())
            m_artwork.join();
        tellNotSaved([this, promise] {
            promise->finish();
            m_seams.steps.exit(0);
        });
    });
    return m_quitFuture;
}

void PlenwickApp::tellNotSaved(std::function<void()> then)
{
    SettingsChanges& changes = m_model->settingsChanges();
    // What the file took meanwhile (the lock let go during the quit's wait, another copy stored the
    // same) is not named: only what the file still lacks.
    changes.settleHeld();
    // Told even where no change stands: a record left behind, or a drop that could not be carried
    // out, decides what the next start does.
    const std::optional<SettingsChanges::Telling> telling = changes.quitTelling();
    if (!telling) {
        then();
        return;
    }
    const QString& title = telling->title;
    const QString& sentence = telling->sentence;
    if (!m_quietQuit) {
        m_telling = true;
        m_model->showAlert(Alert{Alert::Style::warning, title, sentence, {}, QStringLiteral("settingsNotSavedAlert")});
        m_telling = false;
        then();
        return;
    }
    // Nobody may be there to close a dialog: the desktop shows it, and the program ends whether or
    // not the desktop answers.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    const auto finish = [once] {
        if (*once)
            std::exchange(*once, {})();
    };
    afterward(m_model->services().notifier->settingsNotSaved(title, sentence), this, finish);
    QTimer::singleShot(notificationWait, this, finish);
}

bool PlenwickApp::relaunch(const QString& program, const QStringList& arguments)
{
    if (m_quitting)
        return false;
    if (m_singleInstance)
        m_singleInstance->release();
    const bool started =
        m_seams.startDetached ? m_seams.startDetached(program, arguments) : QProcess::startDetached(program, arguments);
    if (!started) {
        if (m_singleInstance)
            m_singleInstance->claim();
        return false;
    }
    quit();
    return true;
}

int PlenwickApp::exec(int& argc, char** argv, const LaunchOptions& options)
{
    // Before anything slow: a quit signal while the program starts takes the quit road too.
    QuitSignals::install();
    if (options.isSnapshot())
        ViewPicture::drawGlyphsOneWay();
    QApplication app(argc, argv);
    QuitSignals quitSignals;
    // The application's name is also the class of its windows on X11, which the installed
    // desktop entry's StartupWMClass names; on Wayland the desktop id ties the windows to it.
    QApplication::setApplicationName(QStringLiteral("Plenwick"));
    QApplication::setApplicationVersion(ProgramFacts::version());
    QGuiApplication::setDesktopFileName(ProgramFacts::desktopId());
    // The program ends through its quit road only, never because a window closed.
    QApplication::setQuitOnLastWindowClosed(false);
    // Which keys are held, from the first key on: no question the program asks takes a key held
    // since before it showed.
    HeldKeys::follow();
    applyLanguages(options, Preferences::shared());
    AppClock::set(clockFor(options));

    // The desktop's appearance is asked for now and waited for only briefly once the window is
    // built, so that the first frame is drawn in it without a slow portal holding it back; a
    // later answer, and every switch on the desktop, restyles the window as it comes. Pictures
    // force each appearance themselves.
    std::unique_ptr<SystemAppearance> appearance;
    if (!options.isSnapshot()) {
        appearance =
            std::make_unique<SystemAppearance>(std::make_unique<PortalColorSchemeSource>(QDBusConnection::sessionBus()),
                                               SystemAppearance::Start::asking);
        ViewEnvironment::setSystemAppearance(appearance.get());
        MotionPreference::ask(QDBusConnection::sessionBus(), &app);
    }
    PlenwickApp program(options);
    if (appearance)
        appearance->settle(kFirstFrameWaitMilliseconds);
    connect(&quitSignals, &QuitSignals::received, &program, [&program] { program.quit(QuitBy::signal); });
    // The session ending may close the program without a word to it: nothing it tells afterwards
    // waits for an answer.
    connect(&app, &QGuiApplication::commitDataRequest, &program, [&program] { program.m_quietQuit = true; });
    if (!program.start())
        return 0;
    // The installed icon when the theme has it, else the program draws its own: once the first
    // frame is out, as drawing it takes longer than the frame may wait.
    if (!options.probeLocale && !options.isSnapshot())
        QTimer::singleShot(0, &app, [] { QApplication::setWindowIcon(AppIcon::icon(ProgramFacts::desktopId())); });
    return app.exec();
}

} // namespace plenwick

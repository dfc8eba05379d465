#pragma once
// The application: owns the one AppModel, the main window with its onboarding sheet, the menu
// commands, the single-instance claim and the quit road, and starts the launch task. Made once by
// main() on the GUI thread after the language was chosen; lives until the event loop ends.
//
// Quitting (Ctrl+Q, the tray's "Quit", SIGINT/SIGTERM, closing the window where no tray item
// keeps the program) hides the windows, gives up the single-instance claim at once (a start from
// then on becomes the program and opens its own window) and lets the event loop run on until
// the model has cancelled its scan, stopped the scheduler and stopped a confirmed clean-up
// between two entries with its receipt in the history, and every thread is joined; then the loop
// ends with 0. A change the user made to the settings that the file did not take by then (the
// quit waits for one as long as a write does) is told before the loop ends: by a dialog after a
// quit the user asked for in the program, by a notification after a quit signal or once the
// session ends, where a dialog could hold the end up (a signal also ends a dialog that shows).

#include "AppModel.h"
#include "LaunchOptions.h"
#include "LaunchTask.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

namespace plenwick {

class AppCommands;
class FirstRunInstaller;
class MainWindow;
class QuitSignals;
class SingleInstance;
class TrayItem;

class PlenwickApp : public QObject {
    Q_OBJECT
public:
    // What a start may replace; empty members take the program's own.
    struct Seams {
        AppModel::Services services;
        LaunchTask::Steps steps;
        // Null: the program's own claim (InstanceLock and a local socket).
        std::unique_ptr<SingleInstance> singleInstance;
        // Starts another copy of the program, detached; false when it could not start.
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // Whether a tray item keeps the program running with its window closed. Empty: whether
        // the desktop shows tray items.
        std::function<bool()> hasTray;
        // Makes the model over the start's services. Empty: the program's own AppModel.
        std::function<std::unique_ptr<AppModel>(AppModel::Services)> makeModel;
    };

    // Sets the languages of this run (the command line's "-AppleLanguages", the stored list, the
    // system's) as the engine's preferred list. main() calls it first, before any lookup.
    static void setStartLanguages(const LaunchOptions& options, const Preferences& preferences);
    // Chooses the interface and engine languages from the preferences and the switches, and
    // registers the interface's catalogues. Called by main() before the application is made.
    static void applyLanguages(const LaunchOptions& options, const Preferences& preferences);
    // The services of a start from its switches: with "--demo-data" the sample scan read
    // against the sample's home, clean-ups rehearsed (dry runs kept out of the history) and no
    // scheduler at all; no storage samples or low-disk alerts for pictures, validation runs and
    // the sample; and otherwise, where none is given, the engine's scheduler over the start's
    // preferences, home folder, history and cleaner (idle until the launch task starts it).
    static AppModel::Services servicesFor(const LaunchOptions& options, AppModel::Services services);

    // The interface's clock for a start: for pictures of the sample ("--demo-data" with
    // "--snapshot") the sample's own moment, so that they are the same whatever the day; else
    // the system's clock (empty), "--demo-data" included: only the sample's stored dates are
    // fixed, and time goes on around them.
    static std::function<QDateTime()> clockFor(const LaunchOptions& options);

    explicit PlenwickApp(const LaunchOptions& options);
    PlenwickApp(const LaunchOptions& options, Seams seams, QObject* parent = nullptr);
    ~PlenwickApp() override;

    // How long the launch waits for the window's first frame before it starts anyway.
    static constexpr int firstFrameWait = 1000;

    // Claims the single instance (not for probe and snapshot runs), shows the main window and
    // starts the launch task once the window's first frame is drawn (at once for probe and
    // picture runs). False when another copy took the request over: exit with 0.
    bool start();

    AppModel& model() { return *m_model; }
    MainWindow& mainWindow() { return *m_window; }
    AppCommands& commands() { return *m_commands; }
    LaunchTask& launchTask() { return *m_launchTask; }
    SingleInstance* singleInstance() { return m_singleInstance.get(); }
    // The tray item; nullptr for probe and snapshot runs.
    TrayItem* trayItem() { return m_tray; }

    // Shows the main window where it was, unminimised, raised and active.
    void openMainWindow();
    // Who asked the program to quit: the user in the program (a command, the tray, the window's
    // close), or a signal (SIGINT, SIGTERM).
    enum class QuitBy { user, signal };
    // The quit road; the future finishes just before the event loop is asked to end.
    QFuture<void> quit(QuitBy by = QuitBy::user);
    // How long the quit road waits for the desktop to take a notification before it ends anyway.
    static constexpr int notificationWait = 2000;
    bool isQuitting() const { return m_quitting; }
    // Hands over to a new copy: lets go of the single instance, starts `program` with
    // `arguments` and quits once it has started. False, with nothing changed, when it could not
    // start.
    bool relaunch(const QString& program, const QStringList& arguments);

    // The locale probe's line on standard output (the languages of this run against the
    // interface's catalogues). Needs no application object or display.
    static void printLocaleProbe();

    // main()'s whole life of a start: the application object, the quit signals, the program.
    static int exec(int& argc, char** argv, const LaunchOptions& options);

private:
    void bindOnboarding();
    void showOnboardingSheet(bool shown);
    void runLaunchAfterFirstFrame();
    // Tells the changes of the settings not saved, if any, then runs `then`.
    void tellNotSaved(std::function<void()> then);

    LaunchOptions m_options;
    Seams m_seams;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    AppCommands* m_commands = nullptr;
    LaunchTask* m_launchTask = nullptr;
    std::unique_ptr<SingleInstance> m_singleInstance;
    std::unique_ptr<FirstRunInstaller> m_installer;
    TrayItem* m_tray = nullptr;
    bool m_quitting = false;
    // No dialog once the session ends or a signal asked to quit; whether one shows now.
    bool m_quietQuit = false;
    bool m_telling = false;
    bool m_launchStarted = false;
    QFuture<void> m_quitFuture;
    // Makes the symbols' outlines while the window is built; joined by the quit road, or when
    // the application goes.
    std::jthread m_artwork;
};

} // namespace plenwick

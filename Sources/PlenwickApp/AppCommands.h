#pragma once
// The menu bar's commands: File ("Open Plenwick", "Settings…", "Quit"), "Scan" ("Scan again",
// "Cancel scan", "Search caches and projects") and Help ("Check for Updates…" only where
// updates are configured, "About Plenwick"). Each action calls one operation of the model or the
// updater, or brings the main window forward; the commands keep no state of their own, and their
// enablement is a pure function of the model (and the updater), refreshed whenever it changes.
// Owned by the application; GUI thread only.

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace plenwick {

class AppModel;
class Updater;

class AppCommands : public QObject {
    Q_OBJECT
public:
    // What the commands ask of the application.
    struct Window {
        // Shows the main window where it was and brings the program forward.
        std::function<void()> open;
        // The quit road.
        std::function<void()> quit;
        // Where the About panel is shown (the main window).
        std::function<QWidget*()> parent;
    };

    // Fills `menuBar` with the three menus.
    AppCommands(AppModel& model, Updater& updater, Window window, QMenuBar* menuBar, QObject* parent = nullptr);

    // Enablement, from the model alone.
    static bool scanAgainEnabled(const AppModel& model);
    static bool cancelScanEnabled(const AppModel& model);
    static bool checkForUpdatesShown(const Updater& updater);
    static bool checkForUpdatesEnabled(const Updater& updater);

    // The About panel's credits, localised in the interface language.
    static QString creditsText();

    // The actions, by objectName ("scanAgainAction"); nullptr for one that is not there.
    QAction* action(const QString& name) const;

    // The actions' effects, as the menu items trigger them.
    void openPlenwick();
    void showSettings();
    void quit();
    void scanAgain();
    void cancelScan();
    void searchCachesAndProjects();
    void checkForUpdates();
    void showAbout();

private:
    void refresh();

    AppModel& m_model;
    Updater& m_updater;
    Window m_window;
    QMenuBar* m_menuBar;
};

} // namespace plenwick

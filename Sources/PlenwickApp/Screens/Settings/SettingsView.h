#pragma once
// The settings screen: eight sections in two columns under the title "Settings" — scan modules,
// project folders and protected paths on the left; Full Disk Access, automation, updates,
// language and privacy on the right. Every control writes its preference the moment it
// changes; there is no Save or Cancel. The write is made off the window's thread
// (SettingsChanges::ask), so that another program keeping the settings' lock holds up no window:
// the control shows the change at once, and when the file did not take it, what the file holds it
// stands (SettingsChanges): the control keeps the position the user gave it, marked as not saved
// (a reader hears which setting holds meanwhile), and its card names the change, says why and what
// holds meanwhile, tells a reader, and offers "Try again" (saying that it tries, and when that
// failed) and "Drop change" (also while it tries: the write then writes nothing, and what the
// file took before the drop could stop it is written back) until the file takes it or the user
// drops it. A change whose write has landed is shown as the file now holds it with the changes
// that stand on it, from the reading the file's writer took at the end of its write: the window's
// thread opens no settings file for a change. Whatever the changes' answers bring in one turn of
// the event loop is drawn once, at its end, and only what changed is made again (a chip, a row);
// the user's own press is drawn at once. Of lists of thousands (the paths' chips, the changes not
// saved) only what is in and near the view is made, and a reader meets that. A change the file
// took while the pointer is over the changes not saved (or a button of them is down, or the
// keyboard is on its row) stays where it was, shown as saved, and the cards keep their heights, so
// that nothing moves under a press: its "Drop change" then undoes it; it leaves once the pointer
// and the keyboard have left. A row whose sentence changed is drawn again at once where that moves
// nothing under the pointer, else once the pointer has left. The language note shows once the file
// holds a language chosen here. The screen's state is read once, when RootView makes it (each time
// the settings route shows), from the preferences, the Full Disk Access probe, the login item and
// the updater; afterwards only the sections change it, except Full Disk Access,
// probed again whenever the application becomes active. While the settings cannot be trusted
// (AppModel.preferencesSoundness) the protected paths card says why, naming the file and the
// entry, with "Resume clean-ups" once a damaged file was kept aside or the protected paths or
// the switched-off modules cannot be read as intended; the automation card says when a
// scheduled run's automatic clean was held back or a run failed. This file and its .cpp keep the
// frame and the refresh; each card is built, and acts, in a file of its own (SettingsCards.h
// names them). GUI thread only.
//
// Children by objectName: "settings" (the screen); the cards "modules", "projectFolders",
// "protectedSection", "permissions", "automation", "updates", "languageSection", "privacy";
// controls "modules.switch.<moduleID>", "modules.status.<moduleID>", "modules.notSaved.<moduleID>",
// "modules.count",
// "projectFolders.add|error|chip.<root>", "protected.add|error|chip.<path>|problem|resume|ignored"
// (the chips stand in "projectFolders.chips" and "protected.chips", ChipFlows: the chips in and near
// the view are made),
// "automation.scheduledScans|cadence|autoClean|lowDiskAlerts|clearTrend|openAtLogin|loginError|
// lastRun|runFailed|heldBack", a switch's mark "<switch>.notSaved";
// each card's changes not saved "<card>.notSaved" (a NotSavedList: the rows in and near the view
// are made), holding one "notSaved.<serial>" per change made with its "sentence", "status" (trying
// again, or when that failed), "retry" and "drop";
// "permissions.openSettings|quitAndReopen",
// "updates.automaticChecks|checkNow|lastCheck", "language.picker|restartNote", "privacy.more".
// A chip's remove button is its child "remove".

#include "DesignSystem/Binding.h"
#include "Model/ModuleID.h"
#include "Operations/SettingsChanges.h"
#include "Settings/SchedulerCadence.h"

#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace plenwick {

class AppModel;
class NotSavedRow;
class Preferences;
class Updater;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // The state the sections share, filled once when the screen is made.
    struct State {
        QStringList projectRoots;
        std::optional<QString> rootError;
        bool lowDiskAlerts = false;
        QSet<ModuleID> disabled;
        QStringList protectedPaths;
        bool fullDiskAccess = true;
        bool sentToSettings = false;
        bool scheduledScans = false;
        bool autoClean = false;
        SchedulerCadence cadence = SchedulerCadence::weekly;
        std::optional<QString> loginError;
        bool launchesAtLogin = false;
        bool automaticUpdateChecks = false;
        std::optional<QString> language;
        bool languageNeedsRestart = false;
        bool showsPrivacyDetail = false;
        // Why a folder chosen to protect was refused.
        std::optional<QString> protectedError;
    };

    // The probe, the login item, the updater, the folder chooser, the desktop's handler of
    // addresses and the relaunch are the model's services.
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr);
    ~SettingsView() override;

    const State& state() const { return m_state; }

    // The kinds of change the cards make: each kind's changes are answered in turn.
    enum class Change {
        modules,
        projectRoots,
        protectedPaths,
        scheduledScans,
        cadence,
        autoClean,
        lowDiskAlerts,
        language
    };
    static constexpr int changeKinds = 8;
    // Past this many changes not saved named in the cards, the answers of their writes are drawn
    // at most four times a second.
    static constexpr int manyRows = 50;

private:
    struct Parts;

    QString home() const;
    // Writes `asked` off the window's thread (SettingsChanges::ask), after every change asked for
    // before it; `asked` names it as the user would (SettingsLogic::namedChange) and says what it
    // sets, which is also how it is written, so that it stands when the file does not take it.
    // Once the last change of `kind` asked for so far has landed, `landed` (may be empty) runs
    // here, told whether the file took every change of that kind since the one before landed (the
    // answers of the earlier ones are overtaken), and the card's controls read the file and the
    // changes that stand (readBack) as this turn of the event loop ends. A card asks for its change
    // before it draws it (changed()), so that a reading due meanwhile keeps what the user gave.
    void store(Change kind, const SettingsChanges::Asked& asked, std::function<void(bool)> landed = {});
    // The controls of `kind` as the file has them, with the changes the user made that it did not
    // take in place: what `preferences` holds, then each of `outstanding` (the user's last word on
    // each setting, SettingsChanges::outstanding) in the order asked. A kind with a change still on
    // its way keeps what the user gave it.
    void readBack(Change kind, const Preferences::Snapshot& preferences,
                  const QList<SettingsChanges::Asked>& outstanding);
    // Every kind, from one reading.
    void readBackAll(const Preferences::Snapshot& preferences);
    // The settings file as its writer last read it, off the window's thread.
    const Preferences::Snapshot& fileReading() const;
    // Whether a change that leaves now stays where it is, shown as saved: the pointer is over the
    // changes not saved, a button of them is down, or the keyboard is on a row that leaves.
    bool holdsRows() const;
    // Keeps the cards at least as tall as they are while rows are held, and lets them go.
    void holdCards(bool hold);
    // The card a change of `key` belongs to (its objectName).
    static QString cardOf(const QString& key);
    // The place under `card` where its changes not saved are named (a NotSavedList).
    QWidget* notSavedBlock(const QString& card);
    // Names each change not saved under its card, telling a reader of those that are new, and marks
    // the controls they concern. A row whose sentence changed is drawn again, but for one under a
    // pointer resting on the changes whose new sentence would move what the pointer is on: that
    // one is drawn once the pointer has left.
    void refreshNotSaved();
    // The row that names the change `serial` (`asked`) under its card, with its "Try again" and
    // "Drop change", saying what the change stands as now.
    NotSavedRow* noteRow(quint64 serial, const SettingsChanges::Asked& asked);
    // The standing change `serial`, or null.
    const SettingsChanges::Standing* standingOf(quint64 serial) const;
    // The user's "Drop change".
    void dropChange(quint64 serial);
    // The control a change of `asked` is made with, when it can take the keyboard now (a path's
    // chip made and brought into view where its list makes only what the view shows).
    QWidget* controlOf(const SettingsChanges::Asked& asked) const;
    QString preferencesFile() const;
    Binding<bool> bind(std::function<bool()> get, std::function<void(bool)> set);
    // The user changed something here: shown now.
    void changed();
    // The changes' answers or the file moved (with `readAgain`, the controls read the file and
    // the changes again): shown once, as this turn of the event loop ends.
    void later(bool readAgain = false);
    // Shows what is due, if anything.
    void flush();

    QWidget* buildContent();
    QWidget* section(QWidget* heading, QWidget* card, const QList<QWidget*>& notes = {});
    QWidget* modules();
    QWidget* projectFolders();
    QWidget* protectedSection();
    QWidget* permissions();
    QWidget* automation();
    QWidget* updates();
    QWidget* languageSection();
    QWidget* privacy();

    void refresh();
    void refreshModuleStatuses();
    void rebuildProjectChips();
    void rebuildProtectedChips();
    QWidget* settingsHealth();
    void refreshSettingsHealth();

    // The sections' actions.
    void setModuleEnabled(ModuleID id, bool enabled);
    void addProjectFolder();
    void removeProjectRoot(const QString& root);
    // Applies `change` to the roots shown, and `asked` (the same change, as the user would name
    // it) to the stored ones off the window's thread.
    void storeProjectRoots(const std::function<QStringList(const QStringList&)>& change,
                           const SettingsChanges::Asked& asked);
    void addProtectedPath();
    void removeProtectedPath(const QString& path);
    void setScheduledScans(bool on);
    void setCadence(SchedulerCadence cadence);
    void setAutoClean(bool on);
    void setLowDiskAlerts(bool on);
    void clearTrend();
    void setLaunchesAtLogin(bool on);
    void setAutomaticUpdateChecks(bool on);
    void openFullDiskAccessSettings();
    void relaunch();
    void chooseLanguage(const std::optional<QString>& language);
    void probeFullDiskAccess();

    AppModel& m_model;
    Updater& m_updater;
    State m_state;
    ChangeNotifier m_changed;
    std::unique_ptr<Parts> m_parts;
};

} // namespace plenwick

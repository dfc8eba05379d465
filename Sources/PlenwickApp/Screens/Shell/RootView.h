#pragma once
// The main window's content: a toolbar row with its one right-aligned button, and below it a
// splitter of the sidebar (216 to 300 pixels, 236 at start) and the screen of the model's route.
// The screen is made by makeScreen() each time its route comes to show and, when another route
// takes its place, taken out of the window at once and deleted once the event loop is back (the
// route usually changes inside one of the leaving screen's own handlers), so every visit starts
// from the screen's initial state. The overview, the screen most often gone back to and the
// largest to make, is made ahead while another screen shows and a report exists: out of sight,
// in steps at the event loop's idle turns, laid out and painted at the detail's size, and never
// shown before a visit takes it, so it too starts from its initial state. The root view
// also presents the one clean sheet while the model's clean phase is open (through the window's
// SheetPresenter), giving the keyboard back when it closes to what opened it (a cancelled
// confirmation) or to the screen's list or page (a finished clean-up), and keeps its window
// title at "<route title> — Plenwick". The window opens with the keyboard on the screen's page. It keeps no state
// of its own: it follows the model's signals. When the route changes the keyboard goes where the
// user's next step is: into the new screen (its page, where a reader hears the screen's name, or
// the place the screen chooses, see landKeyboard()), unless it is in the sidebar's search field,
// where typing goes on. Tab runs through the window in reading order (FocusOrder), whenever a
// part was made: through the screen top to bottom, then on to the toolbar and the sidebar, and
// back into the screen, the same on every screen. GUI thread only.
//
// Children by objectName: "RootView", "toolbar" with "rescanButton" or "cancelScanButton",
// "splitter", "Sidebar", "detail" holding the screen (its route's name) and, hidden, the
// overview made ahead.

#include "Desktop/Appearance.h"
#include "Route.h"
#include "StatePhases.h"
#include "Screens/Shell/ShellLogic.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

class QSplitter;
class QStackedWidget;

namespace plenwick {

class AppModel;
class SheetPresenter;
class Sidebar;
class ToolbarButton;

class RootView : public QWidget {
    Q_OBJECT
public:
    using ToolbarItem = ShellLogic::ToolbarItem;

    // The one factory of screens: the screen of `route` over `model` (snapshot mode uses it too).
    // A screen engineer replaces one line here.
    static QWidget* makeScreen(Route route, AppModel& model);
    // Names the page of a screen made here, as a reader hears it where the keyboard stops on it.
    static void namePage(QWidget* screen, Route route);
    // A dismissal of the clean sheet from outside (Escape, the window's close): back to no clean
    // phase, except while the clean-up runs.
    static void dismissCleanSheet(AppModel& model);
    // Gives the keyboard to `screen` where its work goes on: the clean-up screen's finding it was
    // asked to show, else its page.
    static void landKeyboard(QWidget* screen);
    // Where the keyboard goes on `screen` after a clean-up: its list of findings when it shows
    // some, else its page.
    static QWidget* keyboardHome(QWidget* screen);

    // `sheets`: where the clean sheet is presented (none: no sheet, as in snapshots).
    RootView(AppModel& model, SheetPresenter* sheets = nullptr, QWidget* parent = nullptr);

    Sidebar* sidebar() const { return m_sidebar; }
    QSplitter* splitter() const { return m_splitter; }
    // The screen shown now.
    QWidget* screen() const { return m_screen; }
    // The overview made ahead, out of sight (none while the overview shows or no report exists).
    QWidget* preparedOverview() const { return m_preparedOverview; }
    // How long the window is left to itself after a change before the overview is made ahead.
    static constexpr int kPrepareDelayMs = 150;

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    void showRoute();
    // Takes away a screen the route left.
    void retire(QWidget* screen);
    void schedulePreparation();
    void prepareOverview();
    void refreshToolbar();
    void followCleanPhase();

    AppModel& m_model;
    SheetPresenter* m_sheets;
    Sidebar* m_sidebar;
    QSplitter* m_splitter;
    QWidget* m_detail;
    QWidget* m_screen = nullptr;
    Route m_screenRoute = Route::overview;
    QPointer<QWidget> m_preparedOverview;
    std::pair<Appearance, bool> m_preparedFor{};
    QTimer m_prepare;
    ToolbarButton* m_toolbarButton;
    // The clean phase the sheet showed last.
    CleanPhase::Kind m_sheetPhase = CleanPhase::Kind::none;
    bool m_shownOnce = false;
};

} // namespace plenwick

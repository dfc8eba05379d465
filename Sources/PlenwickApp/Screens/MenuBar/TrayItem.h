#pragma once
// The program's item in the desktop's tray, standing for a menu bar item: the program's mark,
// drawn to stand on the panel (light on a dark desktop, dark on a light one, following the
// desktop's appearance as it changes, not the program's own choice), the menu bar label's
// accessibility text as its tooltip (a tray shows no text), and on a click
// the MenuBarPopover as a 300-pixel panel under the icon (at the cursor when the tray does not
// say where the icon is), kept on the screen. The panel is a frameless tool window, not a popup,
// so that a screen reader finds it, named as the item, and enters it: it takes the keyboard on
// its first row as it opens, and closes as a popup does (a press elsewhere in the program, the
// press on the icon included, Escape, or the keyboard going to another window or program). Its
// context menu repeats the panel's rows for desktops that only show menus. Where the desktop has
// no tray the item is never shown and closing the window quits. Owned by the application; GUI
// thread only.
//
// Objects by objectName: "trayPopover" (the panel), "trayMenu" with "trayOpenAction",
// "trayScanAgainAction" or "trayCancelScanAction", "trayQuitAction".

#include "Screens/MenuBar/MenuBar.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QMenu;
class QSystemTrayIcon;

namespace plenwick {

class AppModel;

class TrayItem : public QObject {
    Q_OBJECT
public:
    // Whether the desktop shows tray items now.
    static bool isAvailable();

    TrayItem(AppModel& model, MenuBarPopover::Actions actions, QObject* parent = nullptr);
    ~TrayItem() override;

    // Shows the icon (when the desktop has a tray).
    void show();
    QSystemTrayIcon* icon() const { return m_icon; }
    // The panel appearance the icon is drawn for.
    Appearance iconAppearance() const { return m_iconAppearance; }
    QMenu* menu() const { return m_menu; }
    // The panel while it is open, else nullptr.
    MenuBarPopover* popover() const { return m_popover; }
    // Opens the panel at `anchor` (see MenuBarLogic::popoverOrigin), or closes it when it is open.
    void togglePopover(const QRect& anchor);

private:
    void refresh();
    void refreshIcon();

    AppModel& m_model;
    MenuBarPopover::Actions m_actions;
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    QPointer<MenuBarPopover> m_popover;
    // Since the panel closed because the keyboard went elsewhere (invalid: not so).
    QElapsedTimer m_sinceDeactivationClose;
    Appearance m_iconAppearance = Appearance::light;
};

} // namespace plenwick

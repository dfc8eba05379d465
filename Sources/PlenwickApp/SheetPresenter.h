#pragma once
// Shows one sheet at a time over the main window: a dialog holding the sheet's content, sized to
// the content's ideal size and resized whenever that changes. Escape or the window manager's close
// button call the sheet's dismiss hook when it has one (the clean sheet's cancel), and are ignored
// when it has none. A sheet keeps the window out of reach in one of two ways: all of it but its
// close button, the keyboard kept on the sheet as a modal one would keep it (the clean sheets), or,
// for a sheet with no way out of its own (the onboarding sheet), only the window's content, so
// that its menus still work too. The sheet is never modal to Qt, which would leave the window
// deaf to its close button: closing the window goes the window's own way (the quit road, or
// hidden where the tray keeps the program) under every sheet. The pass-through actions (Quit) work from every sheet by
// their shortcuts. A screen reader meets a sheet as a dialog named after the heading its content gives (describe()),
// announcing the content's question, with the keyboard on the content's default control (its focus proxy), also when
// the window manager hands the keyboard to the window, at first and whenever the window comes to the front again, and
// hears each new heading of content that changes in place. When the sheet closes the keyboard goes back into the window
// where the caller says, else to what opened the sheet, never to the first stop of the window (KeyboardHandBack). Owned
// by the main window; GUI thread only.

#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;
class QWidget;

namespace plenwick {

class SheetPresenter : public QObject {
    Q_OBJECT
public:
    // What a sheet keeps out of reach while it shows.
    enum class Blocking {
        window,  // the whole window but its close button: menus, content, the keyboard
        content, // the window's content only; closing the sheet's own window closes the window
    };

    explicit SheetPresenter(QWidget* window);
    ~SheetPresenter() override;

    // Presents `content` (the presenter takes it), replacing a sheet already shown.
    // `onDismiss` empty: the sheet takes no Escape and cannot be closed from outside.
    void present(QWidget* content, std::function<void()> onDismiss = {}, Blocking blocking = Blocking::window);
    // Closes the sheet shown, if any, without calling its dismiss hook, and gives the keyboard
    // back to the window: to `keyboardTo` when it can take it, else to what held it when the
    // sheet was presented, else to the window's keyboard home; as a key or a click closed the
    // sheet (KeyboardHandBack).
    void dismiss(QWidget* keyboardTo = nullptr);
    // Where the keyboard goes when a sheet closes and neither the caller nor the sheet's opener
    // can take it (the screen's page).
    void setKeyboardHome(std::function<QWidget*()> home) { m_home = std::move(home); }

    bool isPresented() const { return m_sheet != nullptr; }
    // The sheet shown that keeps the whole window out of reach, and with it the keyboard; else
    // nullptr.
    QDialog* keyboardSheet() const { return m_sheet && m_blocking == Blocking::window ? m_sheet.data() : nullptr; }
    // The dialog shown ("sheet"), or nullptr.
    QDialog* sheet() const { return m_sheet; }
    // The content of the sheet shown, or nullptr.
    QWidget* content() const;

    // Actions whose shortcuts work from every sheet as from the window (the presenter does not
    // take them).
    void setPassThroughActions(const QList<QAction*>& actions);

    // What the sheet holding `content` is called and asks: its window title and accessible name
    // `heading`, its accessible description `question`; kept on `content` and every container up
    // to its window too, where the presenter reads them when it presents it. Content changing in
    // place describes itself again: a new heading is told to readers as the window's is on a new
    // screen, unless it only brings a running figure up to date (`Retitle::quietly`: a clean-up's
    // amount removed so far, which its progress bar tells), so that a reader hears each phase
    // once, not every step.
    enum class Retitle { told, quietly };
    static void describe(QWidget* content, const QString& heading, const QString& question,
                         Retitle retitle = Retitle::told);

protected:
    // A sheet hides with its window and comes back with it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closeSheet();
    void setContentReachable(bool reachable);

    QWidget* m_window;
    QPointer<QDialog> m_sheet;
    QPointer<QWidget> m_opener;
    std::function<QWidget*()> m_home;
    QList<QPointer<QAction>> m_passThrough;
    Blocking m_blocking = Blocking::window;
    bool m_hiddenWithWindow = false;
};

} // namespace plenwick

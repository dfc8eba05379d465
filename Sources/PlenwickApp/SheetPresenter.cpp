#include "SheetPresenter.h"

#include "DesignSystem/HeldKeys.h"
#include "KeyboardHandBack.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace plenwick {

namespace {

class SheetDialog : public QDialog {
public:
    SheetDialog(QWidget* parent, std::function<void()> onDismiss, SheetPresenter::Blocking blocking)
        : QDialog(parent), m_onDismiss(std::move(onDismiss)), m_blocking(blocking)
    {
        setObjectName(QStringLiteral("sheet"));
        // Never modal to Qt: a modal window's parent takes no close from the window manager, and
        // the window's close button must still work under a sheet (the presenter keeps the
        // window out of reach itself).
        setWindowModality(Qt::NonModal);
        setWindowFlag(Qt::Sheet);
    }

    // Retitles made meanwhile are not told to readers (SheetPresenter::describe).
    void setTitledQuietly(bool quietly) { m_titledQuietly = quietly; }

    void closeFromPresenter()
    {
        m_closing = true;
        QDialog::done(QDialog::Accepted);
    }

protected:
    // Escape lands here.
    void reject() override
    {
        if (m_onDismiss)
            m_onDismiss();
    }
    void changeEvent(QEvent* event) override
    {
        QDialog::changeEvent(event);
        if (event->type() == QEvent::WindowTitleChange && !m_titledQuietly) {
            // A sheet that changes in place retitles itself ("Remove …?", "Removing …", "… removed"):
            // Qt changes its name for readers without saying so, as it does the main window's.
            QAccessibleEvent named(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&named);
        }
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (m_closing) {
            QDialog::closeEvent(event);
            return;
        }
        // The window manager's close button: a click Qt never sees.
        KeyboardHandBack::pointerInput();
        event->ignore();
        if (m_onDismiss)
            m_onDismiss();
        else if (m_blocking == SheetPresenter::Blocking::content && parentWidget())
            // A sheet with no way out of its own: its close button closes the window it stands on.
            parentWidget()->close();
    }

private:
    std::function<void()> m_onDismiss;
    SheetPresenter::Blocking m_blocking;
    bool m_closing = false;
    bool m_titledQuietly = false;
};

} // namespace

SheetPresenter::SheetPresenter(QWidget* window) : QObject(window), m_window(window)
{
    m_window->installEventFilter(this);
    // How each sheet is closed, by a key or a click, decides how the keyboard comes back.
    KeyboardHandBack::follow();
    // A sheet takes nothing of a key held since before it showed.
    HeldKeys::follow();
}

bool SheetPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && m_sheet) {
        if (event->type() == QEvent::WindowActivate && m_sheet->isVisible()) {
            // A sheet that keeps the whole window out of reach keeps the keyboard as a modal one
            // would. One that leaves the menus in reach takes it too, each time the window comes
            // to the front, once the click that may have brought it there has opened a menu or
            // not: a window whose content takes nothing would leave the keyboard nowhere.
            if (m_blocking == Blocking::window)
                m_sheet->activateWindow();
            else
                QTimer::singleShot(0, this, [this] {
                    if (m_sheet && m_sheet->isVisible() && m_window->isActiveWindow()
                        && !QApplication::activePopupWidget() && QGuiApplication::mouseButtons() == Qt::NoButton)
                        m_sheet->activateWindow();
                });
        } else if (event->type() == QEvent::Hide && m_sheet->isVisible()) {
            m_hiddenWithWindow = true;
            m_sheet->hide();
        } else if (event->type() == QEvent::Show && m_hiddenWithWindow) {
            m_hiddenWithWindow = false;
            m_sheet->show();
        }
    }
    return QObject::eventFilter(watched, event);
}

SheetPresenter::~SheetPresenter() = default;

void SheetPresenter::present(QWidget* content, std::function<void()> onDismiss, Blocking blocking)
{
    // What held the keyboard in the window, before the sheet takes the window's content out of
    // reach (which takes the keyboard from it); one sheet in place of another keeps the first's.
    if (!m_sheet)
        m_opener = m_window->focusWidget();
    closeSheet();
    auto* sheet = new SheetDialog(m_window, std::move(onDismiss), blocking);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window is exactly its content's ideal size, and follows it: a clean sheet that turns
    // from confirming to cleaning shrinks the window with it instead of standing in a band of the
    // window's own colour.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    sheet->setWindowTitle(content->windowTitle());
    sheet->setAccessibleDescription(content->accessibleDescription());
    // The keyboard starts on the content's default control (its focus proxy), not on the first
    // stop of the chain, and never on the sheet's body.
    content->setFocus(Qt::OtherFocusReason);
    for (const QPointer<QAction>& action : m_passThrough) {
        if (action)
            sheet->addAction(action);
    }
    m_sheet = sheet;
    m_blocking = blocking;
    m_hiddenWithWindow = false;
    setContentReachable(false);
    sheet->show();
    sheet->activateWindow();
}

void SheetPresenter::dismiss(QWidget* keyboardTo)
{
    if (!m_sheet)
        return;
    const Qt::FocusReason reason = KeyboardHandBack::reason();
    closeSheet();
    // Chosen once what the closing changed has settled: the opener may be enabled again only by
    // the same change of the model that closed the sheet.
    QPointer<QWidget> asked(keyboardTo);
    QPointer<QWidget> opener(std::exchange(m_opener, nullptr));
    KeyboardHandBack::handBack(
        m_window,
        [asked, opener, home = m_home]() -> QWidget* {
            if (KeyboardHandBack::canTake(asked))
                return asked;
            if (KeyboardHandBack::canTake(opener))
                return opener;
            return home ? home() : nullptr;
        },
        reason);
}

void SheetPresenter::closeSheet()
{
    if (!m_sheet)
        return;
    auto* sheet = static_cast<SheetDialog*>(m_sheet.data());
    m_sheet = nullptr;
    sheet->closeFromPresenter();
    sheet->deleteLater();
    setContentReachable(true);
}

void SheetPresenter::setPassThroughActions(const QList<QAction*>& actions)
{
    m_passThrough.clear();
    for (QAction* action : actions)
        m_passThrough.append(action);
}

void SheetPresenter::setContentReachable(bool reachable)
{
    // A main window's content is its central widget (its menus stay live, unless the sheet keeps
    // the whole window out of reach); a plain window's is every child of it.
    if (auto* main = qobject_cast<QMainWindow*>(m_window)) {
        if (QWidget* central = main->centralWidget())
            central->setEnabled(reachable);
        if (QWidget* menus = main->menuWidget())
            menus->setEnabled(reachable || m_blocking == Blocking::content);
        return;
    }
    for (QWidget* child : m_window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow())
            child->setEnabled(reachable);
    }
}

void SheetPresenter::describe(QWidget* content, const QString& heading, const QString& question, Retitle retitle)
{
    auto* dialog = dynamic_cast<SheetDialog*>(content->window());
    if (dialog)
        dialog->setTitledQuietly(retitle == Retitle::quietly);
    // Every container between the content and its window says it too: one that kept the words of
    // the content it held before (the confirmation's, under the done sheet) would be read as
    // this content's question.
    for (QWidget* w = content; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->windowTitle() != heading)
            w->setWindowTitle(heading);
        if (w->accessibleDescription() != question)
            w->setAccessibleDescription(question);
    }
    if (dialog)
        dialog->setTitledQuietly(false);
}

QWidget* SheetPresenter::content() const
{
    if (!m_sheet || !m_sheet->layout() || m_sheet->layout()->count() == 0)
        return nullptr;
    return m_sheet->layout()->itemAt(0)->widget();
}

} // namespace plenwick

#include "KeyboardHandBack.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/FocusTelling.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace plenwick::KeyboardHandBack {

namespace {

const QString kPendingName = QStringLiteral("keyboardHandBack");

// A hand-back waiting for the event loop, or for its window to become active again.
class Pending : public QObject {
public:
    Pending(QWidget* window, std::function<QWidget*()> choose, Qt::FocusReason reason)
        : QObject(window), m_window(window), m_choose(std::move(choose)), m_reason(reason)
    {
        setObjectName(kPendingName);
        window->installEventFilter(this);
        // The user moved the keyboard in the window meanwhile: that choice stands.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now && now->window() == m_window)
                deleteLater();
        });
        if (window->isActiveWindow())
            QTimer::singleShot(0, this, [this] { apply(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt tells the window it is active before it hands the keyboard to the window's choice:
        // given here, the keyboard is where it was meant to be, with the reason meant, and Qt's
        // own hand-over finds it there already.
        if (watched == m_window && event->type() == QEvent::WindowActivate)
            apply();
        return false;
    }

private:
    void apply()
    {
        if (m_applied)
            return;
        m_applied = true;
        QWidget* target = m_choose();
        if (canTake(target) && target->window() == m_window)
            target->setFocus(m_reason);
        deleteLater();
    }

    QWidget* m_window;
    std::function<QWidget*()> m_choose;
    Qt::FocusReason m_reason;
    bool m_applied = false;
};

void dropPending(QWidget* window)
{
    delete window->findChild<QObject*>(kPendingName, Qt::FindDirectChildrenOnly);
}

} // namespace

void follow()
{
    FocusRing::followInput();
    FocusTelling::follow();
}

Qt::FocusReason reason()
{
    return FocusRing::pointerCameLast() ? Qt::MouseFocusReason : Qt::OtherFocusReason;
}

void pointerInput()
{
    FocusRing::notePointerInput();
}

bool canTake(const QWidget* target)
{
    return target && target->isVisible() && target->isEnabled() && target->focusPolicy() != Qt::NoFocus;
}

void handBack(QWidget* window, std::function<QWidget*()> choose, Qt::FocusReason reason)
{
    if (!window)
        return;
    window = window->window();
    dropPending(window);
    new Pending(window, std::move(choose), reason);
}

void give(QWidget* target, Qt::FocusReason reason)
{
    if (!canTake(target))
        return;
    QWidget* window = target->window();
    dropPending(window);
    if (window->isActiveWindow()) {
        target->setFocus(reason);
        return;
    }
    // Inactive, the window keeps it as the child it gives the keyboard to when active again.
    target->setFocus(reason);
    QPointer<QWidget> kept(target);
    new Pending(
        window, [kept] { return kept.data(); }, reason);
}

} // namespace plenwick::KeyboardHandBack

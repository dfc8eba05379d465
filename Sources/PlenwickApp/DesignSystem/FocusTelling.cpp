#include "DesignSystem/FocusTelling.h"

#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <utility>

namespace plenwick::FocusTelling {

namespace {

// What is told to readers goes through here first (installed once, while readers listen).
QAccessible::UpdateHandler g_readers = nullptr;
bool g_filtering = false;
QPointer<const QWidget> g_quiet;

void toReaders(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus && g_quiet) {
        const QWidget* quiet = std::exchange(g_quiet, nullptr);
        if (event->object() == quiet
            && event->accessibleInterface() == QAccessible::queryAccessibleInterface(const_cast<QWidget*>(quiet)))
            return;
    }
    if (!tellsReaders(*event, QApplication::focusWidget(), QApplication::activePopupWidget() != nullptr))
        return;
    // On to what was there before: the platform's bridge, or another handler.
    QAccessible::installUpdateHandler(g_readers);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&toReaders);
}

} // namespace

void follow()
{
    if (!g_filtering) {
        g_filtering = true;
        g_readers = QAccessible::installUpdateHandler(&toReaders);
    }
}

bool tellsReaders(const QAccessibleEvent& event, const QObject* holder, bool popup)
{
    if (event.type() != QAccessible::Focus || popup || holder)
        return true;
    const QObject* object = event.object();
    return !object || !object->isWidgetType();
}

void quietFocusOf(const QWidget* widget)
{
    follow();
    g_quiet = widget;
}

} // namespace plenwick::FocusTelling

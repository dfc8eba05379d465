#include "DesignSystem/FocusReveal.h"

#include "DesignSystem/PaintedList.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace plenwick::FocusReveal {

namespace {

// What shows the keyboard's place for `widget`: the outermost widget that hands it the keyboard
// (a search field around its entry), and the part of it that wears the ring, in its coordinates.
std::pair<QWidget*, QRect> place(QWidget* widget)
{
    QWidget* holder = widget;
    for (QWidget* up = holder->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        QWidget* proxy = up;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (proxy != widget)
            break;
        holder = up;
    }
    if (auto* list = qobject_cast<PaintedList*>(holder)) {
        if (const int row = list->accessibleFocusRow(); row >= 0)
            return {holder, list->rowRect(row)};
    }
    return {holder, holder->rect()};
}

void scroll(QScrollBar* bar, int view, int start, int end)
{
    if (bar->maximum() <= bar->minimum() || view <= 0)
        return;
    bar->setValue(std::clamp(scrolledTo(bar->value(), view, start, end, kMargin), bar->minimum(), bar->maximum()));
}

} // namespace

int scrolledTo(int value, int view, int start, int end, int margin)
{
    const int first = start - margin;
    const int last = end + margin;
    if (last - first > view)
        return first;
    if (first < value)
        return first;
    if (last > value + view)
        return last - view;
    return value;
}

void reveal(QWidget* widget)
{
    if (!widget)
        return;
    auto [from, rect] = place(widget);
    if (rect.isEmpty())
        return;
    for (QWidget* up = from->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(from))
            continue;
        const QRect inContent(from->mapTo(content, rect.topLeft()), rect.size());
        QWidget* viewport = area->viewport();
        scroll(area->verticalScrollBar(), viewport->height(), inContent.top(), inContent.top() + inContent.height());
        scroll(area->horizontalScrollBar(), viewport->width(), inContent.left(), inContent.left() + inContent.width());
        // An area further out shows what this one shows of it.
        rect = QRect(from->mapTo(viewport, rect.topLeft()), rect.size()).intersected(viewport->rect());
        from = viewport;
        if (rect.isEmpty())
            return;
    }
}

void revealSoon(QWidget* widget)
{
    reveal(widget);
    QTimer::singleShot(0, widget, [shown = QPointer<QWidget>(widget)] {
        if (shown && shown->hasFocus())
            reveal(shown);
    });
}

} // namespace plenwick::FocusReveal

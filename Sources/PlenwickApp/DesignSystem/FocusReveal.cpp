#include "DesignSystem/FocusReveal.h"

#include "DesignSystem/PaintedList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

namespace plenwick::FocusReveal {

namespace {

// The property that marks a unit revealed whole.
constexpr const char* kWholeUnit = "plenwickRevealsWhole";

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

// Where a widget stands in one page it stands in: its box in the page's content.
struct Spot {
    QPointer<QWidget> content;
    QPointer<QWidget> viewport;
    QRect box;
    bool operator==(const Spot& other) const
    {
        return content == other.content && viewport == other.viewport && box == other.box;
    }
};

// Where the holder of `widget`'s keyboard place stands in every page around it, innermost first.
QList<Spot> spotsOf(QWidget* widget)
{
    QList<Spot> spots;
    QWidget* from = place(widget).first;
    for (QWidget* up = from->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(from))
            continue;
        spots.append(Spot{content, area->viewport(), QRect(from->mapTo(content, QPoint(0, 0)), from->size())});
    }
    return spots;
}

// Whether the boxes of `spots` stand in view in their pages as the pages are scrolled now.
bool inView(const QList<Spot>& spots)
{
    for (const Spot& spot : spots) {
        if (!spot.content || !spot.viewport)
            return false;
        const QRect shown(spot.content->mapFrom(spot.viewport, QPoint(0, 0)), spot.viewport->size());
        if (!shown.intersects(spot.box))
            return false;
    }
    return true;
}

// The one follower of the keyboard's place, for the application.
class Follower : public QObject {
public:
    static Follower& instance()
    {
        static QPointer<Follower> follower;
        if (!follower)
            follower = new Follower;
        return *follower;
    }

    void arrived(QWidget* widget, Qt::FocusReason reason)
    {
        const QList<Spot> now = spotsOf(widget);
        // Back from another window or a popup: where a layout moved it meanwhile from where it
        // stood in view, it is shown again; else the pages stay where the user left them.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            const auto left =
                std::find_if(m_left.begin(), m_left.end(), [widget](const Left& l) { return l.widget == widget; });
            if (left != m_left.end() && !(left->spots == now) && inView(left->spots))
                revealSoon(widget);
        }
        m_left.erase(std::remove_if(m_left.begin(), m_left.end(),
                                    [widget](const Left& l) { return !l.widget || l.widget == widget; }),
                     m_left.end());
        m_holder = widget;
        m_spots = now;
        m_cut = false;
    }

    void departed(QWidget* widget, Qt::FocusReason reason)
    {
        // Where it stands as its window lets another have the keyboard (a dialog opening may tell
        // of its own control first).
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
            m_left.erase(std::remove_if(m_left.begin(), m_left.end(),
                                        [widget](const Left& l) { return !l.widget || l.widget == widget; }),
                         m_left.end());
            m_left.push_back(Left{widget, spotsOf(widget)});
        }
        if (widget == m_holder)
            m_holder = nullptr;
    }

    // `widget` moved, or was resized from `before` (invalid for a move).
    void moved(QWidget* widget, QSize before)
    {
        if (!m_holder || (widget != m_holder && !widget->isAncestorOf(m_holder)))
            return;
        for (const Spot& spot : std::as_const(m_spots)) {
            // A view made smaller (the window shrinking) may cut what stood in it, though nothing
            // in its page moved; seen with the view as it was, before its page is scrolled anew.
            if (widget == spot.viewport && spot.content && before.isValid()
                && (widget->height() < before.height() || widget->width() < before.width())
                && QRect(spot.content->mapFrom(spot.viewport, QPoint(0, 0)), before).intersects(spot.box))
                m_cut = true;
            // A page's content moves as the page scrolls: that moves nothing within it.
            if (widget == spot.content || widget == spot.viewport) {
                if (m_cut)
                    checkSoon();
                return;
            }
        }
        checkSoon();
    }

private:
    struct Left {
        QPointer<QWidget> widget;
        QList<Spot> spots;
    };

    Follower() : QObject(QCoreApplication::instance()) {}

    void checkSoon()
    {
        if (m_checking)
            return;
        m_checking = true;
        QTimer::singleShot(0, this, [this] { check(); });
    }

    // Once the layouts have run: moved from where it stood in view, or cut by a view made
    // smaller, it is shown where it stands.
    void check()
    {
        m_checking = false;
        const bool cut = std::exchange(m_cut, false);
        if (!m_holder || !m_holder->hasFocus())
            return;
        const QList<Spot> now = spotsOf(m_holder);
        if (now == m_spots && !cut)
            return;
        const bool shown = cut || inView(m_spots);
        m_spots = now;
        if (shown)
            reveal(m_holder);
    }

    QPointer<QWidget> m_holder;
    QList<Spot> m_spots;
    std::vector<Left> m_left;
    bool m_checking = false;
    // A view it stood in was made smaller since the last check.
    bool m_cut = false;
};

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

void revealWhole(QWidget* unit)
{
    unit->setProperty(kWholeUnit, true);
}

void reveal(QWidget* widget)
{
    if (!widget)
        return;
    auto [from, rect] = place(widget);
    if (rect.isEmpty())
        return;
    // The unit it stands in, shown whole in the innermost view where that is tall enough.
    QWidget* unit = nullptr;
    for (QWidget* up = from; up && !up->isWindow(); up = up->parentWidget())
        if (up->property(kWholeUnit).toBool()) {
            unit = up;
            break;
        }
    for (QWidget* up = from->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        QWidget* content = area ? area->widget() : nullptr;
        if (!content || !content->isAncestorOf(from))
            continue;
        QWidget* viewport = area->viewport();
        if (unit && content->isAncestorOf(unit)) {
            const QRect whole(from->mapFrom(unit, QPoint(0, 0)), unit->size());
            if (whole.height() + 2 * kMargin <= viewport->height())
                rect = rect.united(whole);
            unit = nullptr;
        }
        const QRect inContent(from->mapTo(content, rect.topLeft()), rect.size());
        scroll(area->verticalScrollBar(), viewport->height(), inContent.top(), inContent.top() + inContent.height());
        scroll(area->horizontalScrollBar(), viewport->width(), inContent.left(), inContent.left() + inContent.width());
        // An area further out shows what this one shows of it.
        rect = QRect(from->mapTo(viewport, rect.topLeft()), rect.size()).intersected(viewport->rect());
        from = viewport;
        if (rect.isEmpty())
            return;
    }
}

void follow(QObject* watched, const QEvent& event)
{
    if (!watched->isWidgetType() || !QCoreApplication::instance())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event.type()) {
    case QEvent::FocusIn:
        Follower::instance().arrived(widget, static_cast<const QFocusEvent&>(event).reason());
        break;
    case QEvent::FocusOut:
        Follower::instance().departed(widget, static_cast<const QFocusEvent&>(event).reason());
        break;
    case QEvent::Move:
        Follower::instance().moved(widget, QSize());
        break;
    case QEvent::Resize:
        Follower::instance().moved(widget, static_cast<const QResizeEvent&>(event).oldSize());
        break;
    default:
        break;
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

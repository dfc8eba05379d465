/*
 * Chooses, for the width the container has, one of its arrangements to show, and lays that one
 * over the whole container. apply() is the one place the choice is made. It runs after each
 * addition, on every resize, and on each layout request that an arrangement's changed size hint
 * sends up. It compares choose()'s index with m_chosen, so visibility and the accessibility
 * reorder notice change only when the choice does. Size queries run the same rule at a given width
 * without touching what is shown.
 */
#include "DesignSystem/ViewThatFits.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/PaintedView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLayout>
#include <algorithm>

namespace plenwick {

namespace {

// The container with the chosen arrangement as its only child: the hidden ones would read the
// same rows two and three times over.
class ViewThatFitsAccessible : public QAccessibleWidget {
public:
    explicit ViewThatFitsAccessible(ViewThatFits* view) : QAccessibleWidget(view) {}

    int childCount() const override { return shown() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        // Index 0 is the only child there is, and only while an arrangement is chosen.
        return index == 0 && shown() ? QAccessible::queryAccessibleInterface(shown()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && shown() && child->object() == shown() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // A point outside the chosen arrangement's rectangle hits no child.
        QAccessibleInterface* only = child(0);
        return only && only->rect().contains(x, y) ? only : nullptr;
    }

private:
    QWidget* shown() const { return static_cast<ViewThatFits*>(widget())->chosen(); }
};

} // namespace

ViewThatFits::ViewThatFits(const QList<QWidget*>& arrangements, QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory<ViewThatFits, ViewThatFitsAccessible>();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // With height-for-width set, layouts ask heightForWidth(), which measures the arrangement that
    // would be chosen at that width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (QWidget* arrangement : arrangements)
        addArrangement(arrangement);
}

void ViewThatFits::addArrangement(QWidget* arrangement)
{
    arrangement->setParent(this);
    arrangement->hide();
    m_arrangements.append(arrangement);
    // Clearing the choice makes apply() redo visibility even when it picks the same index as
    // before.
    m_chosen = -1;
    apply();
    updateGeometry();
}

QWidget* ViewThatFits::chosen() const
{
    return m_chosen >= 0 ? m_arrangements.at(m_chosen) : nullptr;
}

int ViewThatFits::choose(const QList<int>& idealWidths, int width)
{
    // With ideal widths {600, 320}: width 700 gives 0, width 500 gives 1, and width 200 fits
    // neither, so it also gives the last index, 1. An empty list gives -1.
    for (int i = 0; i < idealWidths.size(); ++i) {
        if (idealWidths.at(i) <= width)
            return i;
    }
    return int(idealWidths.size()) - 1;
}

QList<int> ViewThatFits::idealWidths() const
{
    QList<int> widths;
    for (const QWidget* arrangement : m_arrangements)
        widths.append(arrangement->sizeHint().width());
    return widths;
}

int ViewThatFits::indexFor(int width) const
{
    return choose(idealWidths(), width);
}

// Tries the widget's own height-for-width, then its layout's, then its fixed hinted height.
int ViewThatFits::heightOf(const QWidget* widget, int width)
{
    if (widget->hasHeightForWidth())
        return widget->heightForWidth(width);
    if (const QLayout* layout = widget->layout())
        return layoutHeightForWidth(layout, width);
    return widget->sizeHint().height();
}

QSize ViewThatFits::sizeHint() const
{
    if (m_arrangements.isEmpty())
        return QSize(0, 0);
    const int width = m_arrangements.first()->sizeHint().width();
    return QSize(width, heightOf(m_arrangements.first(), width));
}

QSize ViewThatFits::minimumSizeHint() const
{
    if (m_arrangements.isEmpty())
        return QSize(0, 0);
    const QList<int> widths = idealWidths();
    const int narrowest = *std::min_element(widths.begin(), widths.end());
    // The height is 0 because heightForWidth() supplies it. With ideal widths {600, 320} and a
    // last minimum width of 280, the minimum width is 280.
    return QSize(std::min(narrowest, m_arrangements.last()->minimumSizeHint().width()), 0);
}

int ViewThatFits::heightForWidth(int width) const
{
    const int index = indexFor(width);
    // The index is -1 only when there are no arrangements.
    return index < 0 ? 0 : heightOf(m_arrangements.at(index), width);
}

void ViewThatFits::apply()
{
    const int index = indexFor(width());
    if (index != m_chosen) {
        for (int i = 0; i < m_arrangements.size(); ++i)
            m_arrangements.at(i)->setVisible(i == index);
        m_chosen = index;
        updateGeometry();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }
    // The rectangle changes on a resize even when the choice does not, so the geometry is set
    // every time.
    if (QWidget* shown = chosen())
        shown->setGeometry(rect());
}

void ViewThatFits::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    apply();
}

bool ViewThatFits::event(QEvent* event)
{
    // An arrangement's ideal size changed (new text, new data): the choice may change with it.
    if (event->type() == QEvent::LayoutRequest) {
        apply();
        // Tells the parent's layout to ask this container's size hints again.
        updateGeometry();
    }
    return QWidget::event(event);
}

} // namespace plenwick

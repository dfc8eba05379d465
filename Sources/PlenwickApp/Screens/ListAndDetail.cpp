#include "Screens/ListAndDetail.h"

#include "DesignSystem/RowGeometry.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace plenwick {

namespace {

// Places the list and the detail pane (its two items, in that order) as ListAndDetail says.
class ListAndDetailLayout : public QLayout {
public:
    // `pinned`: where the owner wants the pane beside the list, from the top (ListAndDetail::pinnedTop()).
    ListAndDetailLayout(QWidget* parent, const int* pinned) : QLayout(parent), m_pinned(pinned)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~ListAndDetailLayout() override { qDeleteAll(m_items); }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        if (m_items.size() < 2)
            return 0;
        if (ListAndDetail::isSideBySide(width))
            return std::max(height(m_items[0], listWidth(width)), height(m_items[1], ListAndDetail::kDetailWidth));
        return height(m_items[0], width) + ListAndDetail::kSpacing + height(m_items[1], width);
    }
    QSize sizeHint() const override
    {
        return QSize(ListAndDetail::kSideBySideWidth, heightForWidth(ListAndDetail::kSideBySideWidth));
    }
    QSize minimumSize() const override { return QSize(m_items.isEmpty() ? 0 : m_items[0]->minimumSize().width(), 0); }

    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        if (m_items.size() < 2)
            return;
        const int w = rect.width();
        if (ListAndDetail::isSideBySide(w)) {
            const int list = listWidth(w);
            const int listHeight = height(m_items[0], list);
            const int paneHeight = height(m_items[1], ListAndDetail::kDetailWidth);
            const int pinned = std::clamp(*m_pinned, 0, std::max(0, std::max(listHeight, paneHeight) - paneHeight));
            m_items[0]->setGeometry(QRect(rect.x(), rect.y(), list, listHeight));
            m_items[1]->setGeometry(QRect(rect.x() + list + ListAndDetail::kSpacing, rect.y() + pinned,
                                          ListAndDetail::kDetailWidth, paneHeight));
        } else {
            const int listHeight = height(m_items[0], w);
            m_items[0]->setGeometry(QRect(rect.x(), rect.y(), w, listHeight));
            m_items[1]->setGeometry(
                QRect(rect.x(), rect.y() + listHeight + ListAndDetail::kSpacing, w, height(m_items[1], w)));
        }
    }

private:
    static int listWidth(int width) { return width - ListAndDetail::kSpacing - ListAndDetail::kDetailWidth; }
    static int height(const QLayoutItem* item, int width)
    {
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }

    QList<QLayoutItem*> m_items;
    const int* m_pinned;
};

} // namespace

ListAndDetail::ListAndDetail(QWidget* list, QWidget* detail, QWidget* parent) : QWidget(parent), m_detail(detail)
{
    setObjectName(QStringLiteral("listAndDetail"));
    auto* layout = new ListAndDetailLayout(this, &m_pinned);
    layout->addWidget(list);
    layout->addWidget(detail);
    // A pane that grows or shrinks (another entry, a disclosure opened) stands anew.
    detail->installEventFilter(this);
}

bool ListAndDetail::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::Move:
        repin();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ListAndDetail::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_detail && event->type() == QEvent::Resize)
        repin();
    return QWidget::eventFilter(watched, event);
}

void ListAndDetail::watchScrollArea()
{
    // Looked for each time: a page may be put into its scroll area after its parts were shown
    // (as a screen's scaffold does), and a parent above may change.
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (area == m_area)
        return;
    if (m_area)
        m_area->verticalScrollBar()->disconnect(this);
    m_area = area;
    if (!m_area)
        return;
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { repin(); });
    connect(m_area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { repin(); });
}

void ListAndDetail::repin(bool showTop)
{
    watchScrollArea();
    int pinned = 0;
    if (sideBySide() && m_area && m_area->widget() && m_area->widget()->isAncestorOf(this)) {
        const int viewTop = mapFrom(m_area->viewport(), QPoint(0, 0)).y();
        pinned = pinnedTop(showTop ? height() : m_pinned, viewTop, m_area->viewport()->height(), m_detail->height(),
                           height(), kPinMargin);
    }
    if (pinned == m_pinned && m_detail->y() == pinned)
        return;
    m_pinned = pinned;
    if (sideBySide())
        m_detail->move(m_detail->x(), pinned);
}

int ListAndDetail::pinnedTop(int previous, int viewTop, int viewHeight, int paneHeight, int height, int margin)
{
    // Its top kept in view, or, for a pane taller than the view, its bottom: whichever edge the
    // page's scroll would carry out of view stays at the view's edge.
    const int topAtTop = viewTop + margin;
    const int bottomAtBottom = viewTop + viewHeight - margin - paneHeight;
    const int top = std::min(std::max(previous, bottomAtBottom), topAtTop);
    return std::max(0, std::min(top, height - paneHeight));
}

void ListAndDetail::revealDetail()
{
    if (sideBySide()) {
        // Laid out for what it now shows first, so that its height is its new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        repin(true);
        return;
    }
    scrollToDetail();
    // Once more after the layouts the new content set off have run: the pane's height, which
    // decides how far to go, may only then be its new one.
    QTimer::singleShot(0, this, &ListAndDetail::scrollToDetail);
}

void ListAndDetail::scrollToDetail()
{
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(m_detail) || !m_detail->isVisibleTo(area))
        return;
    // The pane has just been told what to show: placed and sized for it first, and the page with it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int top = m_detail->mapTo(area->widget(), QPoint(0, 0)).y();
    QScrollBar* bar = area->verticalScrollBar();
    const int value =
        detailScroll(bar->value(), area->viewport()->height(), top, top + m_detail->height(), kRevealMargin);
    bar->setValue(std::clamp(value, bar->minimum(), bar->maximum()));
}

int ListAndDetail::detailScroll(int value, int view, int top, int bottom, int margin)
{
    const int height = bottom - top;
    const int enough = std::min(height, view / 3);
    if (top >= value && top + enough <= value + view)
        return value;
    if (height + 2 * margin <= view)
        return top - margin < value ? top - margin : bottom + margin - view;
    return top - margin;
}

} // namespace plenwick

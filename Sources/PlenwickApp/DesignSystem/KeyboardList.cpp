#include "DesignSystem/KeyboardList.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/RowGeometry.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace plenwick {

// One row: what was added, in a frame that takes the keyboard for it.
class KeyboardListRow : public QWidget {
public:
    KeyboardListRow(KeyboardList* list, QWidget* content, FocusRing::Placement placement, qreal radius,
                    const QMargins& margins)
        : QWidget(list), m_list(list), m_content(content)
    {
        setObjectName(QStringLiteral("listRow"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(margins);
        layout->setSpacing(0);
        layout->addWidget(content);
        setFocusPolicy(Qt::ClickFocus);
        FocusRing::attach(this, radius, placement);
        // Watched after the ring: the row is scrolled into view before its ring is placed.
        installEventFilter(this);
    }

    QWidget* content() const { return m_content; }
    QString copy;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == this && event->type() == QEvent::FocusIn)
            m_list->rowFocused(this);
        return false;
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_list->rowKey(this, event))
            QWidget::keyPressEvent(event);
    }

private:
    KeyboardList* m_list;
    QWidget* m_content;
};

namespace {

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QWidget* list) : QAccessibleWidget(list, QAccessible::List) {}
};

class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
};

// The row that holds `y`: the last whose top is at or above it (the first above them all).
int rowHolding(const QList<std::pair<int, int>>& spans, int y)
{
    int row = 0;
    for (int i = 0; i < spans.size(); ++i) {
        if (spans[i].first <= y)
            row = i;
    }
    return row;
}

} // namespace

KeyboardList::KeyboardList(QWidget* parent) : QWidget(parent)
{
    installAccessibleFactory<KeyboardList, ListAccessible>();
    static const bool rows = [] {
        QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
            auto* row = dynamic_cast<KeyboardListRow*>(object);
            return row ? new RowAccessible(row) : nullptr;
        });
        return true;
    }();
    Q_UNUSED(rows);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // A click on what a row holds (its selectable text) makes it the row Tab comes back to.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const int index = indexOf(now);
        if (index >= 0 && index != m_current) {
            m_current = index;
            refreshStops();
        }
    });
}

int KeyboardList::addRow(QWidget* content, const QString& name, const QString& description, const QString& copy)
{
    insertRow(rowCount(), content, name, description, copy);
    return rowCount() - 1;
}

void KeyboardList::insertRow(int index, QWidget* content, const QString& name, const QString& description,
                             const QString& copy)
{
    index = std::clamp(index, 0, rowCount());
    auto* row = new KeyboardListRow(this, content, m_ringPlacement, m_ringRadius, m_rowMargins);
    m_rows.insert(index, row);
    m_layout->insertWidget(index, row);
    // At once, not a turn of the event loop later: the keyboard may be sent to it now.
    row->show();
    if (index <= m_current && rowCount() > 1)
        ++m_current;
    describeRow(content, name, description, copy);
    refreshStops();
}

void KeyboardList::removeRow(QWidget* content)
{
    const int index = indexOf(content);
    if (index < 0)
        return;
    QWidget* row = m_rows.takeAt(index);
    m_layout->removeWidget(row);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    if (index < m_current || m_current >= rowCount())
        m_current = std::max(0, m_current - 1);
    refreshStops();
}

void KeyboardList::describeRow(QWidget* content, const QString& name, const QString& description, const QString& copy)
{
    const int index = indexOf(content);
    if (index < 0)
        return;
    auto* row = static_cast<KeyboardListRow*>(m_rows[index]);
    if (row->accessibleName() != name)
        row->setAccessibleName(name);
    if (row->accessibleDescription() != description)
        row->setAccessibleDescription(description);
    row->copy = copy;
}

void KeyboardList::setSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

void KeyboardList::setRowMargins(const QMargins& margins)
{
    m_rowMargins = margins;
    for (QWidget* row : std::as_const(m_rows))
        row->layout()->setContentsMargins(margins);
}

void KeyboardList::setRing(FocusRing::Placement placement, qreal radius)
{
    m_ringPlacement = placement;
    m_ringRadius = radius;
    for (QWidget* row : std::as_const(m_rows))
        FocusRing::attach(row, radius, placement);
}

QWidget* KeyboardList::row(int index) const
{
    return index >= 0 && index < rowCount() ? m_rows[index] : nullptr;
}

int KeyboardList::indexOf(const QWidget* content) const
{
    for (const QWidget* w = content; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() == this)
            return int(m_rows.indexOf(const_cast<QWidget*>(w)));
    }
    return -1;
}

void KeyboardList::setCurrentRow(int index, bool takeKeyboard, Qt::FocusReason reason)
{
    if (rowCount() == 0)
        return;
    m_current = std::clamp(index, 0, rowCount() - 1);
    refreshStops();
    QWidget* row = m_rows[m_current];
    const QWidget* focus = QApplication::focusWidget();
    if (takeKeyboard || (focus && isAncestorOf(focus)))
        row->setFocus(reason);
    reveal(row);
}

void KeyboardList::refreshStops()
{
    // One stop for the whole list: only the keyboard's row is in the Tab chain.
    for (int i = 0; i < rowCount(); ++i)
        m_rows[i]->setFocusPolicy(i == m_current ? Qt::StrongFocus : Qt::ClickFocus);
}

void KeyboardList::rowFocused(QWidget* row)
{
    const int index = int(m_rows.indexOf(row));
    if (index < 0)
        return;
    if (index != m_current) {
        m_current = index;
        refreshStops();
    }
    reveal(row);
}

std::optional<KeyboardList::Move> KeyboardList::move(int key, int from, const QList<std::pair<int, int>>& spans,
                                                     int viewTop, int viewHeight)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        break;
    default:
        return std::nullopt;
    }
    const int count = int(spans.size());
    if (count == 0)
        return Move{};
    const int here = std::clamp(from, 0, count - 1);
    const int top = spans[here].first;
    const int bottom = top + spans[here].second;
    if (viewHeight <= 0) {
        viewTop = spans.first().first;
        viewHeight = spans.last().first + spans.last().second - viewTop;
    }
    const int viewBottom = viewTop + viewHeight;
    // A row taller than the view is read through by the keys that would leave it.
    const bool tall = bottom - top > viewHeight;
    const int step = std::max(1, viewHeight / 4);
    const int page = std::max(step, viewHeight - step);
    const auto scrolledDown = [&](int by) {
        return Move{here, std::max(top, std::min(viewTop + by, bottom - viewHeight))};
    };
    const auto scrolledUp = [&](int by) {
        return Move{here, std::min(bottom - viewHeight, std::max(viewTop - by, top))};
    };
    switch (key) {
    case Qt::Key_Down:
        if (tall && bottom > viewBottom)
            return scrolledDown(step);
        return Move{std::min(here + 1, count - 1), -1};
    case Qt::Key_Up:
        if (tall && top < viewTop)
            return scrolledUp(step);
        return Move{std::max(here - 1, 0), -1};
    case Qt::Key_PageDown: {
        if (tall && bottom > viewBottom)
            return scrolledDown(page);
        const int target = rowHolding(spans, top + viewHeight);
        return Move{std::min(std::max(target, here + 1), count - 1), -1};
    }
    case Qt::Key_PageUp: {
        if (tall && top < viewTop)
            return scrolledUp(page);
        const int target = rowHolding(spans, top - viewHeight + 1);
        return Move{std::max(std::min(target, here - 1), 0), -1};
    }
    case Qt::Key_Home:
        return Move{0, -1};
    case Qt::Key_End:
        return Move{count - 1, -1};
    default:
        return std::nullopt;
    }
}

bool KeyboardList::rowKey(QWidget* row, QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString& copy = static_cast<KeyboardListRow*>(row)->copy;
        if (copy.isEmpty())
            return false;
        QApplication::clipboard()->setText(copy);
        return true;
    }
    if (event->modifiers() & ~(Qt::KeypadModifier))
        return false;
    QList<std::pair<int, int>> spans;
    spans.reserve(rowCount());
    for (const QWidget* r : std::as_const(m_rows))
        spans.append({r->y(), r->height()});
    int viewTop = 0;
    int viewHeight = 0;
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (area && area->widget() && isVisible()) {
        viewTop = area->verticalScrollBar()->value() - mapTo(area->widget(), QPoint(0, 0)).y();
        viewHeight = area->viewport()->height();
    }
    const std::optional<Move> to = move(event->key(), int(m_rows.indexOf(row)), spans, viewTop, viewHeight);
    if (!to)
        return false;
    if (to->row >= 0 && to->row != m_current) {
        // In answer to a key: the ring follows the keyboard.
        setCurrentRow(to->row, true, Qt::OtherFocusReason);
    } else if (to->row >= 0) {
        reveal(m_rows[to->row], to->viewTop >= 0 ? std::optional<int>(to->viewTop) : std::nullopt);
    }
    return true;
}

void KeyboardList::reveal(QWidget* row, std::optional<int> viewTop)
{
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (!area || !area->widget() || !row)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    const int offset = mapTo(area->widget(), QPoint(0, 0)).y();
    if (viewTop) {
        bar->setValue(offset + *viewTop);
        return;
    }
    const int top = offset + row->y();
    const int bottom = top + row->height();
    const int height = area->viewport()->height();
    if (bottom - top > height || top < bar->value())
        bar->setValue(top); // a tall row: its top
    else if (bottom > bar->value() + height)
        bar->setValue(bottom - height);
}

} // namespace plenwick

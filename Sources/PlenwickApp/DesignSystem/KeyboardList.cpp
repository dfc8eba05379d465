#include "DesignSystem/KeyboardList.h"

#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/RowGeometry.h"
#include "DesignSystem/RowHeights.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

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
    // Its index in a long list (added rows are found by their place).
    int index = -1;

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

// Where a long list's rows stand at one width.
struct KeyboardList::Geometry {
    int width = -1;
    RowHeights rows;
};

struct KeyboardList::Lazy {
    Rows rows;
    // The geometries of the last widths the list had (a scroll bar that comes and goes changes
    // it), the newest last; the whole heights of widths only asked about.
    std::vector<std::unique_ptr<Geometry>> geometries;
    QHash<int, int> totals;
    QHash<int, KeyboardListRow*> made;
    QPointer<QScrollArea> area;
    int placedWidth = -1;
    // The height the list last asked the layouts around it for.
    int toldTotal = -1;
    // An anchor the scroll area could not hold yet, and its scroll bar's value then.
    std::optional<std::pair<RowHeights::Anchor, int>> pending;
    bool placing = false;
};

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

KeyboardList::~KeyboardList()
{
    // The rows go while the list still knows them: one that holds the keyboard hands it on as it
    // goes, and the list would hear of that after its own parts are gone.
    disconnect(qApp, nullptr, this, nullptr);
    QList<QWidget*> rows = std::exchange(m_rows, {});
    if (m_lazy)
        for (KeyboardListRow* made : std::exchange(m_lazy->made, {}))
            rows.append(made);
    qDeleteAll(rows);
}

int KeyboardList::addRow(QWidget* content, const QString& name, const QString& description, const QString& copy)
{
    insertRow(rowCount(), content, name, description, copy);
    return rowCount() - 1;
}

void KeyboardList::insertRow(int index, QWidget* content, const QString& name, const QString& description,
                             const QString& copy)
{
    // A long list's rows come from its Rows alone.
    Q_ASSERT(!m_lazy);
    if (m_lazy)
        return;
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
    if (m_lazy)
        return;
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
    auto* row = static_cast<KeyboardListRow*>(m_lazy ? m_lazy->made.value(index) : m_rows[index]);
    if (!row)
        return;
    if (row->accessibleName() != name)
        row->setAccessibleName(name);
    if (row->accessibleDescription() != description)
        row->setAccessibleDescription(description);
    row->copy = copy;
}

void KeyboardList::setSpacing(int spacing)
{
    m_spacing = spacing;
    if (m_layout)
        m_layout->setSpacing(spacing);
    if (m_lazy) {
        m_lazy->geometries.clear();
        m_lazy->totals.clear();
        updateGeometry();
        placeRows();
    }
}

void KeyboardList::setRowMargins(const QMargins& margins)
{
    m_rowMargins = margins;
    for (QWidget* row : std::as_const(m_rows))
        row->layout()->setContentsMargins(margins);
    if (m_lazy)
        for (QWidget* row : std::as_const(m_lazy->made))
            row->layout()->setContentsMargins(margins);
}

void KeyboardList::setRing(FocusRing::Placement placement, qreal radius)
{
    m_ringPlacement = placement;
    m_ringRadius = radius;
    for (QWidget* row : std::as_const(m_rows))
        FocusRing::attach(row, radius, placement);
    if (m_lazy)
        for (QWidget* row : std::as_const(m_lazy->made))
            FocusRing::attach(row, radius, placement);
}

int KeyboardList::rowCount() const
{
    return m_lazy ? m_lazy->rows.count : int(m_rows.size());
}

QWidget* KeyboardList::row(int index) const
{
    if (m_lazy)
        return m_lazy->made.value(index, nullptr);
    return index >= 0 && index < rowCount() ? m_rows[index] : nullptr;
}

int KeyboardList::indexOf(const QWidget* content) const
{
    for (const QWidget* w = content; w && w != this; w = w->parentWidget()) {
        if (w->parentWidget() != this)
            continue;
        if (m_lazy) {
            auto* row = dynamic_cast<const KeyboardListRow*>(w);
            return row && m_lazy->made.value(row->index) == row ? row->index : -1;
        }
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
    QWidget* row = m_lazy ? makeRow(m_current) : m_rows[m_current];
    const QWidget* focus = QApplication::focusWidget();
    if (takeKeyboard || (focus && isAncestorOf(focus)))
        row->setFocus(reason);
    reveal(row);
}

void KeyboardList::refreshStops()
{
    // One stop for the whole list: only the keyboard's row is in the Tab chain.
    if (m_lazy) {
        for (auto it = m_lazy->made.cbegin(); it != m_lazy->made.cend(); ++it)
            it.value()->setFocusPolicy(it.key() == m_current ? Qt::StrongFocus : Qt::ClickFocus);
        return;
    }
    for (int i = 0; i < rowCount(); ++i)
        m_rows[i]->setFocusPolicy(i == m_current ? Qt::StrongFocus : Qt::ClickFocus);
}

void KeyboardList::rowFocused(QWidget* row)
{
    const int index = m_lazy ? indexOf(row) : int(m_rows.indexOf(row));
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
    if (m_lazy) {
        const RowHeights& rows = geometryAt(width()).rows;
        for (int i = 0; i < rows.count(); ++i)
            spans.append({rows.top(i), rows.height(i)});
    } else {
        for (const QWidget* r : std::as_const(m_rows))
            spans.append({r->y(), r->height()});
    }
    int viewTop = 0;
    int viewHeight = 0;
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (area && area->widget() && isVisible()) {
        viewTop = area->verticalScrollBar()->value() - mapTo(area->widget(), QPoint(0, 0)).y();
        viewHeight = area->viewport()->height();
    }
    const std::optional<Move> to = move(event->key(), indexOf(row), spans, viewTop, viewHeight);
    if (!to)
        return false;
    if (to->row >= 0 && to->row != m_current) {
        // In answer to a key: the ring follows the keyboard.
        setCurrentRow(to->row, true, Qt::OtherFocusReason);
    } else if (to->row >= 0) {
        reveal(this->row(to->row), to->viewTop >= 0 ? std::optional<int>(to->viewTop) : std::nullopt);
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

void KeyboardList::setRows(Rows rows)
{
    Q_ASSERT(m_rows.isEmpty());
    if (m_lazy)
        for (KeyboardListRow* made : std::as_const(m_lazy->made))
            delete made;
    // The list places its rows itself, and tells its height for a width as a scroll area asks
    // a widget without a layout; it fills a view taller than its rows, as a column of rows does.
    delete m_layout;
    m_layout = nullptr;
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_lazy = std::make_unique<Lazy>();
    m_lazy->rows = std::move(rows);
    m_current = 0;
    updateGeometry();
    placeRows();
}

int KeyboardList::madeRowCount() const
{
    return m_lazy ? int(m_lazy->made.size()) : rowCount();
}

QSize KeyboardList::sizeHint() const
{
    if (!m_lazy)
        return QWidget::sizeHint();
    return QSize(0, totalAt(width()));
}

QSize KeyboardList::minimumSizeHint() const
{
    // Its height follows its width: asked for the least, it answers for none.
    return m_lazy ? QSize(0, 0) : QWidget::minimumSizeHint();
}

bool KeyboardList::hasHeightForWidth() const
{
    return m_lazy ? true : QWidget::hasHeightForWidth();
}

int KeyboardList::heightForWidth(int width) const
{
    return m_lazy ? totalAt(width) : QWidget::heightForWidth(width);
}

int KeyboardList::measuredHeight(QWidget* row, int width) const
{
    return std::max(row->minimumHeight(), layoutHeightForWidth(row->layout(), width));
}

KeyboardList::Geometry& KeyboardList::geometryAt(int width) const
{
    Lazy& lazy = *m_lazy;
    if (width <= 0)
        width = 1;
    for (auto it = lazy.geometries.begin(); it != lazy.geometries.end(); ++it) {
        if ((*it)->width != width)
            continue;
        if (std::next(it) != lazy.geometries.end())
            std::rotate(it, std::next(it), lazy.geometries.end());
        return *lazy.geometries.back();
    }
    constexpr size_t kKept = 3;
    if (lazy.geometries.size() == kKept)
        lazy.geometries.erase(lazy.geometries.begin());
    const int inner = std::max(1, width - m_rowMargins.left() - m_rowMargins.right());
    const int around = m_rowMargins.top() + m_rowMargins.bottom();
    std::vector<int> heights;
    heights.reserve(size_t(lazy.rows.count));
    for (int i = 0; i < lazy.rows.count; ++i)
        heights.push_back(lazy.rows.estimate(i, inner) + around);
    auto geometry = std::make_unique<Geometry>();
    geometry->width = width;
    geometry->rows = RowHeights(std::move(heights), m_spacing);
    // The rows made are measured at once: they are few.
    for (auto it = lazy.made.cbegin(); it != lazy.made.cend(); ++it)
        geometry->rows.measure(it.key(), measuredHeight(it.value(), width));
    lazy.totals.remove(width);
    lazy.geometries.push_back(std::move(geometry));
    return *lazy.geometries.back();
}

int KeyboardList::totalAt(int width) const
{
    Lazy& lazy = *m_lazy;
    if (width <= 0)
        width = 1;
    for (const auto& kept : lazy.geometries)
        if (kept->width == width)
            return kept->rows.total();
    if (const auto found = lazy.totals.constFind(width); found != lazy.totals.constEnd())
        return *found;
    const int inner = std::max(1, width - m_rowMargins.left() - m_rowMargins.right());
    const int around = m_rowMargins.top() + m_rowMargins.bottom();
    qint64 total = qint64(std::max(0, lazy.rows.count - 1)) * m_spacing;
    for (int i = 0; i < lazy.rows.count; ++i)
        total += lazy.rows.estimate(i, inner) + around;
    const int sum = int(std::min<qint64>(total, QWIDGETSIZE_MAX));
    if (lazy.totals.size() >= 16)
        lazy.totals.clear();
    lazy.totals.insert(width, sum);
    return sum;
}

QWidget* KeyboardList::makeRow(int index)
{
    Lazy& lazy = *m_lazy;
    if (KeyboardListRow* made = lazy.made.value(index))
        return made;
    auto* row = new KeyboardListRow(this, lazy.rows.make(index), m_ringPlacement, m_ringRadius, m_rowMargins);
    row->index = index;
    const Reading reading = lazy.rows.reading(index);
    row->setAccessibleName(reading.name);
    row->setAccessibleDescription(reading.description);
    row->copy = reading.copy;
    row->setFocusPolicy(index == m_current ? Qt::StrongFocus : Qt::ClickFocus);
    // In the window's Tab chain where the list stands, not after everything made before it (Qt
    // orders only widgets that take the keyboard).
    const Qt::FocusPolicy own = focusPolicy();
    setFocusPolicy(Qt::ClickFocus);
    QWidget::setTabOrder(this, row);
    setFocusPolicy(own);
    lazy.made.insert(index, row);
    Geometry& at = geometryAt(width());
    const int change = at.rows.measure(index, measuredHeight(row, at.width));
    int top = at.rows.top(index);
    row->setGeometry(0, top, width(), at.rows.height(index));
    row->show();
    if (change != 0 && !lazy.placing)
        placeRows();
    return row;
}

void KeyboardList::placeRows()
{
    if (!m_lazy || m_lazy->placing)
        return;
    Lazy& lazy = *m_lazy;
    const QScopedValueRollback placing(lazy.placing, true);
    Geometry& at = geometryAt(width());
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    const std::optional<int> top = RowGeometry::viewTop(this);
    // What the view stood on: where it waits to be held still, unless the user scrolled since;
    // else the row at its top, as the rows were placed (at their width) before the rows near it
    // are measured.
    std::optional<RowHeights::Anchor> anchor;
    const auto hold = [&](const RowHeights::Anchor& held) {
        if (!RowGeometry::scrollViewTopTo(this, at.rows.viewTopFor(held)) && area)
            lazy.pending = std::pair(held, area->verticalScrollBar()->value());
    };
    if (const auto pending = std::exchange(lazy.pending, std::nullopt);
        pending && top && area && area->verticalScrollBar()->value() == pending->second) {
        anchor = pending->first;
        hold(*anchor);
    } else if (top && *top > 0) {
        const Geometry* placed = nullptr;
        for (const auto& kept : lazy.geometries)
            if (kept->width == lazy.placedWidth)
                placed = kept.get();
        anchor = (placed ? placed : &at)->rows.anchorAt(*top);
        if (placed && placed != &at)
            hold(*anchor);
    }
    lazy.placedWidth = at.width;
    // The rows in and near the view: all of them outside a scroll area or in a picture; while
    // the list is hidden, only its first rows, which a list shows first (laid out before it
    // shows, it is not yet where it will stand).
    const auto viewed = [&] {
        if (ViewEnvironment::isSnapshotting(this))
            return rect();
        if (!isVisible())
            return QRect(0, 0, width(), 2 * kOverscan).intersected(rect());
        if (!area)
            return rect();
        const QRect view(mapFrom(area->viewport(), QPoint(0, 0)), area->viewport()->size());
        return view.adjusted(0, -kOverscan, 0, kOverscan).intersected(rect());
    };
    int first = 0;
    int last = -1;
    for (int round = 0; round < 4; ++round) {
        // A list of a few rows has them all, in view or not, as a list of added rows has: a
        // reader finds every one of them where it looks.
        if (lazy.rows.count <= kAllMade) {
            first = 0;
            last = lazy.rows.count - 1;
            for (int i = first; i <= last; ++i)
                makeRow(i);
            break;
        }
        const QRect view = viewed();
        if (view.isEmpty() || lazy.rows.count == 0)
            break;
        first = at.rows.rowAt(view.top());
        last = at.rows.rowAt(view.bottom());
        bool moved = false;
        for (int i = first; i <= last; ++i) {
            if (lazy.made.contains(i))
                continue;
            const int before = at.rows.height(i);
            makeRow(i);
            moved = moved || at.rows.height(i) != before;
        }
        if (!moved)
            break;
        if (anchor)
            hold(*anchor);
    }
    // Rows far from the view go, but the keyboard's.
    for (auto it = lazy.made.begin(); it != lazy.made.end();) {
        if ((it.key() >= first && it.key() <= last) || it.key() == m_current) {
            ++it;
            continue;
        }
        KeyboardListRow* row = it.value();
        it = lazy.made.erase(it);
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
    for (auto it = lazy.made.cbegin(); it != lazy.made.cend(); ++it)
        it.value()->setGeometry(0, at.rows.top(it.key()), width(), at.rows.height(it.key()));
    // A new height for the layouts around, once per change of it. The list a scroll area holds
    // takes it at once, as the area will give it: the view it holds still finds its place in it
    // before the layouts run.
    if (at.rows.total() != lazy.toldTotal) {
        lazy.toldTotal = at.rows.total();
        updateGeometry();
        if (area && area->widget() == this && area->widgetResizable() && isVisible()
            && !ViewEnvironment::isSnapshotting(this)) {
            const int tall = std::max(at.rows.total(), area->viewport()->height());
            if (tall != height()) {
                resize(width(), tall);
                if (const auto held = std::exchange(lazy.pending, std::nullopt))
                    hold(held->first);
            }
        }
    }
}

bool KeyboardList::event(QEvent* event)
{
    if (m_lazy) {
        switch (event->type()) {
        case QEvent::Show:
            if (!m_lazy->area) {
                if (QScrollArea* area = RowGeometry::enclosingScrollArea(this)) {
                    m_lazy->area = area;
                    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &KeyboardList::placeRows);
                    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &KeyboardList::placeRows);
                }
            }
            [[fallthrough]];
        case QEvent::Resize:
        case QEvent::Move:
            placeRows();
            break;
        case QEvent::ParentChange:
            // Another parent may stand in another scroll area: found again when next shown.
            if (m_lazy->area)
                m_lazy->area->verticalScrollBar()->disconnect(this);
            m_lazy->area = nullptr;
            break;
        default:
            break;
        }
        if (event->type() == EnvironmentChangeEvent::eventType())
            placeRows();
    }
    return QWidget::event(event);
}

} // namespace plenwick

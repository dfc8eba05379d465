#include "Screens/Duplicates/DuplicateGroupList.h"

#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/PathText.h"
#include "DesignSystem/RowGeometry.h"
#include "Screens/Duplicates/DuplicateGroupCard.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include <QApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace plenwick {

namespace {

// A copy's line at a width, estimated from its path's length alone: arithmetic, however many
// copies.
struct LineEstimate {
    LineEstimate(const DuplicateFileRow::Measure& measure, int rowWidth)
        : controls(measure.controlsHeight), oneLine(PathText::lineHeight())
    {
        const qreal cell = PathText::advances().cell();
        const int pathWidth = DuplicateFileRow::pathWidth(measure, rowWidth);
        perLine = cell > 0 ? std::max<qsizetype>(1, qsizetype(pathWidth / cell)) : 1;
    }
    int operator()(const QString& path) const
    {
        const qsizetype length = std::max<qsizetype>(1, path.size());
        return std::max(controls, int((length + perLine - 1) / perLine) * oneLine);
    }

    int controls;
    int oneLine;
    qsizetype perLine = 1;
};

} // namespace

DuplicateGroupList::DuplicateGroupList(Presenter presenter, QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false},
                  QAccessible::Grouping),
      m_presenter(std::move(presenter))
{
    setObjectName(QStringLiteral("groupCards"));
    // Readers meet only the cards near the view: the list says what it holds and how many.
    setAccessibleName(DuplicatesScreenLogic::groupListName());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_firstFile = {0};
    // A line the keyboard left out of view goes back to the pool.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && isAncestorOf(old))
            placeRows();
    });
}

DuplicateGroupList::~DuplicateGroupList()
{
    // The rows go after this part of the list, and the keyboard with them.
    disconnect(m_focusWatch);
}

const DuplicateFileRow::Measure& DuplicateGroupList::measure() const
{
    // Every row has the same controls beside its path: one measured row serves them all.
    if (!m_measure)
        m_measure = DuplicateFileRow::measure();
    return *m_measure;
}

DuplicateGroupList::Geometry& DuplicateGroupList::geometryAt(int width) const
{
    // Before the list has a width, at the one it most likely gets: not at none, where every long
    // path would be broken into a column of a few characters.
    if (width <= 0)
        width = kDefaultWidth;
    for (auto it = m_geometries.begin(); it != m_geometries.end(); ++it) {
        if ((*it)->width != width)
            continue;
        // The newest last: the width the list has now stays kept the longest.
        if (std::next(it) != m_geometries.end())
            std::rotate(it, std::next(it), m_geometries.end());
        return *m_geometries.back();
    }
    constexpr size_t kKept = 3;
    if (m_geometries.size() == kKept)
        m_geometries.erase(m_geometries.begin());
    auto geometry = std::make_unique<Geometry>();
    geometry->width = width;
    const qsizetype files = m_firstFile.last();
    geometry->lines.reserve(size_t(files));
    std::vector<int> cards;
    cards.reserve(size_t(groupCount()));
    const LineEstimate estimate(measure(), std::max(0, width - 2 * DuplicateGroupCard::kInset));
    for (qsizetype g = 0; g < groupCount(); ++g) {
        const QList<DuplicateFile>& group = m_groups->at(g).files;
        int lines = 0;
        for (const DuplicateFile& file : group) {
            const int height = estimate(file.path);
            geometry->lines.push_back(height);
            lines += height;
        }
        cards.push_back(DuplicateGroupCard::height(group.size(), lines));
    }
    geometry->cards = RowHeights(std::move(cards), kSpacing);
    if (measuredWhole())
        for (qsizetype g = 0; g < groupCount(); ++g)
            measureGroup(*geometry, g);
    m_totals.remove(width);
    m_geometries.push_back(std::move(geometry));
    return *m_geometries.back();
}

int DuplicateGroupList::totalAt(int width) const
{
    if (width <= 0)
        width = kDefaultWidth;
    for (const auto& kept : m_geometries)
        if (kept->width == width)
            return kept->cards.total();
    if (const auto found = m_totals.constFind(width); found != m_totals.constEnd())
        return *found;
    const int rowWidth = std::max(0, width - 2 * DuplicateGroupCard::kInset);
    // A width a layout only asks about: summed from the estimates, nothing kept but the sum. A
    // short report is measured as the list would measure it at that width, without making a
    // geometry there: one the list is reading may not be put aside by a layout's question.
    const bool exact = measuredWhole();
    const LineEstimate estimate(measure(), rowWidth);
    qint64 total = 0;
    for (qsizetype g = 0; g < groupCount(); ++g) {
        const QList<DuplicateFile>& files = m_groups->at(g).files;
        int lines = 0;
        for (const DuplicateFile& file : files)
            lines += exact ? DuplicateFileRow::height(measure(), file.path, rowWidth) : estimate(file.path);
        total += DuplicateGroupCard::height(files.size(), lines) + (g > 0 ? kSpacing : 0);
    }
    const int sum = int(std::min<qint64>(total, QWIDGETSIZE_MAX));
    constexpr qsizetype kAsked = 16;
    if (m_totals.size() >= kAsked)
        m_totals.clear();
    m_totals.insert(width, sum);
    return sum;
}

bool DuplicateGroupList::measureGroup(Geometry& at, qsizetype group) const
{
    const QList<DuplicateFile>& files = m_groups->at(group).files;
    const int rowWidth = std::max(0, at.width - 2 * DuplicateGroupCard::kInset);
    int lines = 0;
    for (qsizetype f = 0; f < files.size(); ++f) {
        const int height = DuplicateFileRow::height(measure(), files.at(f).path, rowWidth);
        at.lines[size_t(m_firstFile.at(group) + f)] = height;
        lines += height;
    }
    return at.cards.measure(int(group), DuplicateGroupCard::height(files.size(), lines)) != 0;
}

void DuplicateGroupList::keepAnchor(const Geometry& at, const RowHeights::Anchor& anchor)
{
    if (!RowGeometry::scrollViewTopTo(this, at.cards.viewTopFor(anchor)))
        if (QScrollArea* area = RowGeometry::enclosingScrollArea(this))
            m_pending = Pending{anchor, area->verticalScrollBar()->value()};
}

void DuplicateGroupList::measureInView(Geometry& at, std::optional<RowHeights::Anchor> anchor)
{
    if (m_asked && *m_asked < groupCount() && !at.cards.isMeasured(int(*m_asked)))
        measureGroup(at, *m_asked);
    bool changed = false;
    // The keyboard's line stands where its copy's lines break at this width, in view or not.
    if (const Placed* held = keyboardPlacement(); held && !at.cards.isMeasured(int(held->group))) {
        if (measureGroup(at, held->group)) {
            changed = true;
            if (anchor)
                keepAnchor(at, *anchor);
        }
    }
    // Measuring moves what is below, and holding the view moves it: a few rounds until the cards
    // near the view stand measured.
    for (int round = 0; round < 4; ++round) {
        const QRect view = viewedRect(kOverscan);
        if (view.isEmpty() || groupCount() == 0)
            break;
        const int first = at.cards.rowAt(view.top());
        const int last = at.cards.rowAt(view.bottom());
        bool moved = false;
        for (int g = first; g <= last; ++g)
            if (!at.cards.isMeasured(g))
                moved = measureGroup(at, g) || moved;
        if (!moved)
            break;
        changed = true;
        if (anchor)
            keepAnchor(at, *anchor);
    }
    if (changed && at.cards.total() != height())
        updateGeometry();
}
void DuplicateGroupList::setGroups(const QList<DuplicateGroup>* groups)
{
    // A copy shares the caller's groups at no cost, and keeps them while the caller already
    // holds the next report: a list still shown as the next one is laid out reads what it shows.
    m_shown = groups ? *groups : QList<DuplicateGroup>();
    m_groups = groups ? &m_shown : nullptr;
    m_asked.reset();
    m_headers.assign(size_t(groupCount()), std::nullopt);
    m_firstFile.clear();
    m_firstFile.reserve(groupCount() + 1);
    qsizetype files = 0;
    for (qsizetype g = 0; g < groupCount(); ++g) {
        m_firstFile.append(files);
        files += m_groups->at(g).files.size();
    }
    m_firstFile.append(files);
    m_geometries.clear();
    m_totals.clear();
    m_pending.reset();
    m_placedWidth = -1;
    {
        // Qt hands on the keyboard of a row hidden here through the window: nothing is placed
        // meanwhile, and no step of the list's own is taken.
        const QScopedValueRollback placing(m_placing, true);
        for (const Placed& placed : std::as_const(m_placed)) {
            placed.row->hide();
            m_spare.append(placed.row);
        }
        m_placed.clear();
    }
    setAccessibleDescription(m_groups ? DuplicatesScreenLogic::groupCount(groupCount()) : QString());
    updateGeometry();
    update();
    if (m_groups)
        placeRows();
    else
        setAccessibleRowsShown({});
    accessibleRowsChanged();
}

const QString& DuplicateGroupList::header(qsizetype group) const
{
    auto& slot = m_headers[size_t(group)];
    if (!slot)
        slot = DuplicatesScreenLogic::groupHeader(m_groups->at(group));
    return *slot;
}

QRectF DuplicateGroupList::rowFrame(int row) const
{
    const RowHeights& cards = geometry().cards;
    return QRect(0, cards.top(row), width(), cards.height(row));
}

void DuplicateGroupList::paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    DuplicateGroupCard::paint(painter, frame, header(row), appearance);
}

AccessibleElement DuplicateGroupList::describeRow(int row) const
{
    AccessibleElement element;
    element.role = QAccessible::List;
    // Told apart by its file, and placed in the whole report: a reader is shown only a few cards.
    element.name = DuplicatesScreenLogic::groupName(m_groups->at(row));
    element.description = DuplicatesScreenLogic::groupPlace(row, groupCount());
    return element;
}

int DuplicateGroupList::accessiblePartCount(int row) const
{
    return int(std::count_if(m_placed.cbegin(), m_placed.cend(), [row](const Placed& p) { return p.group == row; }));
}

QWidget* DuplicateGroupList::accessiblePartWidget(int row, int part) const
{
    // The group's lines in view, in file order, however the pool handed them out.
    const DuplicateFileRow* found = nullptr;
    qsizetype before = -1;
    for (int i = 0; i <= part; ++i) {
        found = nullptr;
        qsizetype next = std::numeric_limits<qsizetype>::max();
        for (const Placed& placed : std::as_const(m_placed)) {
            if (placed.group == row && placed.file > before && placed.file < next) {
                next = placed.file;
                found = placed.row;
            }
        }
        if (!found)
            return nullptr;
        before = next;
    }
    return const_cast<DuplicateFileRow*>(found);
}

qsizetype DuplicateGroupList::groupOf(const DuplicateFileRow* row) const
{
    for (const Placed& placed : std::as_const(m_placed))
        if (placed.row == row)
            return placed.group;
    return -1;
}

QSize DuplicateGroupList::sizeHint() const
{
    return QSize(0, heightForWidth(width()));
}

int DuplicateGroupList::heightForWidth(int width) const
{
    return totalAt(width);
}

void DuplicateGroupList::resizeEvent(QResizeEvent* event)
{
    const int before = event->oldSize().width();
    PaintedList::resizeEvent(event);
    // Lines break anew at another width: the list's height follows, and the rows move.
    if (width() != before) {
        if (heightForWidth(width()) != height())
            updateGeometry();
        placeRows();
    }
}

void DuplicateGroupList::refreshRows()
{
    for (const Placed& placed : std::as_const(m_placed))
        m_presenter(m_groups->at(placed.group), placed.row);
}

void DuplicateGroupList::refreshGroup(qsizetype group)
{
    for (const Placed& placed : std::as_const(m_placed))
        if (placed.group == group)
            m_presenter(m_groups->at(group), placed.row);
}

DuplicateFileRow* DuplicateGroupList::rowFor(const QString& path)
{
    for (qsizetype g = 0; g < groupCount(); ++g) {
        const QList<DuplicateFile>& files = m_groups->at(g).files;
        for (qsizetype f = 0; f < files.size(); ++f) {
            if (files.at(f).path != path)
                continue;
            // Asked for, the group keeps its rows even before the list is laid out or shown.
            m_asked = g;
            return placeFile(g, f);
        }
    }
    return nullptr;
}

QRect DuplicateGroupList::fileRect(const Geometry& at, qsizetype group, qsizetype file) const
{
    int linesAbove = 0;
    for (qsizetype before = 0; before < file; ++before)
        linesAbove += at.lines[size_t(m_firstFile.at(group) + before)];
    return QRect(DuplicateGroupCard::kInset, at.cards.top(int(group)) + DuplicateGroupCard::rowTop(file, linesAbove),
                 std::max(0, width() - 2 * DuplicateGroupCard::kInset), at.lines[size_t(m_firstFile.at(group) + file)]);
}

DuplicateFileRow* DuplicateGroupList::placeFile(qsizetype group, qsizetype file)
{
    Geometry& at = geometry();
    // Its card is measured before it is shown, where it will stand.
    if (!at.cards.isMeasured(int(group)) && measureGroup(at, group) && at.cards.total() != height())
        updateGeometry();
    const QRect line = fileRect(at, group, file);
    m_pending.reset();
    RowGeometry::reveal(this, QRect(0, line.top(), std::max(1, width()), line.height()), line.height() / 2);
    placeRows();
    for (const Placed& placed : std::as_const(m_placed))
        if (placed.group == group && placed.file == file)
            return placed.row;
    return nullptr;
}

const DuplicateGroupList::Placed* DuplicateGroupList::placementOf(const QWidget* widget) const
{
    if (!widget)
        return nullptr;
    for (const Placed& placed : m_placed)
        if (placed.row == widget || placed.row->isAncestorOf(widget))
            return &placed;
    return nullptr;
}

const DuplicateGroupList::Placed* DuplicateGroupList::keyboardPlacement() const
{
    // The window's, not the application's: a window another one stands over keeps its keyboard
    // where it was, for when it comes back.
    return placementOf(window()->focusWidget());
}

bool DuplicateGroupList::focusNextPrevChild(bool next)
{
    QWidget* focus = window()->focusWidget();
    const Placed* placed = m_placing ? nullptr : placementOf(focus);
    // Qt's own move off a control that was hidden, switched off or taken away is the screen's
    // to place; so is a step from anything but a line's control.
    if (!placed || !focus->isVisible() || !FocusOrder::isStop(focus))
        return PaintedList::focusNextPrevChild(next);
    const auto stopsOf = [](const DuplicateFileRow* row) {
        QList<QWidget*> stops;
        for (QWidget* control : row->tabStops())
            if (FocusOrder::isStop(control))
                stops.append(control);
        return stops;
    };
    // The copies of the report in order, not only the lines made now: the next copy (the one
    // before) is made and shown as the keyboard reaches it.
    const auto reach = [this, &stopsOf](qsizetype index) -> std::optional<QList<QWidget*>> {
        const qsizetype group =
            std::upper_bound(m_firstFile.cbegin(), m_firstFile.cend(), index) - m_firstFile.cbegin() - 1;
        const DuplicateFileRow* row = placeFile(group, index - m_firstFile.at(group));
        return row ? std::optional(stopsOf(row)) : std::nullopt;
    };
    if (stepThroughRows(focus, stopsOf(placed->row), m_firstFile.at(placed->group) + placed->file, m_firstFile.last(),
                        next, reach))
        return true;
    // Past the report's last copy (before its first) the keyboard leaves the list, as it leaves a
    // short one.
    return PaintedList::focusNextPrevChild(next);
}

QList<DuplicateFileRow*> DuplicateGroupList::placedRows() const
{
    QList<Placed> placed = m_placed;
    std::sort(placed.begin(), placed.end(),
              [](const Placed& a, const Placed& b) { return std::pair(a.group, a.file) < std::pair(b.group, b.file); });
    QList<DuplicateFileRow*> rows;
    rows.reserve(placed.size());
    for (const Placed& each : std::as_const(placed))
        rows.append(each.row);
    return rows;
}

DuplicateFileRow* DuplicateGroupList::makeRow()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    auto* row = new DuplicateFileRow(DuplicateFile{}, this);
    const auto placement = [this, row]() -> const Placed* {
        for (const Placed& placed : std::as_const(m_placed))
            if (placed.row == row)
                return &placed;
        return nullptr;
    };
    connect(row, &DuplicateFileRow::tickToggled, this, [this, placement, row](bool on) {
        if (const Placed* placed = placement())
            Q_EMIT tickToggled(placed->group, row->file(), on);
    });
    connect(row, &DuplicateFileRow::keepClicked, this, [this, placement, row] {
        if (const Placed* placed = placement())
            Q_EMIT keepClicked(placed->group, row->file().path);
    });
    connect(row, &DuplicateFileRow::revealClicked, this, [this, row] { Q_EMIT revealClicked(row->file().path); });
    return row;
}

void DuplicateGroupList::placeRows()
{
    if (m_placing || !m_groups)
        return;
    const QScopedValueRollback placing(m_placing, true);
    Geometry& at = geometry();
    // What the view stood on: where the user scrolled (an anchor the scroll area could not hold
    // yet, unless the user scrolled since), else the card at its top before the cards near it are
    // measured, at the width the rows were last placed at, so that a new width keeps it too.
    std::optional<RowHeights::Anchor> anchor;
    const std::optional<int> top = RowGeometry::viewTop(this);
    QScrollArea* area = RowGeometry::enclosingScrollArea(this);
    if (const std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
        pending && top && area && area->verticalScrollBar()->value() == pending->value) {
        anchor = pending->anchor;
        keepAnchor(at, *anchor);
    } else if (top && *top > 0) {
        const Geometry* placed = nullptr;
        for (const auto& kept : m_geometries)
            if (kept->width == m_placedWidth)
                placed = kept.get();
        anchor = (placed ? placed : &at)->cards.anchorAt(*top);
        if (placed && placed != &at)
            keepAnchor(at, *anchor);
    }
    m_placedWidth = at.width;
    measureInView(at, anchor);

    const QRect view = viewedRect(kOverscan);
    // The groups whose cards reach into the view.
    qsizetype first = 0;
    qsizetype last = -1;
    if (!view.isEmpty() && groupCount() > 0) {
        first = at.cards.rowAt(view.top());
        last = at.cards.rowAt(view.bottom());
    }
    if (m_asked && *m_asked >= groupCount())
        m_asked.reset();
    const auto inView = [&](qsizetype group) { return (group >= first && group <= last) || group == m_asked; };
    // The row holding the keyboard stays made and bound to its copy wherever the user scrolls:
    // hidden, it would hand the keyboard to a neighbour Qt picks, and a reader would be told of it.
    const Placed* held = keyboardPlacement();
    DuplicateFileRow* heldRow = held ? held->row : nullptr;
    const auto wanted = [&](const Placed& placed) { return inView(placed.group) || placed.row == heldRow; };
    // Rows leaving the view go back to the pool (hidden, so they keep no focus or tab stop).
    for (qsizetype i = m_placed.size() - 1; i >= 0; --i) {
        if (!wanted(m_placed.at(i))) {
            m_placed.at(i).row->hide();
            m_spare.append(m_placed.at(i).row);
            m_placed.removeAt(i);
        }
    }
    bool rebound = false;
    QList<qsizetype> groups;
    for (qsizetype g = first; g <= last; ++g)
        groups.append(g);
    if (m_asked && !(*m_asked >= first && *m_asked <= last))
        groups.append(*m_asked);
    const int rowWidth = std::max(0, width() - 2 * DuplicateGroupCard::kInset);
    for (const qsizetype g : std::as_const(groups)) {
        const DuplicateGroup& group = m_groups->at(g);
        int linesAbove = 0;
        for (qsizetype f = 0; f < group.files.size(); ++f) {
            const auto existing = std::find_if(m_placed.cbegin(), m_placed.cend(),
                                               [&](const Placed& p) { return p.group == g && p.file == f; });
            DuplicateFileRow* row = existing != m_placed.cend() ? existing->row : nullptr;
            if (!row) {
                row = makeRow();
                row->bind(group.files.at(f));
                m_placed.append({row, g, f});
                m_presenter(group, row);
                rebound = true;
            }
            const int height = at.lines[size_t(m_firstFile.at(g) + f)];
            row->setGeometry(DuplicateGroupCard::kInset,
                             at.cards.top(int(g)) + DuplicateGroupCard::rowTop(f, linesAbove), rowWidth, height);
            linesAbove += height;
            if (row->isHidden())
                row->show();
        }
    }
    // The keyboard's row out of view: where its copy stands now, out of sight.
    if (heldRow) {
        for (const Placed& placed : std::as_const(m_placed))
            if (placed.row == heldRow && !inView(placed.group))
                heldRow->setGeometry(fileRect(at, placed.group, placed.file));
    }
    // A reader meets the cards whose lines are made, as a user does: those in and near the view,
    // and the keyboard's. Reading the list then costs what the view holds, however long it is.
    QList<int> shown;
    shown.reserve(m_placed.size());
    for (const Placed& placed : std::as_const(m_placed))
        shown.append(int(placed.group));
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    setAccessibleRowsShown(std::move(shown));
    if (rebound) {
        // Tab goes through the rows in the order they are seen, however the pool handed them out.
        const QList<DuplicateFileRow*> rows = placedRows();
        QWidget* previous = nullptr;
        for (DuplicateFileRow* row : rows) {
            for (QWidget* stop : row->tabStops()) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
}

} // namespace plenwick

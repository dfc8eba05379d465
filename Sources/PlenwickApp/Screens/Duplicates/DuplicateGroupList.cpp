#include "Screens/Duplicates/DuplicateGroupList.h"

#include "DesignSystem/RowGeometry.h"
#include "Screens/Duplicates/DuplicateGroupCard.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <limits>

namespace plenwick {

DuplicateGroupList::DuplicateGroupList(Presenter presenter, QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false},
                  QAccessible::Grouping),
      m_presenter(std::move(presenter))
{
    setObjectName(QStringLiteral("groupCards"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_firstFile = {0};
}

const DuplicateFileRow::Measure& DuplicateGroupList::measure() const
{
    // Every row has the same controls beside its path: one measured row serves them all.
    if (!m_measure)
        m_measure = DuplicateFileRow::measure();
    return *m_measure;
}

DuplicateGroupList::Geometry DuplicateGroupList::geometryAt(int width) const
{
    // Before the list has a width, at the one it most likely gets: not at none, where every long
    // path would be shaped into a column of a few characters.
    if (width <= 0)
        width = kDefaultWidth;
    for (qsizetype i = m_geometries.size() - 1; i >= 0; --i)
        if (m_geometries.at(i).width == width)
            return m_geometries.at(i);
    constexpr qsizetype kKept = 4;
    if (m_geometries.size() == kKept)
        m_geometries.removeFirst();
    Geometry geometry;
    geometry.width = width;
    const qsizetype files = m_firstFile.last();
    geometry.tops.reserve(groupCount() + 1);
    geometry.lineTops.reserve(files);
    geometry.lineHeights.reserve(files);
    const int rowWidth = std::max(0, width - 2 * DuplicateGroupCard::kInset);
    int top = 0;
    for (qsizetype g = 0; g < groupCount(); ++g) {
        geometry.tops.append(top);
        const QList<DuplicateFile>& group = m_groups->at(g).files;
        int lines = 0;
        for (qsizetype f = 0; f < group.size(); ++f) {
            const int height = DuplicateFileRow::height(measure(), group.at(f).path, rowWidth);
            geometry.lineTops.append(DuplicateGroupCard::rowTop(f, lines));
            geometry.lineHeights.append(height);
            lines += height;
        }
        top += DuplicateGroupCard::height(group.size(), lines) + kSpacing;
    }
    geometry.tops.append(groupCount() > 0 ? top - kSpacing : 0);
    m_geometries.append(std::move(geometry));
    return m_geometries.last();
}

void DuplicateGroupList::setGroups(const QList<DuplicateGroup>* groups)
{
    m_groups = groups;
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
    for (const Placed& placed : std::as_const(m_placed)) {
        placed.row->hide();
        m_spare.append(placed.row);
    }
    m_placed.clear();
    updateGeometry();
    update();
    placeRows();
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
    const Geometry at = geometry();
    return QRect(0, at.tops.at(row), width(),
                 at.tops.at(row + 1) - at.tops.at(row) - (row + 1 < rowCount() ? kSpacing : 0));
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
    element.name = header(row);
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
    return geometryAt(width).tops.last();
}

void DuplicateGroupList::resizeEvent(QResizeEvent* event)
{
    const int before = event->oldSize().width();
    PaintedList::resizeEvent(event);
    // Lines wrap anew at another width: the list's height follows, and the rows move.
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
            const Geometry at = geometry();
            const qsizetype line = m_firstFile.at(g) + f;
            const int top = at.tops.at(g) + at.lineTops.at(line);
            const int height = at.lineHeights.at(line);
            // Asked for, the group keeps its rows even before the list is laid out or shown.
            m_asked = g;
            RowGeometry::reveal(this, QRect(0, top, std::max(1, width()), height), height / 2);
            placeRows();
            for (const Placed& placed : std::as_const(m_placed))
                if (placed.group == g && placed.file == f)
                    return placed.row;
            return nullptr;
        }
    }
    return nullptr;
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
    m_placing = true;
    const QRect view = viewedRect(kOverscan);
    const Geometry at = geometry();
    // The groups whose cards reach into the view.
    qsizetype first = 0;
    qsizetype last = -1;
    if (!view.isEmpty() && groupCount() > 0) {
        first = rowFrom(view.top());
        last = rowFrom(view.bottom());
    }
    if (m_asked && *m_asked >= groupCount())
        m_asked.reset();
    const auto inView = [&](qsizetype group) { return (group >= first && group <= last) || group == m_asked; };
    const auto wanted = [&](const Placed& placed) { return inView(placed.group); };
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
    for (const qsizetype g : std::as_const(groups)) {
        const DuplicateGroup& group = m_groups->at(g);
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
            const qsizetype line = m_firstFile.at(g) + f;
            row->setGeometry(DuplicateGroupCard::kInset, at.tops.at(g) + at.lineTops.at(line),
                             std::max(0, width() - 2 * DuplicateGroupCard::kInset), at.lineHeights.at(line));
            if (row->isHidden())
                row->show();
        }
    }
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
    m_placing = false;
}

} // namespace plenwick

#include "Screens/Duplicates/DuplicateGroupList.h"

#include "DesignSystem/RowGeometry.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicateGroupCard.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include <QPainter>
#include <algorithm>
#include <limits>

namespace plenwick {

DuplicateGroupList::DuplicateGroupList(Presenter presenter, QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false},
                  QAccessible::Grouping),
      m_presenter(std::move(presenter))
{
    setObjectName(QStringLiteral("groupCards"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_tops = {0};
}

int DuplicateGroupList::rowHeight() const
{
    if (m_rowHeight < 0) {
        // Every row is one line of the same controls: one measured row serves them all.
        DuplicateFileRow probe(DuplicateFile{});
        m_rowHeight = probe.sizeHint().height();
    }
    return m_rowHeight;
}

void DuplicateGroupList::setGroups(const QList<DuplicateGroup>* groups)
{
    m_groups = groups;
    m_asked.reset();
    m_headers.assign(size_t(groupCount()), std::nullopt);
    m_tops.clear();
    m_tops.reserve(groupCount() + 1);
    int top = 0;
    for (qsizetype g = 0; g < groupCount(); ++g) {
        m_tops.append(top);
        top += DuplicateGroupCard::height(m_groups->at(g).files.size(), rowHeight()) + kSpacing;
    }
    m_tops.append(groupCount() > 0 ? top - kSpacing : 0);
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
    return QRect(0, m_tops.at(row), width(), DuplicateGroupCard::height(m_groups->at(row).files.size(), rowHeight()));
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
    return QSize(0, m_tops.last());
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
            const int top = m_tops.at(g) + DuplicateGroupCard::rowTop(f, rowHeight());
            // Asked for, the group keeps its rows even before the list is laid out or shown.
            m_asked = g;
            RowGeometry::reveal(this, QRect(0, top, std::max(1, width()), rowHeight()), rowHeight() / 2);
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
    const int height = rowHeight();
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
            row->setGeometry(DuplicateGroupCard::kInset, m_tops.at(g) + DuplicateGroupCard::rowTop(f, height),
                             std::max(0, width() - 2 * DuplicateGroupCard::kInset), height);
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

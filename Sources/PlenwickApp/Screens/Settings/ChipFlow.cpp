#include "Screens/Settings/ChipFlow.h"

#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/FocusOrder.h"
#include "DesignSystem/RowGeometry.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Type.h"
#include "Screens/Settings/SettingsCards.h"
#include "Screens/Settings/SettingsParts.h"

#include <QApplication>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>

namespace plenwick {

ChipFlow::ChipFlow(Maker make, Text textOf, bool symbols, QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = std::nullopt, .checkBoxes = false, .rowsActivate = false},
                  QAccessible::NoRole),
      m_make(std::move(make)), m_textOf(std::move(textOf)), m_symbols(symbols)
{
    // As tall as its lines at the width it gets, as a flow layout's holder is.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_chipHeight = PathChip::sizeFor(0, false, true).height();
    setVisible(false);
    // A chip the keyboard left out of view is let go.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old && isAncestorOf(old))
            placeChips();
    });
}

ChipFlow::~ChipFlow()
{
    // The chips go after this part of the list, and the keyboard with them.
    disconnect(m_focusWatch);
}

QSizeF ChipFlow::chipSize(const QString& entry) const
{
    const QString text = m_textOf(entry);
    auto width = m_textWidths.constFind(text);
    if (width == m_textWidths.cend())
        width = m_textWidths.insert(text, Type::width(Type::path, text));
    return QSizeF(PathChip::sizeFor(*width, m_symbols || m_marks.contains(entry), true));
}

void ChipFlow::setEntries(const QStringList& entries, const QHash<QString, QString>& marks)
{
    if (entries == m_entries && marks == m_marks)
        return;
    const QHash<QString, QString> marked = std::exchange(m_marks, marks);
    // A chip made whose mark changed shows it (the sign may change its width).
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it)
        if (marked.value(it.key()) != marks.value(it.key()))
            it.value()->setNotSaved(marks.value(it.key()));
    // The keyboard on a chip that goes.
    const std::optional<QString> focused = entryHolding(window()->focusWidget());
    const qreal before = heightForWidth(width());
    qsizetype place = -1;
    QList<PathChip*> gone;
    QHash<QString, qsizetype> index;
    index.reserve(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        index.insert(entries.at(i), i);
    for (auto it = m_made.begin(); it != m_made.end();) {
        if (index.contains(it.key())) {
            ++it;
            continue;
        }
        if (it.key() == focused)
            place = m_index.value(it.key(), -1);
        gone.append(it.value());
        it = m_made.erase(it);
    }
    if (m_asked && !index.contains(*m_asked))
        m_asked.reset();
    m_entries = entries;
    m_index = std::move(index);
    m_sizes.clear();
    m_sizes.reserve(m_entries.size());
    qreal widest = 0;
    for (const QString& entry : std::as_const(m_entries)) {
        m_sizes.append(chipSize(entry));
        widest = std::max(widest, m_sizes.last().width());
    }
    m_widest = int(std::ceil(widest));
    const QSizeF open = FlowLayout::fittingSize(m_sizes, std::nullopt, kSpacing, kSpacing);
    m_open = QSize(int(std::ceil(open.width())), int(std::ceil(open.height())));
    m_width = -1;
    m_heights.clear();
    setVisible(!m_entries.isEmpty());
    lay(width());
    placeChips();
    // Laid out at once where the list grew or shrank, as a chip shown inside a layout is.
    if (heightForWidth(width()) != before) {
        updateGeometry();
        RowGeometry::layOutAbove(this);
    }
    if (place >= 0) {
        // Moved before the old chips go, so that their going moves it nowhere else.
        PathChip* chip = m_entries.isEmpty() ? nullptr : chipFor(std::min<qsizetype>(place, m_entries.size() - 1));
        QWidget* landing = chip ? chip->removeButton() : SettingsCards::stopBeside(this, 1);
        if (landing && !landing->hasFocus())
            landing->setFocus(Qt::OtherFocusReason);
    }
    for (PathChip* chip : gone) {
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
}

PathChip* ChipFlow::chipFor(qsizetype index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    m_asked = m_entries.at(index);
    placeChips();
    const QRect line = rowRect(lineOf(index));
    RowGeometry::reveal(this, QRect(0, line.top(), std::max(1, width()), line.height()), line.height() / 2);
    placeChips();
    return m_made.value(m_entries.at(index));
}

QSize ChipFlow::sizeHint() const
{
    // As a flow of the chips says: all on one line, as wide as they are together.
    return m_open;
}

QSize ChipFlow::minimumSizeHint() const
{
    // Narrow enough to wrap down to one chip a line: the widest sets the floor.
    return QSize(m_widest, 0);
}

int ChipFlow::heightForWidth(int width) const
{
    if (m_entries.isEmpty())
        return 0;
    if (width == m_width)
        return int(std::ceil(qreal(m_lineStarts.size()) * (m_chipHeight + kSpacing) - kSpacing));
    // A width a layout only asks about, several times a pass.
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    if (m_heights.size() >= 8)
        m_heights.clear();
    const int height =
        int(std::ceil(FlowLayout::fittingSize(m_sizes, qreal(std::max(0, width)), kSpacing, kSpacing).height()));
    m_heights.insert(width, height);
    return height;
}

QRectF ChipFlow::rowFrame(int row) const
{
    return QRectF(0, row * (m_chipHeight + kSpacing), width(), m_chipHeight);
}

void ChipFlow::lay(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_places = FlowLayout::positions(m_sizes, width, kSpacing, kSpacing, false);
    m_lineStarts.clear();
    for (qsizetype i = 0; i < m_places.size(); ++i)
        if (i == 0 || m_places.at(i).y() != m_places.at(i - 1).y())
            m_lineStarts.append(i);
}

int ChipFlow::lineOf(qsizetype index) const
{
    return int(std::upper_bound(m_lineStarts.cbegin(), m_lineStarts.cend(), index) - m_lineStarts.cbegin()) - 1;
}

void ChipFlow::resizeEvent(QResizeEvent* event)
{
    PaintedList::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        lay(width());
        if (heightForWidth(width()) != height())
            updateGeometry();
        placeChips();
    }
}

PathChip* ChipFlow::make(qsizetype index)
{
    const QString& entry = m_entries.at(index);
    PathChip* chip = m_make(entry);
    chip->setParent(this);
    chip->setNotSaved(m_marks.value(entry));
    m_made.insert(entry, chip);
    return chip;
}

std::optional<QString> ChipFlow::entryHolding(const QWidget* widget) const
{
    for (const QWidget* up = widget; up && up != this; up = up->parentWidget()) {
        if (up->parentWidget() != this)
            continue;
        // The chips made are few: those near the view.
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it)
            if (it.value() == up)
                return it.key();
        return std::nullopt;
    }
    return std::nullopt;
}

void ChipFlow::placeChips()
{
    if (m_placing)
        return;
    const QScopedValueRollback placing(m_placing, true);
    lay(width());
    // The chips wanted: all of a short list, else those of the lines in and near the view, and
    // the one asked for.
    qsizetype first = 0;
    qsizetype last = m_entries.size() - 1;
    if (m_entries.size() > kMadeWhole) {
        const QRect view = viewedRect(kOverscan);
        if (view.isEmpty() || m_lineStarts.isEmpty()) {
            first = 0;
            last = -1;
        } else {
            const int top = std::clamp(rowFrom(view.top()), 0, int(m_lineStarts.size()) - 1);
            const int bottom = std::clamp(rowFrom(view.bottom()), 0, int(m_lineStarts.size()) - 1);
            first = m_lineStarts.at(top);
            last = bottom + 1 < m_lineStarts.size() ? m_lineStarts.at(bottom + 1) - 1 : m_entries.size() - 1;
        }
    }
    const qsizetype asked = m_asked ? m_index.value(*m_asked, -1) : -1;
    const auto wanted = [&](qsizetype i) { return (i >= first && i <= last) || i == asked; };
    // The chip holding the keyboard stays made wherever the user scrolls: hidden, it would hand the
    // keyboard to a neighbour Qt picks, and a reader would be told of it.
    const std::optional<QString> keyboard = entryHolding(window()->focusWidget());
    for (auto it = m_made.begin(); it != m_made.end();) {
        if (wanted(m_index.value(it.key(), -1)) || it.key() == keyboard) {
            ++it;
            continue;
        }
        it.value()->hide();
        it.value()->deleteLater();
        it = m_made.erase(it);
    }
    QList<qsizetype> made;
    for (qsizetype i = first; i <= last; ++i)
        if (!m_made.contains(m_entries.at(i)))
            made.append(i);
    if (asked >= 0 && (asked < first || asked > last) && !m_made.contains(m_entries.at(asked)))
        made.append(asked);
    for (const qsizetype i : std::as_const(made))
        make(i);
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
        const qsizetype i = m_index.value(it.key());
        it.value()->setGeometry(
            QRect(QPoint(int(std::lround(m_places.at(i).x())), int(std::lround(m_places.at(i).y()))),
                  m_sizes.at(i).toSize()));
        if (it.value()->isHidden())
            it.value()->show();
    }
    if (!made.isEmpty()) {
        // The remove buttons stand in the Tab chain in the order the chips stand, after what stands
        // before the list, however they were made.
        QList<std::pair<qsizetype, PathChip*>> ordered;
        for (auto it = m_made.cbegin(); it != m_made.cend(); ++it)
            ordered.append({m_index.value(it.key()), it.value()});
        std::sort(ordered.begin(), ordered.end());
        QWidget* previous = SettingsCards::stopBeside(this, -1);
        for (const auto& [i, chip] : std::as_const(ordered)) {
            chip->raise();
            if (QWidget* remove = chip->removeButton()) {
                if (previous)
                    QWidget::setTabOrder(previous, remove);
                previous = remove;
            }
        }
    }
}

bool ChipFlow::focusNextPrevChild(bool next)
{
    QWidget* focus = window()->focusWidget();
    const std::optional<QString> entry = m_placing ? std::nullopt : entryHolding(focus);
    // Qt's own move off a button that was hidden or taken away is the screen's to place; so is a
    // step from anything but a chip's button.
    if (!entry || !focus->isVisible() || !FocusOrder::isStop(focus))
        return PaintedList::focusNextPrevChild(next);
    const auto stopsOf = [](const PathChip* chip) {
        QList<QWidget*> stops;
        if (QWidget* remove = chip->removeButton(); remove && FocusOrder::isStop(remove))
            stops.append(remove);
        return stops;
    };
    const auto reach = [this, &stopsOf](qsizetype index) -> std::optional<QList<QWidget*>> {
        const PathChip* there = chipFor(index);
        return there ? std::optional(stopsOf(there)) : std::nullopt;
    };
    return stepThroughRows(focus, stopsOf(m_made.value(*entry)), m_index.value(*entry, -1), m_entries.size(), next,
                           reach)
        || PaintedList::focusNextPrevChild(next);
}

} // namespace plenwick

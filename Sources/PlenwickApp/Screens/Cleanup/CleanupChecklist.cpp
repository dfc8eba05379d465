/*
 * Turns the screen's module groups into one flat run of entries, a header (item -1) followed by
 * that group's findings, and paints, measures, hit-tests and describes those entries for the
 * painted list it extends. setGroups rebuilds the entries, the id-to-entry index and the per-group
 * sums, and drops every cached layout. setSelection, setInspected and the keyboard focus change
 * only state and repaint the rows they touch. Any call that reads an entry's top or height first
 * calls layoutAt(width()), because heightForWidth may have laid the entries out at another width.
 * The list changes no finding itself: clicks, keys and reader actions come out as toggleRequested
 * or inspectRequested.
 */
#include "Screens/Cleanup/CleanupChecklist.h"

#include "DesignSystem/ClassificationBadge.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Route.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <utility>

namespace plenwick {

namespace {

// Titles kept across reports before the memory starts afresh.
constexpr qsizetype kRememberedTitles = 50'000;

// A header whose name takes one line.
qreal oneLineHeaderHeight()
{
    // Computed once per process: the taller of the eyebrow line, the numberS line and the 7-pixel
    // dot, rounded up, plus vertical padding on both sides; with lines of 13.2 and 14.5 that is 15
    // + 2 × 8 = 31.
    static const qreal height =
        std::ceil(std::max({Type::lineHeight(Type::eyebrow), Type::lineHeight(Type::numberS), 7.0}))
        + 2 * CleanupChecklist::kVerticalPadding;
    return height;
}

// Where a header's name starts: after the padding, the dot and its gap.
constexpr qreal kHeaderNameLeft = CleanupChecklist::kHorizontalPadding + 7 + CleanupChecklist::kHeaderSpacing;

// One line of path type, rounded up and kept after the first call; every finding's second line is
// at least this tall.
qreal detailHeight()
{
    static const qreal height = std::ceil(Type::lineHeight(Type::path));
    return height;
}

// Why a finding is held back, in place of its path: a sentence, as the inspector sets it.
constexpr TextStyle kReasonStyle = Type::bodySmall;

// The badge a row wears: its class's, or held back.
qreal badgeWidth(Standing standing)
{
    // Badges differ in width by standing, so the room left for text depends on the finding's
    // class.
    return ClassificationBadge::sizeFor(standing).width();
}

// `top` is the top of the line box; adding the ascent turns it into the baseline that drawing
// expects.
void drawLine(QPainter& painter, const TextStyle& style, qreal x, qreal top, const QString& text)
{
    Type::draw(painter, style, QPointF(x, top + Type::metrics(style).ascent()), text);
}

} // namespace

// Rows have no frame of their own: the card's rounded outline and the check-box behaviour come
// from the painted list, configured here with this list's radius.
CleanupChecklist::CleanupChecklist(QWidget* parent)
    : PaintedList(parent, Shape{.cardRadius = kRadius, .checkBoxes = true})
{
    setObjectName(QStringLiteral("checklist"));
    setAccessibleName(routeTitle(Route::cleanup));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Not opaque, so the parent shows through outside the card's rounded corners.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CleanupChecklist::setGroups(const QList<ModuleResult>& groups)
{
    m_groups.clear();
    m_groups.reserve(groups.size());
    for (const ModuleResult& group : groups) {
        ModuleResult ordered = group;
        ordered.items = CleanupLogic::rowOrder(group);
        m_groups.append(std::move(ordered));
    }
    m_entryOfID.clear();
    m_entries.clear();
    // Titles are looked up once per stored title while the interface language holds: a
    // keystroke lists thousands of findings whose titles it has shown before.
    const std::optional<QString> language = CoreStrings::overrideLanguage();
    // The title memory is thrown away when the interface language changes, since the displayed
    // titles depend on it, and once it holds more than kRememberedTitles entries.
    if (language != m_titlesLanguage || m_titles.size() > kRememberedTitles) {
        m_titles.clear();
        m_titlesLanguage = language;
    }
    for (int g = 0; g < m_groups.size(); ++g) {
        // A header entry, item -1, always comes right before its group's findings; updateEntry
        // relies on that order to find a header from a finding.
        m_entries.append(Entry{g, -1, 0, 0, {}});
        for (int i = 0; i < m_groups[g].items.size(); ++i) {
            const CleanupItem& item = m_groups[g].items[i];
            // The size before the append is the index this finding's entry is about to take: with
            // one group, its header is entry 0 and its first finding entry 1.
            m_entryOfID.insert(item.id, int(m_entries.size()));
            auto title = m_titles.constFind(item.storedTitle);
            if (title == m_titles.constEnd())
                title = m_titles.insert(item.storedTitle, item.title());
            m_entries.append(Entry{g, i, 0, 0, *title});
        }
    }
    sumHeaders();
    // A focused finding that is no longer listed is forgotten, so focusRow reports no row rather
    // than a stale one.
    if (!m_entryOfID.contains(m_focused))
        m_focused.clear();
    // -1 never equals a real width, so the next layoutAt measures again and does not look up
    // heights laid out for the old entries.
    m_laidOutWidth = -1;
    m_heightsByWidth.clear();
    updateGeometry();
    update();
    accessibleRowsChanged();
}

void CleanupChecklist::setSelection(const QSet<QString>& selection)
{
    // An identical set repaints nothing and tells readers nothing.
    if (selection == m_selection)
        return;
    // A toggle changes one row and its group's header: repaint those, not the whole list.
    QSet<QString> changed;
    // The two loops build the symmetric difference: ids newly selected, then ids no longer
    // selected.
    for (const QString& id : selection)
        if (!m_selection.contains(id))
            changed.insert(id);
    for (const QString& id : std::as_const(m_selection))
        if (!selection.contains(id))
            changed.insert(id);
    m_selection = selection;
    sumHeaders();
    // Past 64 changed rows, such as a select-all, the whole list is repainted at once and no
    // per-row events are sent to readers.
    if (changed.size() > 64) {
        update();
        return;
    }
    QAccessible::State checked;
    checked.checked = true;
    for (const QString& id : std::as_const(changed)) {
        updateEntry(id, true);
        // Part -1 is the row itself; its state, its description and its part-0 check box each
        // carry the selection, so each one is announced.
        accessibleStateChanged(entryIndex(id), -1, checked);
        accessibleRowEvent(entryIndex(id), -1, QAccessible::DescriptionChanged);
        accessibleStateChanged(entryIndex(id), 0, checked);
    }
}

void CleanupChecklist::sumHeaders()
{
    // A change in the number of groups counts as moved, because the sums list is resized.
    bool moved = m_sums.size() != m_groups.size();
    m_sums.resize(m_groups.size());
    for (int g = 0; g < m_groups.size(); ++g) {
        const quint64 selected = CleanupLogic::selectedBytes(m_groups[g], m_selection);
        const quint64 reclaimable = m_groups[g].reclaimableBytes();
        const auto amounts = [&](quint64 bytes) {
            return Type::width(Type::numberS, CleanupLogic::headerSummary(bytes, reclaimable));
        };
        // The amounts are reserved at the widest of three readings: nothing selected, all selected
        // and the current amount. Choosing nothing or everything therefore never narrows a
        // header's name; only an intermediate amount that reads wider moves the layout.
        const qreal width = std::max({amounts(0), amounts(reclaimable), amounts(selected)});
        moved = moved || width != m_sums[g].amountsWidth;
        m_sums[g] = HeaderSums{selected, reclaimable, width};
    }
    // The amounts now take another room from a header's name, which may wrap otherwise.
    if (moved) {
        m_laidOutWidth = -1;
        m_heightsByWidth.clear();
        updateGeometry();
        update();
    }
}

void CleanupChecklist::setInspected(const std::optional<QString>& id)
{
    if (id == m_inspected)
        return;
    // Both the previously inspected row and the newly inspected one are repainted. The header is
    // not included, because its sums do not depend on inspection.
    const std::optional<QString> before = std::exchange(m_inspected, id);
    QAccessible::State selected;
    selected.selected = true;
    for (const std::optional<QString>& changed : {before, id}) {
        if (!changed)
            continue;
        updateEntry(*changed, false);
        accessibleStateChanged(entryIndex(*changed), -1, selected);
    }
}

void CleanupChecklist::updateEntry(const QString& id, bool withHeader)
{
    const int index = entryIndex(id);
    if (index < 0)
        return;
    // The entry's top and height are valid only for the width they were laid out at.
    layoutAt(width());
    const Entry& entry = m_entries[index];
    update(QRectF(0, entry.top, width(), entry.height).toAlignedRect());
    if (!withHeader)
        return;
    // The group's header stands before its first row.
    const int header = index - 1 - entry.item;
    if (header >= 0 && header < m_entries.size())
        update(QRectF(0, m_entries[header].top, width(), m_entries[header].height).toAlignedRect());
}

QStringList CleanupChecklist::rowIDs() const
{
    QStringList ids;
    for (const Entry& entry : m_entries) {
        // Headers have no item, so they are skipped.
        if (const CleanupItem* item = itemAt(entry))
            ids.append(item->id);
    }
    return ids;
}

QRect CleanupChecklist::rowRect(const QString& id) const
{
    // Laid out before the lookup, so the rectangle matches the current width.
    layoutAt(width());
    const int index = entryIndex(id);
    if (index < 0)
        return {};
    const Entry& entry = m_entries[index];
    return QRectF(0, entry.top, width(), entry.height).toAlignedRect();
}

QRect CleanupChecklist::checkBoxRect(const QString& id) const
{
    layoutAt(width());
    const int index = entryIndex(id);
    return index < 0 ? QRect() : checkBoxFrame(m_entries[index]).toAlignedRect();
}

QString CleanupChecklist::focusedID() const
{
    return m_focused;
}

const CleanupItem* CleanupChecklist::itemAt(const Entry& entry) const
{
    // Null for a header entry; otherwise it points into m_groups, which stays valid until the next
    // setGroups.
    return entry.item < 0 ? nullptr : &m_groups[entry.group].items[entry.item];
}

int CleanupChecklist::entryIndex(const QString& id) const
{
    // -1 for an id that is not listed.
    return m_entryOfID.value(id, -1);
}

QRectF CleanupChecklist::rowFrame(int row) const
{
    layoutAt(width());
    // Not range-checked: `row` must be an index into the entries.
    const Entry& entry = m_entries[row];
    return QRectF(0, entry.top, width(), entry.height);
}

qreal CleanupChecklist::textWidth(qreal width, Standing standing) const
{
    return textWidthBeside(width, badgeWidth(standing));
}

qreal CleanupChecklist::textWidthBeside(qreal width, qreal badge)
{
    // With the class constants the fixed part is 209 plus the badge. At a width of 600 and a badge
    // 60 wide this leaves 600 - 269 = 331 for text, and the room never goes below 40.
    const qreal fixed = 2 * kHorizontalPadding + kCheckBox + kRowSpacing + kRowSpacing + kMinimumSpacer + kRowSpacing
        + badge + kRowSpacing + kSizeFrame + kRowSpacing + kInfoSize;
    return std::max<qreal>(40, width - fixed);
}

qreal CleanupChecklist::titleHeight(const QString& title, qreal width) const
{
    // Most titles fit on one line. A title that fits even at the font's widest advance needs no
    // shaping at all; else its natural width, measured once whatever the width asked, decides.
    static const qreal widest = Type::metrics(Type::body).maxWidth();
    static const qreal oneLine = std::ceil(Type::lineHeight(Type::body));
    // An upper bound that needs no shaping: 20 UTF-16 units at a widest advance of 15 take at most
    // 300, which fits in 331.
    if (title.size() * widest <= width)
        return oneLine;
    auto natural = m_titleWidths.constFind(title);
    // The natural width does not depend on the width asked for, so it is measured once per title
    // and reused at every width.
    if (natural == m_titleWidths.constEnd())
        natural = m_titleWidths.insert(title, Type::width(Type::body, title));
    if (*natural <= width)
        return oneLine;
    // Only a title wider than its room is shaped into lines, and the result is rounded up to whole
    // pixels.
    return std::ceil(Type::measureWrapped(Type::body, title, width).height);
}

qreal CleanupChecklist::detailLinesHeight(const CleanupItem& item, qreal width) const
{
    // A path keeps to its line (the row's tooltip names it whole); why a finding is held back is
    // a sentence the row says whole, in the small body type, before anything is confirmed.
    const std::optional<QString> reason = CleanupLogic::heldBackReason(item);
    if (!reason)
        return detailHeight();
    // A reason wraps at any character, so an unbroken path-like word cannot overflow, and its
    // height is never less than one path line.
    return std::max(detailHeight(),
                    std::ceil(Type::measureWrapped(kReasonStyle, *reason, width, Type::Wrap::anywhere).height));
}

qreal CleanupChecklist::headerNameRoom(int group, qreal width) const
{
    // The amounts, the flexible space of at least 8 and the spacing on each side of it.
    return std::max<qreal>(1,
                           width - kHorizontalPadding - m_sums[group].amountsWidth - kHeaderSpacing - 8 - kHeaderSpacing
                               - kHeaderNameLeft);
}

qreal CleanupChecklist::headerHeight(int group, qreal width) const
{
    const QString name = displayName(m_groups[group].moduleID);
    const qreal room = headerNameRoom(group, width);
    // A name that fits is one line and uses the shared one-line height, so headers line up
    // regardless of their text.
    if (Type::width(Type::eyebrow, name) <= room)
        return oneLineHeaderHeight();
    // A name too long for its room wraps rather than lose its end: it is what the group is.
    const qreal lines = std::ceil(Type::measureWrapped(Type::eyebrow, name, room).height);
    // A wrapped name is never shorter than the one-line header.
    return std::max(oneLineHeaderHeight(), lines + 2 * kVerticalPadding);
}

void CleanupChecklist::layoutAt(qreal width) const
{
    // Already laid out at this exact width: the tops and heights are current.
    if (width == m_laidOutWidth)
        return;
    // The layout asks at a few widths in turn: a width measured before is only looked up.
    if (const auto known = m_heightsByWidth.constFind(width); known != m_heightsByWidth.constEnd()) {
        // A cached pass restores heights by index; this is sound only because setGroups and
        // sumHeaders clear the cache whenever the entries or the header room change.
        m_laidOutWidth = width;
        qreal y = 0;
        for (int i = 0; i < m_entries.size(); ++i) {
            m_entries[i].top = y;
            m_entries[i].height = (*known)[i];
            y += m_entries[i].height;
        }
        m_totalHeight = y;
        return;
    }
    m_laidOutWidth = width;
    // Four badge widths, measured once per pass rather than once per row.
    const qreal textWidths[] = {textWidth(width, Standing::safe), textWidth(width, Standing::review),
                                textWidth(width, Standing::protected_), textWidth(width, Standing::heldBack)};
    const auto textWidthOf = [&](Standing standing) { return textWidths[int(standing)]; };
    qreal y = 0;
    for (Entry& entry : m_entries) {
        entry.top = y;
        if (const CleanupItem* item = itemAt(entry)) {
            const qreal textWidth = textWidthOf(FindingStanding::of(*item));
            // Title, a 2-pixel gap, then the detail. With padding, the row is never shorter than
            // the check box: 14 + 2 × 8 = 30.
            const qreal text = titleHeight(entry.title, textWidth) + 2 + detailLinesHeight(*item, textWidth);
            entry.height = std::max(kCheckBox, text) + 2 * kVerticalPadding;
        } else {
            entry.height = headerHeight(entry.group, width);
        }
        y += entry.height;
    }
    m_totalHeight = y;
    // At most four widths are remembered; a fifth width clears them all before its heights are
    // stored.
    if (m_heightsByWidth.size() >= 4)
        m_heightsByWidth.clear();
    QList<qreal>& heights = m_heightsByWidth[width];
    heights.reserve(m_entries.size());
    for (const Entry& entry : std::as_const(m_entries))
        heights.append(entry.height);
}

int CleanupChecklist::heightForWidth(int width) const
{
    // Leaves the entries laid out at `width`, so later readers at width() lay out again or look up
    // their own width.
    layoutAt(width);
    return int(std::ceil(m_totalHeight));
}

QSize CleanupChecklist::sizeHint() const
{
    // Before the widget has a width, the hint is measured at 600 wide.
    const int w = width() > 0 ? width() : 600;
    return QSize(w, heightForWidth(w));
}

void CleanupChecklist::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Lays out eagerly so that painting and hit-testing at the new width find current geometry.
    layoutAt(width());
}

QRectF CleanupChecklist::checkBoxFrame(const Entry& entry) const
{
    // The box is centred vertically, so it stays level with a wrapped title's middle, not its
    // first line.
    return QRectF(kHorizontalPadding, entry.top + (entry.height - kCheckBox) / 2, kCheckBox, kCheckBox);
}

void CleanupChecklist::paintRow(QPainter& painter, int row, const QRectF&, Appearance appearance)
{
    const Entry& entry = m_entries[row];
    // Only the first row omits the header's top hairline, since the card's own edge is drawn
    // there.
    if (entry.item < 0)
        paintHeader(painter, entry, row == 0, appearance);
    else
        paintFinding(painter, entry, appearance);
}

void CleanupChecklist::paintHeader(QPainter& painter, const Entry& entry, bool first, Appearance appearance) const
{
    const ModuleResult& group = m_groups[entry.group];
    const QRectF bounds(0, entry.top, width(), entry.height);
    painter.fillRect(bounds, Palette::sunken.resolved(appearance));
    if (!first)
        hairline(painter, bounds, Edge::top, Palette::hairline.resolved(appearance));
    const qreal centre = bounds.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::category(group.moduleID).resolved(appearance));
    // A 7-pixel dot in the module's category colour, centred on the header's middle.
    painter.drawEllipse(QRectF(kHorizontalPadding, centre - 3.5, 7, 7));
    const QString summary = CleanupLogic::headerSummary(m_sums[entry.group].selected, m_sums[entry.group].reclaimable);
    const qreal summaryWidth = Type::width(Type::numberS, summary);
    const QString name = displayName(group.moduleID);
    const qreal nameRoom = headerNameRoom(entry.group, bounds.width());
    painter.setPen(Palette::secondary.resolved(appearance));
    // The same fits-or-wrap test as headerHeight, so the painted name agrees with the height it
    // was given.
    if (Type::width(Type::eyebrow, name) <= nameRoom) {
        drawLine(painter, Type::eyebrow, kHeaderNameLeft, centre - Type::lineHeight(Type::eyebrow) / 2, name);
    } else {
        const qreal height = std::ceil(Type::measureWrapped(Type::eyebrow, name, nameRoom).height);
        Type::drawWrapped(painter, Type::eyebrow, QRectF(kHeaderNameLeft, centre - height / 2, nameRoom, height), name);
    }
    painter.setPen(Palette::tertiary.resolved(appearance));
    // The summary is right-aligned against the padding; its room was already taken out of the
    // name's room.
    drawLine(painter, Type::numberS, bounds.right() - kHorizontalPadding - summaryWidth,
             centre - Type::lineHeight(Type::numberS) / 2, summary);
}

void CleanupChecklist::paintFinding(QPainter& painter, const Entry& entry, Appearance appearance) const
{
    const CleanupItem& item = *itemAt(entry);
    const QRectF bounds(0, entry.top, width(), entry.height);
    const bool inspected = m_inspected && *m_inspected == item.id;
    // A protected finding, or one whose tool cannot run here, has a box that cannot be ticked.
    const bool selectable = item.isSelectable();
    // A box that cannot be ticked is never drawn as ticked, even when its id is in the selection.
    const bool selected = selectable && m_selection.contains(item.id);
    if (inspected)
        painter.fillRect(bounds, Palette::hover.resolved(appearance));
    hairline(painter, bounds, Edge::top, Palette::hairline.resolved(appearance));

    const DynamicColor boxColour = !selectable ? Palette::strong.withOpacity(0.4)
        : selected                             ? Palette::accent
                                               : Palette::controlOutline;
    Symbols::paint(painter, selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                   checkBoxFrame(entry), boxColour.resolved(appearance));

    // Text starts after the padding, the box and one spacing: 15 + 14 + 11 = 40.
    const qreal textX = kHorizontalPadding + kCheckBox + kRowSpacing;
    const Standing standing = FindingStanding::of(item);
    const qreal textW = textWidth(bounds.width(), standing);
    const qreal titleH = titleHeight(entry.title, textW);
    const qreal detailH = detailLinesHeight(item, textW);
    // The title block and the detail block are centred together inside the row.
    const qreal textTop = bounds.top() + (bounds.height() - (titleH + 2 + detailH)) / 2;
    painter.setPen(Palette::primary.resolved(appearance));
    // A title wraps between its words; a word longer than the whole line is cut (the row's
    // tooltip names it whole).
    if (titleH <= std::ceil(Type::lineHeight(Type::body)) && Type::width(Type::body, entry.title) <= textW)
        drawLine(painter, Type::body, textX, textTop, entry.title);
    else
        Type::drawWrapped(painter, Type::body, QRectF(textX, textTop, textW, titleH), entry.title);
    const CleanupLogic::RowDetail detail = CleanupLogic::rowDetail(item);
    painter.setPen((detail.warns ? Palette::warn : Palette::tertiary).resolved(appearance));
    // A warning detail, the held-back reason, wraps in the small body type; any other detail is a
    // path, elided to one line.
    if (detail.warns)
        Type::drawWrapped(painter, kReasonStyle, QRectF(textX, textTop + titleH + 2, textW, detailH), detail.text,
                          Qt::AlignLeft, Type::Wrap::anywhere);
    else
        drawLine(painter, Type::path, textX, textTop + titleH + 2, Type::elided(Type::path, detail.text, textW));

    const qreal centre = bounds.center().y();
    // The trailing items are placed from the right edge inwards: information mark, then size, then
    // badge.
    qreal right = bounds.right() - kHorizontalPadding;
    Symbols::paint(painter, QStringLiteral("info.circle"),
                   QRectF(right - kInfoSize, centre - kInfoSize / 2, kInfoSize, kInfoSize),
                   (inspected ? Palette::accent : Palette::tertiary).resolved(appearance));
    right -= kInfoSize + kRowSpacing;
    const QString size = ByteFormat::short_(item.measurement.allocatedBytes);
    painter.setPen(Palette::primary.resolved(appearance));
    // The size is right-aligned inside its 88-pixel frame, so sizes line up down the list.
    drawLine(painter, Type::numberM, right - Type::width(Type::numberM, size),
             centre - Type::lineHeight(Type::numberM) / 2, size);
    right -= kSizeFrame + kRowSpacing;
    const QSizeF badge = ClassificationBadge::sizeFor(standing);
    ClassificationBadge::paint(painter,
                               QRectF(right - badge.width(), centre - badge.height() / 2, badge.width(),
                                      badge.height()),
                               standing, appearance);
}

int CleanupChecklist::partAt(int row, const QPointF& point) const
{
    // Headers have no parts; -1 means the row itself.
    if (m_entries[row].item < 0)
        return -1;
    // The box's hit area reaches a little past the glyph, as a button's would.
    return checkBoxFrame(m_entries[row]).adjusted(-4, -4, 4, 4).contains(point) ? 0 : -1;
}

void CleanupChecklist::activateRow(int row, int part, Activation how)
{
    const CleanupItem* item = itemAt(m_entries[row]);
    if (!item)
        return;
    // An assistive technology toggles the box without moving the keyboard's row.
    if (part == 0 && how == Activation::accessibility) {
        if (item->isSelectable())
            Q_EMIT toggleRequested(*item);
        return;
    }
    // A click or key on a finding moves the focus row to it before acting.
    focusEntry(row);
    update();
    if (part == 0) {
        if (item->isSelectable())
            Q_EMIT toggleRequested(*item);
        return;
    }
    // Any part other than the check box asks for inspection; byPointer is true only for a mouse
    // activation.
    Q_EMIT inspectRequested(*item, how == Activation::mouse);
}

void CleanupChecklist::setKeyboardRow(int row)
{
    // Headers are refused inside focusEntry, so a header row leaves the focus where it was.
    focusEntry(row);
    update();
}

bool CleanupChecklist::focusFinding(const QString& id)
{
    const int index = entryIndex(id);
    if (index < 0)
        return false;
    setFocus(Qt::OtherFocusReason);
    focusEntry(index);
    update();
    // Once the screen that just came has laid its page out.
    QTimer::singleShot(0, this, [this, id] {
        if (const int row = entryIndex(id); row >= 0)
            revealRow(row);
    });
    return true;
}

void CleanupChecklist::focusEntry(int index)
{
    const CleanupItem* item = itemAt(m_entries[index]);
    // Headers cannot take focus, and re-focusing the same finding announces nothing.
    if (!item || item->id == m_focused)
        return;
    m_focused = item->id;
    announceKeyboardRow(index);
}

QString CleanupChecklist::accessibleRowKey(int row) const
{
    const Entry& entry = m_entries[row];
    if (const CleanupItem* item = itemAt(entry))
        return QStringLiteral("finding:") + item->id;
    return QStringLiteral("module:") + rawValue(m_groups[entry.group].moduleID);
}

AccessibleElement CleanupChecklist::describeRow(int row) const
{
    const Entry& entry = m_entries[row];
    const CleanupItem* item = itemAt(entry);
    if (!item) {
        AccessibleElement element;
        element.role = QAccessible::Heading;
        element.name = displayName(m_groups[entry.group].moduleID);
        // A header reads as a heading: its module's name, with its amounts as the description.
        element.description =
            CleanupLogic::headerSummary(m_sums[entry.group].selected, m_sums[entry.group].reclaimable);
        return element;
    }
    AccessibleElement element = selectableRow(entry.title, m_inspected && *m_inspected == item->id);
    // The keyboard stands on the row, not on its check box: the row itself says whether its
    // finding is in the clean-up, as a state and in words (not every bridge tells a reader that
    // a list item can be checked, so "not checked" alone would go unsaid).
    QStringList words{ByteFormat::short_(item->measurement.allocatedBytes),
                      FindingStanding::word(FindingStanding::of(*item)), CleanupLogic::rowDetail(*item).text};
    // Only a selectable finding is marked checkable; for the others the words leave out "Selected"
    // or "Not selected".
    if (item->isSelectable()) {
        const bool selected = m_selection.contains(item->id);
        element.state.checkable = true;
        element.state.checked = selected;
        words.prepend(engineText(selected ? PLENWICK_TEXT("Selected") : PLENWICK_TEXT("Not selected")));
    }
    // The words read in order: the selection, the size, the standing and the detail, joined by
    // commas.
    element.description = words.join(QStringLiteral(", "));
    return element;
}

int CleanupChecklist::accessiblePartCount(int row) const
{
    // One part, the check box, for each finding; none for headers or out-of-range rows.
    return row >= 0 && row < m_entries.size() && m_entries[row].item >= 0 ? 1 : 0;
}

AccessibleElement CleanupChecklist::accessiblePart(int row, int) const
{
    // Laid out first, because the part's rectangle is taken from the entry's current geometry.
    layoutAt(width());
    const Entry& entry = m_entries[row];
    const CleanupItem& item = *itemAt(entry);
    const bool selected = item.isSelectable() && m_selection.contains(item.id);
    AccessibleElement box;
    box.role = QAccessible::CheckBox;
    box.name = plenwick::text("Select %@", {entry.title});
    box.value = engineText(selected ? PLENWICK_TEXT("Selected") : PLENWICK_TEXT("Not selected"));
    box.state.checkable = true;
    box.state.checked = selected;
    box.rect = checkBoxFrame(entry).toAlignedRect();
    // A box that cannot be ticked is announced as disabled and offers no actions; otherwise it can
    // be toggled or pressed.
    if (!item.isSelectable())
        box.state.disabled = true;
    else
        box.actions = {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()};
    return box;
}

QString CleanupChecklist::rowToolTip(int row, const QPoint&) const
{
    const Entry& entry = m_entries[row];
    const CleanupItem* item = itemAt(entry);
    if (!item)
        return {};
    // What the row cuts, whole: a title word too long for its line, a detail too long for one.
    const qreal room = textWidth(width(), FindingStanding::of(*item));
    QStringList cut;
    // A title that is too wide is listed only when wrapping actually has to cut a word, not merely
    // when it wraps.
    if (Type::width(Type::body, entry.title) > room && Type::measureWrapped(Type::body, entry.title, room).cut)
        cut.append(entry.title);
    const CleanupLogic::RowDetail detail = CleanupLogic::rowDetail(*item);
    // Only a path detail is elided; a warning detail wraps whole, so it is never listed.
    if (!detail.warns && Type::width(Type::path, detail.text) > room)
        cut.append(detail.text);
    // Empty when nothing is cut, which also covers headers.
    return cut.join(u'\n');
}

} // namespace plenwick

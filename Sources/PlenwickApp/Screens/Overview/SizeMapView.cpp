/*
 * Draws the size map as a widget over the pure geometry of `SizeMapLayout`: `setItems` turns the
 * findings into parallel lists of sizes, names and size texts, and `planFor` turns those into a
 * plan for one width, cached until the width or the data changes. Painting goes into a cached
 * image that is redrawn only when it has been invalidated or its size or pixel ratio differs.
 * While a resize is in progress the settle timer keeps the last image stretched and the last
 * height, and `settle` replans once it fires. Mouse hits, keyboard focus, tooltips and accessible
 * rows all go back to the same plan through `hitTest`, `focusOrder`, `tileRect` and `keyRect`. A
 * tile's index is its finding's index in `m_items`.
 */
#include "Screens/Overview/SizeMapView.h"

#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Screens/Overview/MapSwatch.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Support/ByteFormat.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace plenwick {

namespace {

constexpr TextStyle kNumberStyle{10, QFont::DemiBold, TextStyle::Design::standard, true};
constexpr TextStyle kSizeStyle{12, QFont::Normal, TextStyle::Design::standard, true};
constexpr TextStyle kPadlockLine{10, QFont::Medium};
// A key badge is the number's width rounded up plus 6 points, but never narrower than 18: a number
// measuring 7.3 gives 8 + 6 = 14, so 18, and one measuring 15.2 gives 16 + 6 = 22.
constexpr qreal kBadgeMinWidth = 18;
constexpr qreal kBadgeHeight = 16;
constexpr qreal kBadgePadding = 6;
constexpr qreal kEntrySpacing = 6;

// The one-based number of a tile, shared by the tile face and its key badge so that both show the
// same text.
QString numberText(int number)
{
    return ByteFormat::count(number);
}

qreal badgeWidth(int number)
{
    return std::max(kBadgeMinWidth, std::ceil(Type::width(kNumberStyle, numberText(number))) + kBadgePadding);
}

// `idealSize` and `renderImage` both take the header and footer from these functions, so the text
// that is measured is the text that is drawn.
QString headerText()
{
    return text(QStringLiteral("Too small to name in the map:"));
}

QString footerText()
{
    return text(QStringLiteral("See the rest in Largest items"));
}

// The size map's ink of a finding: its standing's, the quiet secondary text on the sunken swatch
// of one held back.
QColor inkOf(const CleanupItem& item, Appearance appearance)
{
    return FindingStanding::textColour(FindingStanding::of(item)).resolved(appearance);
}

} // namespace

// The height-for-width policy makes the parent layout ask `heightForWidth`, which is where a
// width's plan and its key height are decided.
SizeMapView::SizeMapView(QWidget* parent) : QWidget(parent), AccessibleList(this, QAccessible::Grouping)
{
    setObjectName(QStringLiteral("sizeMap"));
    setAccessibleName(text(QStringLiteral("Size map")));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMilliseconds);
    connect(&m_settle, &QTimer::timeout, this, &SizeMapView::settle);
}

// All four lists are filled in the same order, so index i in `m_items`, `m_layout.sizes`,
// `m_layout.names` and `m_sizeTexts` is the same finding and also tile i. Size texts are formatted
// once here instead of on every paint.
void SizeMapView::setItems(const QList<CleanupItem>& items, const QDateTime& finishedAt)
{
    m_items = items;
    m_finishedAt = finishedAt;
    m_layout.sizes.clear();
    m_layout.names.clear();
    m_sizeTexts.clear();
    m_layout.sizes.reserve(items.size());
    m_layout.names.reserve(items.size());
    m_sizeTexts.reserve(items.size());
    for (const CleanupItem& item : items) {
        m_layout.sizes.append(item.bytes());
        m_layout.names.append(item.title());
        m_sizeTexts.append(ByteFormat::short_(item.bytes()));
    }
    dataChanged();
}

void SizeMapView::setAgeMode(bool ageMode)
{
    // Setting the same mode again returns here, so there is no repaint.
    if (m_ageMode == ageMode)
        return;
    m_ageMode = ageMode;
    // Only the colours change: the plan stays.
    m_imageValid = false;
    update();
}

void SizeMapView::dataChanged()
{
    // No width is −1, so the next `planFor` replans. The focus is a position in the old focus
    // order, so it is cleared as well.
    m_planWidth = -1;
    m_imageValid = false;
    m_focus = -1;
    updateGeometry();
    update();
    accessibleRowsChanged();
}

int SizeMapView::accessibleRowCount() const
{
    // The footer's row is there whenever there are tiles, so that a width that cuts the key or
    // stops cutting it changes a state, not the rows.
    return m_items.isEmpty() ? 0 : int(m_items.size()) + 1;
}

QString SizeMapView::accessibleRowKey(int row) const
{
    // No finding's identifier starts with a control character.
    return row < m_items.size() ? m_items.at(row).id : QStringLiteral("\u0001footer");
}

// Tiles are rows 0 … n − 1 and the footer is row n. A miss gives −1.
int SizeMapView::accessibleRowOf(const Hit& hit) const
{
    switch (hit.kind) {
    case Hit::Kind::tile:
        return hit.tile;
    case Hit::Kind::footer:
        return int(m_items.size());
    // A key entry repeats its tile, which is what it reads as.
    case Hit::Kind::entry:
        return hit.tile;
    case Hit::Kind::none:
        break;
    }
    return -1;
}

// The rectangle comes from the current plan, so it is empty for a tile with nothing drawn and for
// a footer the plan does not show.
AccessibleElement SizeMapView::accessibleRow(int row) const
{
    const bool footer = row == m_items.size();
    AccessibleElement element;
    element.role = QAccessible::Button;
    element.name = footer ? footerText() : OverviewLogic::tileAccessibleName(m_items.at(row));
    // Why one held back cannot go, as its rows elsewhere tell it.
    if (!footer)
        element.description = CleanupLogic::heldBackReason(m_items.at(row)).value_or(QString());
    element.rect = (footer ? keyRect(m_layout.footerIndex()) : tileRect(row)).toAlignedRect();
    element.state.focusable = true;
    // A tile too small to draw is not on the map, and a key that is not cut has no footer.
    element.state.invisible = element.rect.isEmpty();
    if (!element.state.invisible)
        element.actions = {QAccessibleActionInterface::pressAction()};
    return element;
}

// Row n is the footer and every other row is its tile, so pressing a row does what clicking it
// does.
void SizeMapView::doAccessibleAction(int row, int, const QString&)
{
    choose(row == m_items.size() ? Hit{Hit::Kind::footer, -1} : Hit{Hit::Kind::tile, row});
}

// `m_focus` is a position in `focusOrder`, not a row. A position out of range gives a default
// `Hit`, which maps to −1.
int SizeMapView::accessibleFocusRow() const
{
    return m_focus >= 0 ? accessibleRowOf(focusOrder().value(m_focus)) : -1;
}

int SizeMapView::accessibleRowAt(const QPoint& point) const
{
    // A key entry reads as its tile, whose element lies on the map: a point on the entry is in none.
    const Hit hit = hitTest(point);
    return hit.kind == Hit::Kind::entry ? -1 : accessibleRowOf(hit);
}

// The accessibility focus event is sent only while the widget has keyboard focus. A key entry
// reports its tile's row.
void SizeMapView::moveFocus(int position)
{
    m_focus = position;
    update();
    const int row = accessibleFocusRow();
    if (row >= 0 && hasFocus())
        accessibleRowEvent(row, -1, QAccessible::Focus);
}

// Subview indices follow `SizeMapLayout`: with n = 10, index 14 is the entry of tile 3, whose
// badge reads 4. An entry is its badge, a 6-point gap, the name, another gap and the size text,
// each width rounded up, as high as the tallest of the badge and the two text lines.
QSizeF SizeMapView::idealSize(int index) const
{
    const int n = m_layout.count();
    const qreal line = Type::lineHeight(Type::bodySmall);
    if (index == m_layout.headerIndex())
        return QSizeF(std::ceil(Type::width(Type::bodySmall, headerText())), line);
    if (index == m_layout.footerIndex())
        return QSizeF(std::ceil(Type::width(Type::bodySmall, footerText())), line);
    const int tile = index - n - 1;
    const qreal width = badgeWidth(tile + 1) + kEntrySpacing
        + std::ceil(Type::width(Type::bodySmall, m_layout.names.at(tile))) + kEntrySpacing
        + std::ceil(Type::width(kSizeStyle, m_sizeTexts.at(tile)));
    return QSizeF(width, std::max(kBadgeHeight, std::max(line, Type::lineHeight(kSizeStyle))));
}

const SizeMapLayout::Plan& SizeMapView::planFor(qreal width) const
{
    // The cache holds one width only: a `heightForWidth` call for another width replaces the plan,
    // and the next paint or hit test replans at the widget's width.
    if (width != m_planWidth) {
        m_plan = m_layout.arrange(
            width, [this](int index) { return idealSize(index); }, &SizeMap::labelWidth);
        m_planWidth = width;
        // The hit grid is valid only while `m_gridWidth` equals `m_planWidth`. No plan width is
        // −2, so this forces `tileGrid` to rebuild.
        m_gridWidth = -2;
    }
    return m_plan;
}

QSize SizeMapView::sizeHint() const
{
    // The hint covers the band alone; the key's height comes through `heightForWidth`.
    return QSize(600, int(std::ceil(m_layout.height)));
}

int SizeMapView::heightForWidth(int width) const
{
    // During a drag the height stays that of the last settled plan.
    if (m_settle.isActive() && width != m_planWidth)
        return int(std::ceil(m_settledHeight));
    // Outside a drag, or at the width that was planned, the height is the band's plus the key's
    // for that width.
    return int(std::ceil(m_layout.heightOf(planFor(width))));
}

// The drawn tile is the planned rectangle less the 3-point gap on its right and bottom, never
// negative. A 50 × 2 rectangle gives 47 × 0, which is empty and so counts as not drawn. An index
// outside the plan also gives an empty rectangle.
QRectF SizeMapView::tileRect(int tile) const
{
    const SizeMapLayout::Plan& plan = planFor(width());
    if (tile < 0 || tile >= plan.tileRects.size())
        return {};
    const QRectF r = plan.tileRects.at(tile);
    const QSizeF drawn(std::max<qreal>(0, r.width() - SizeMap::kTileGap),
                       std::max<qreal>(0, r.height() - SizeMap::kTileGap));
    return QRectF(r.topLeft(), drawn);
}

QRectF SizeMapView::keyRect(int subview) const
{
    const SizeMapLayout::Plan& plan = planFor(width());
    // Key origins are relative to the key, which starts below the band plus `keySpacing`: with a
    // height of 300 and a spacing of 12, an origin of (0, 0) lands at y = 312. A subview that the
    // plan cut or left out gives an empty rectangle.
    const qsizetype position = plan.keyIndices.indexOf(subview);
    if (position < 0)
        return {};
    const QPointF origin = plan.keyOrigins.at(position) + QPointF(0, m_layout.height + m_layout.keySpacing);
    return QRectF(origin, plan.keySizes.at(position));
}

SizeMapView::Hit SizeMapView::hitTest(const QPointF& point) const
{
    const SizeMapLayout::Plan& plan = planFor(width());
    // Points above the band's bottom test tiles only, through the grid. Points below it scan the
    // key in order.
    if (point.y() < m_layout.height) {
        if (point.x() < 0 || point.y() < 0 || point.x() >= width())
            return {};
        // Only tiles with something drawn are in the grid, so a point in a gap (or on a tile
        // too small to draw) finds nothing.
        const TileGrid& grid = tileGrid();
        const int cell = grid.cellOf(point);
        for (int tile : grid.cells.at(cell))
            if (tileRect(tile).contains(point))
                return {Hit::Kind::tile, tile};
        return {};
    }
    for (qsizetype j = 0; j < plan.keyIndices.size(); ++j) {
        const int index = plan.keyIndices.at(j);
        // The header is never a hit, so it cannot be clicked, focused or given a tooltip.
        if (index == m_layout.headerIndex())
            continue;
        if (!keyRect(index).contains(point))
            continue;
        if (index == m_layout.footerIndex())
            return {Hit::Kind::footer, -1};
        return {Hit::Kind::entry, index - m_layout.count() - 1};
    }
    return {};
}

int SizeMapView::TileGrid::cellOf(const QPointF& point) const
{
    // Clamping puts points on the far right or bottom edge, and a little beyond, into the last
    // column or row instead of outside the cell list.
    const int column = std::clamp(int(point.x() / kCell), 0, columns - 1);
    const int row = std::clamp(int(point.y() / kCell), 0, rows - 1);
    return row * columns + column;
}

const SizeMapView::TileGrid& SizeMapView::tileGrid() const
{
    // `planFor` is called first so that a change of width has already reset `m_gridWidth` before
    // it is compared.
    const SizeMapLayout::Plan& plan = planFor(width());
    if (m_gridWidth == m_planWidth)
        return m_grid;
    m_grid = {};
    m_grid.columns = std::max(1, int(std::ceil(width() / TileGrid::kCell)));
    m_grid.rows = std::max(1, int(std::ceil(m_layout.height / TileGrid::kCell)));
    m_grid.cells.resize(qsizetype(m_grid.columns) * m_grid.rows);
    for (int i = 0; i < plan.tileRects.size(); ++i) {
        const QRectF drawn = tileRect(i);
        if (drawn.isEmpty())
            continue;
        // Each drawn tile is listed in every cell its rectangle overlaps, so `hitTest` only has to
        // test the tiles of the one cell under the point.
        const int left = std::clamp(int(drawn.left() / TileGrid::kCell), 0, m_grid.columns - 1);
        const int right = std::clamp(int(drawn.right() / TileGrid::kCell), 0, m_grid.columns - 1);
        const int top = std::clamp(int(drawn.top() / TileGrid::kCell), 0, m_grid.rows - 1);
        const int bottom = std::clamp(int(drawn.bottom() / TileGrid::kCell), 0, m_grid.rows - 1);
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                m_grid.cells[qsizetype(row) * m_grid.columns + column].append(i);
    }
    m_gridWidth = m_planWidth;
    return m_grid;
}

// Drawn tiles come first in tile order, then key entries and the footer in key order; the header
// is left out. A width that changes which tiles are drawn or which entries are kept changes the
// positions as well.
QList<SizeMapView::Hit> SizeMapView::focusOrder() const
{
    QList<Hit> order;
    const SizeMapLayout::Plan& plan = planFor(width());
    for (int i = 0; i < plan.tileRects.size(); ++i)
        if (!tileRect(i).isEmpty())
            order.append({Hit::Kind::tile, i});
    for (int index : plan.keyIndices) {
        if (index == m_layout.headerIndex())
            continue;
        if (index == m_layout.footerIndex())
            order.append({Hit::Kind::footer, -1});
        else
            order.append({Hit::Kind::entry, index - m_layout.count() - 1});
    }
    return order;
}

QRectF SizeMapView::focusRect(const Hit& hit) const
{
    switch (hit.kind) {
    case Hit::Kind::tile:
        return tileRect(hit.tile);
    case Hit::Kind::entry:
        return keyRect(m_layout.entryIndex(hit.tile));
    case Hit::Kind::footer:
        return keyRect(m_layout.footerIndex());
    case Hit::Kind::none:
        break;
    }
    return {};
}

void SizeMapView::settle()
{
    // The plan is rebuilt at the settled width. The image is invalidated, and `updateGeometry`
    // makes the layout ask `heightForWidth` again now that the timer no longer holds the old
    // height.
    m_settle.stop();
    planFor(width());
    m_settledHeight = m_layout.heightOf(m_plan);
    m_imageValid = false;
    updateGeometry();
    update();
}

void SizeMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize counts as a drag only once the view is visible and has painted at least once, and
    // not while a snapshot is being taken. Starting the single-shot timer again restarts it, so it
    // fires `kSettleMilliseconds` after the last resize.
    const bool dragging = isVisible() && !m_image.isNull() && !ViewEnvironment::isSnapshotting(this);
    if (dragging)
        m_settle.start();
    else
        m_settledHeight = m_layout.heightOf(planFor(width()));
}

void SizeMapView::renderImage(const QSize& size, qreal ratio)
{
    ++m_renders;
    const Appearance appearance = ViewEnvironment::appearance(this);
    // The image has the logical size times the ratio in pixels, with that ratio set on it so the
    // painter works in points: 600 × 360 at a ratio of 2 gives 1200 × 720 pixels.
    m_image = QImage((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    QPainter painter(&m_image);
    painter.setRenderHint(QPainter::Antialiasing);

    const SizeMapLayout::Plan& plan = planFor(size.width());
    const MapSwatch swatches(appearance);
    const QColor primary = Palette::primary.resolved(appearance);

    for (qsizetype i = 0; i < plan.tileRects.size(); ++i) {
        const QRectF& r = plan.tileRects.at(i);
        // A tile within the gap draws nothing, however many there are: decide before anything
        // else is looked at.
        if (r.width() <= SizeMap::kTileGap || r.height() <= SizeMap::kTileGap)
            continue;
        const CleanupItem& item = m_items.at(i);
        // The face decides between a name, a number or nothing. Whether the finding is protected
        // is passed so that the padlock's width counts when the size row is tried.
        const SizeMap::TileFace face =
            SizeMap::tileFace(r.size(), m_layout.names.at(i), m_sizeTexts.at(i),
                              item.classification == Classification::protected_, &SizeMap::labelWidth);
        const QRectF drawn(r.topLeft(), face.drawn);
        const SizeMap::AgeStep age = SizeMap::ageStep(item.measurement.newestModified, m_finishedAt);
        swatches.paint(painter, drawn, face.radius, m_ageMode, item.classification, age, item.isHeldBack());
        // In age mode the swatch carries the colour, so the text stays primary; otherwise it takes
        // the finding's standing colour.
        const QColor ink = m_ageMode ? primary : inkOf(item, appearance);
        painter.setPen(ink);
        if (face.kind == SizeMap::TileFace::Kind::named) {
            // The name is wrapped again with the same width and measure that `tileFace` judged it
            // by. An unwrappable name yields no lines instead of a failure.
            const qreal innerWidth = drawn.width() - 2 * SizeMap::kTilePadding;
            const QStringList lines =
                SizeMap::wrapped(m_layout.names.at(i), innerWidth, &SizeMap::labelWidth).value_or(QStringList());
            const QFontMetricsF label = Type::metrics(Type::label);
            // Each line's baseline is the label's ascent below the line's top, and lines are 15
            // points apart. Eliding keeps any line from running past the inner width.
            qreal top = drawn.top() + SizeMap::kTilePadding;
            for (const QString& line : lines) {
                Type::draw(painter, Type::label, QPointF(drawn.left() + SizeMap::kTilePadding, top + label.ascent()),
                           Type::elided(Type::label, line, innerWidth));
                top += SizeMap::kTileLineHeight;
            }
            if (face.showsSize) {
                // The size row starts 2 points below the name. A protected finding puts a 10 × 10
                // padlock first and shifts the size text right by 14 points.
                top += 2;
                qreal x = drawn.left() + SizeMap::kTilePadding;
                if (item.classification == Classification::protected_) {
                    Symbols::paint(painter, QStringLiteral("lock"), QRectF(x, top + 2, 10, 10), ink);
                    x += SizeMap::kPadlockWidth;
                }
                Type::draw(painter, kSizeStyle, QPointF(x, top + Type::metrics(kSizeStyle).ascent()),
                           m_sizeTexts.at(i));
            }
        } else if (face.kind == SizeMap::TileFace::Kind::number) {
            // The number is drawn only when its unrounded width fits the drawn tile, centred both
            // ways.
            const QString number = numberText(int(i) + 1);
            const qreal w = Type::width(kNumberStyle, number);
            if (w <= drawn.width())
                Type::draw(painter, kNumberStyle,
                           QPointF(drawn.center().x() - w / 2,
                                   Type::centredBaselineUnrounded(kNumberStyle, drawn.top(), drawn.height())),
                           number);
        }
    }

    // The key, only where the plan shows it.
    const qreal keyTop = m_layout.height + m_layout.keySpacing;
    for (qsizetype j = 0; j < plan.keyIndices.size(); ++j) {
        const int index = plan.keyIndices.at(j);
        // Entry boxes are moved from key coordinates down by the band's height plus `keySpacing`,
        // as in `keyRect`.
        const QRectF box(plan.keyOrigins.at(j) + QPointF(0, keyTop), plan.keySizes.at(j));
        if (index == m_layout.headerIndex() || index == m_layout.footerIndex()) {
            const bool header = index == m_layout.headerIndex();
            // The header is in the secondary colour and the footer in the safe classification's
            // text colour. Both are elided to their box.
            painter.setPen(
                (header ? Palette::secondary : Palette::classificationText(Classification::safe)).resolved(appearance));
            Type::draw(painter, Type::bodySmall,
                       QPointF(box.left(), Type::centredBaselineUnrounded(Type::bodySmall, box.top(), box.height())),
                       Type::elided(Type::bodySmall, header ? headerText() : footerText(), box.width()));
            continue;
        }
        const int tile = index - m_layout.count() - 1;
        const CleanupItem& item = m_items.at(tile);
        const QString number = numberText(tile + 1);
        // The badge is centred vertically in its box: a box 18 high puts a 16-high badge 1 point
        // below the box's top.
        const QRectF badge(box.left(), box.top() + (box.height() - kBadgeHeight) / 2, badgeWidth(tile + 1),
                           kBadgeHeight);
        swatches.paint(painter, badge, 4, m_ageMode, item.classification,
                       SizeMap::ageStep(item.measurement.newestModified, m_finishedAt), item.isHeldBack());
        painter.setPen(m_ageMode ? primary : inkOf(item, appearance));
        Type::draw(painter, kNumberStyle,
                   QPointF(badge.center().x() - Type::width(kNumberStyle, number) / 2,
                           Type::centredBaselineUnrounded(kNumberStyle, badge.top(), badge.height())),
                   number);
        const QString size = m_sizeTexts.at(tile);
        const qreal sizeWidth = std::ceil(Type::width(kSizeStyle, size));
        const qreal titleLeft = badge.right() + kEntrySpacing;
        // The title gets what is left after the badge, the size text and two gaps. A 300-wide box
        // with an 18-wide badge starts the title at 24, so a 40-wide size leaves 300 − 40 − 6 − 24
        // = 230. The size then follows right after the title as drawn, not at the box's right
        // edge.
        const qreal titleWidth = std::max<qreal>(0, box.right() - sizeWidth - kEntrySpacing - titleLeft);
        const QString title = Type::elided(Type::bodySmall, m_layout.names.at(tile), titleWidth);
        painter.setPen(primary);
        Type::draw(painter, Type::bodySmall,
                   QPointF(titleLeft, Type::centredBaselineUnrounded(Type::bodySmall, box.top(), box.height())), title);
        painter.setPen(Palette::secondary.resolved(appearance));
        const qreal sizeLeft = titleLeft + std::ceil(Type::width(Type::bodySmall, title)) + kEntrySpacing;
        Type::draw(painter, kSizeStyle,
                   QPointF(sizeLeft, Type::centredBaselineUnrounded(kSizeStyle, box.top(), box.height())), size);
    }
    // The image stays valid until the data, age mode, environment or a settle invalidates it, or
    // until `paintEvent` finds a different size or ratio.
    m_imageValid = true;
}

void SizeMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    // The larger of the widget's ratio and the paint device's is used, so the image is rendered at
    // least as finely as the device it is drawn on.
    const qreal ratio = std::max(devicePixelRatioF(), device ? device->devicePixelRatioF() : 1.0);
    const QSizeF drawnSize = m_image.isNull() ? QSizeF() : QSizeF(m_image.size()) / m_image.devicePixelRatio();
    if (m_settle.isActive() && !m_image.isNull()) {
        // Mid-drag: the last picture, stretched to the new width, until the width settles.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Only the width is stretched; the height stays that of the image, which matches the
        // height held back in `heightForWidth`.
        painter.drawImage(QRectF(0, 0, width(), drawnSize.height()), m_image);
    } else {
        if (!m_imageValid || drawnSize != QSizeF(size()) || !qFuzzyCompare(m_image.devicePixelRatio(), ratio))
            renderImage(size(), ratio);
        painter.drawImage(QPointF(0, 0), m_image);
    }
    if (FocusRing::shows(this)) {
        if (const QRectF ring = keyboardRing(); !ring.isEmpty())
            FocusRing::paint(painter, ring, 7, ViewEnvironment::appearance(this));
    }
}

QRectF SizeMapView::keyboardRing() const
{
    // The order is only built when there is a focused position.
    const QList<Hit> order = m_focus >= 0 ? focusOrder() : QList<Hit>();
    if (m_focus < 0 || m_focus >= order.size())
        return {};
    // The ring is stroked inside its outline: one that ran past the map would lose its outer side.
    return focusRect(order.at(m_focus)).adjusted(-2.5, -2.5, 2.5, 2.5).intersected(QRectF(rect()));
}

void SizeMapView::choose(const Hit& hit)
{
    // A tile and its key entry inspect the same finding.
    switch (hit.kind) {
    case Hit::Kind::tile:
    case Hit::Kind::entry:
        Q_EMIT inspect(m_items.at(hit.tile));
        break;
    case Hit::Kind::footer:
        Q_EMIT showRest();
        break;
    case Hit::Kind::none:
        break;
    }
}

void SizeMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press only records what it landed on. The release decides whether this was a click.
    m_pressed = hitTest(event->position());
    event->accept();
}

void SizeMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const Hit pressed = m_pressed;
    m_pressed = {};
    // A click is a press and a release on the same tile or entry.
    if (pressed.kind != Hit::Kind::none && hitTest(event->position()) == pressed)
        choose(pressed);
    event->accept();
}

void SizeMapView::keyPressEvent(QKeyEvent* event)
{
    const QList<Hit> order = focusOrder();
    switch (event->key()) {
    // Arrows move through the focus order as one list: forward stops at the last element and back
    // stops at the first. With no focus yet, either direction lands on position 0.
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (!order.isEmpty())
            moveFocus(std::min<int>(int(order.size()) - 1, m_focus + 1));
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (!order.isEmpty())
            moveFocus(std::max(0, m_focus - 1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Activation also needs `HeldKeys::isFresh` to accept the event.
        if (m_focus >= 0 && m_focus < order.size() && HeldKeys::isFresh(*event))
            choose(order.at(m_focus));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void SizeMapView::focusInEvent(QFocusEvent* event)
{
    // Gaining focus with none set focuses the first element, so the ring has somewhere to show.
    if (m_focus < 0 && !focusOrder().isEmpty())
        m_focus = 0;
    QWidget::focusInEvent(event);
    update();
}

void SizeMapView::focusOutEvent(QFocusEvent* event)
{
    // The repaint lets `paintEvent` consult `FocusRing::shows` again now that focus has gone.
    QWidget::focusOutEvent(event);
    update();
}

bool SizeMapView::event(QEvent* event)
{
    // An environment change can alter the colours the image was drawn in, so the image is redrawn.
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        m_imageValid = false;
        update();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Hit hit = hitTest(help->pos());
        // The tip is tied to the hit's rectangle, so Qt hides it once the pointer leaves that tile
        // or entry. Any other point hides a showing tip and ignores the event.
        if (hit.kind == Hit::Kind::tile || hit.kind == Hit::Kind::entry) {
            const QRectF area =
                hit.kind == Hit::Kind::tile ? tileRect(hit.tile) : keyRect(m_layout.entryIndex(hit.tile));
            QToolTip::showText(help->globalPos(), OverviewLogic::tileHelp(m_items.at(hit.tile)), this,
                               area.toAlignedRect());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace plenwick

/*
 * Measures and draws one project row as static functions over a ProjectsScreenLogic::Row. slots()
 * places the size, activity and bar slots inward from the right edge and leaves the name-and-path
 * column whatever remains. titleWidths() then splits that column among the name, the kinds and the
 * relation mark. paint() and cutTexts() both take their widths from titleWidthsOf and slots, so
 * the tooltip lists exactly the texts the drawing cuts. The age and the badge go through
 * drawTrailing, which shrinks a line to kMinimumTextScale before it elides it, while the size is
 * always drawn whole.
 */
#include "Screens/Projects/ProjectRow.h"

#include "DesignSystem/Ribbon.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plenwick {

namespace {

using Row = ProjectsScreenLogic::Row;

// The room of the title line's three texts; the kinds and the mark may get none.
std::array<qreal, 3> titleWidthsOf(const Row& row, qreal available)
{
    // Empty kinds and a missing relation are measured as 0, so titleWidths gives them no room. A
    // missing relation also passes a minimum of 0. paint and cutTexts both call this, so they
    // agree on every width.
    return ProjectRow::titleWidths(Type::width(Type::title3, row.name),
                                   row.kinds.isEmpty() ? 0 : Type::width(Type::caps, row.kinds),
                                   row.relation ? Type::width(Type::caps, row.relation->text) : 0, available,
                                   ProjectRow::kTitleSpacing,
                                   row.relation ? ProjectRow::markMinimum(row.relation->text) : 0);
}

// A text is cut when its room is narrower than the text itself, shrunk as far as allowed.
bool isCut(const TextStyle& style, const QString& text, qreal room, qreal minimumScale = 1.0)
{
    // An empty text is never cut. The 0.01 keeps a text that exactly fills its room from counting
    // as cut through rounding. With minimumScale 0.85, a 140-wide age in the 124 slot gives 140 ×
    // 0.85 = 119, which is not cut: it is only drawn shrunk.
    return !text.isEmpty() && Type::width(style, text) * minimumScale > room + 0.01;
}

// Draws one line ending at `right`, shrunk down to the minimum scale and cut beyond it.
void drawTrailing(QPainter& painter, const TextStyle& style, const QString& text, qreal right, qreal available,
                  qreal baseline)
{
    // Example: a 160-wide text in 124 gets scale max(0.85, 0.775) = 0.85. Since 160 × 0.85 = 136 >
    // 124, the text is elided to 124 / 0.85 ≈ 146 unscaled, because the drawing is scaled
    // afterwards.
    const qreal natural = Type::width(style, text);
    const qreal scale = ProjectRow::textScale(natural, available);
    const QString shown = natural * scale > available ? Type::elided(style, text, available / scale) : text;
    // The width is taken after scaling, so the shown text ends exactly at `right`.
    const qreal width = Type::width(style, shown) * scale;
    // The translate puts the baseline point at the origin before scaling, so the scale does not
    // move it. save and restore keep the transform from reaching the caller's painter.
    painter.save();
    painter.translate(right - width, baseline);
    painter.scale(scale, scale);
    Type::draw(painter, style, QPointF(0, 0), shown);
    painter.restore();
}

} // namespace

qreal ProjectRow::textScale(qreal naturalWidth, qreal available)
{
    // A zero or negative natural width returns 1 rather than dividing by it. Example: 130 in 124
    // gives 124 / 130 ≈ 0.954, which is above the 0.85 floor.
    if (naturalWidth <= available || naturalWidth <= 0)
        return 1.0;
    return std::max(kMinimumTextScale, available / naturalWidth);
}

std::array<qreal, 3> ProjectRow::titleWidths(qreal name, qreal kinds, qreal mark, qreal available, qreal gap,
                                             qreal markMinimum)
{
    std::array<qreal, 3> widths{0, 0, 0};
    // A negative `available` is treated as 0, so every width stays zero or positive.
    qreal left = std::max<qreal>(available, 0);
    // The name says which project the row is: it keeps its width before the texts beside it.
    widths[0] = std::min(name, left);
    left -= widths[0];
    // The relation is evidence about the project, the kinds only a description of it: the mark
    // takes its room before the kinds do, when there is room for at least its first word (less
    // would show a letter and "…"; the row's tooltip names what does not show).
    if (mark > 0 && left - gap >= std::min(mark, markMinimum)) {
        // Example: available 300, name 200, mark 80 with minimum 40, kinds 60, gap 7. The name
        // takes 200 and leaves 100. The mark fits since 93 ≥ 40, takes 80, and leaves 100 − 87 =
        // 13.
        widths[2] = std::min(mark, left - gap);
        left -= gap + widths[2];
    }
    // Kinds cut to less than a letter and an ellipsis would show nothing but their gap.
    constexpr qreal kindsMinimum = 24;
    // Continuing the example: 13 − 7 = 6 is less than min(60, 24), so the kinds get 0 and paint
    // skips them. The kinds are drawn before the mark even though the mark is given its room
    // first.
    if (kinds > 0 && left - gap >= std::min(kinds, kindsMinimum)) {
        widths[1] = std::min(kinds, left - gap);
        left -= gap + widths[1];
    }
    return widths;
}

qreal ProjectRow::markMinimum(const QString& text)
{
    // SectionSkipEmpty skips leading spaces, so the first word is the first non-empty one.
    const QString first = text.section(u' ', 0, 0, QString::SectionSkipEmpty);
    // A one-word or empty mark needs its whole width as its minimum, since cutting a single word
    // leaves nothing useful.
    if (first.isEmpty() || first.size() == text.trimmed().size())
        return Type::width(Type::caps, text);
    // The width is rounded up so the first word and ellipsis still fit after comparison with
    // measured widths.
    return std::ceil(Type::width(Type::caps, first + QChar(0x2026)));
}

int ProjectRow::rowHeight()
{
    const qreal column = Type::lineHeight(Type::title3) + kLineSpacing + Type::lineHeight(Type::path);
    // The badge line is counted even for rows without a badge, so every row has one height.
    const qreal activity = Type::lineHeight(Type::bodySmall) + kActivityLineSpacing + Type::lineHeight(Type::caps);
    const qreal content = std::max({column, activity, Type::lineHeight(Type::numberL), qreal(kIconBox)});
    // Example: content 37.4 rounds up to 38, and the two 10-pixel insets make the row 58 tall.
    return int(std::ceil(content)) + 2 * kVerticalInset;
}

int ProjectRow::minimumWidth()
{
    // The five spacings are one after the icon, two around the flexible spacer, and one on each
    // side of the activity slot, matching slots(). That gives 32 + 15 + 60 + 12 + 104 + 124 + 100
    // = 447, where columnWidth is 0.
    return 2 * kHorizontalInset + kIconBox + 5 * kSpacing + kMinimumSpacer + kRibbonSlot + kActivitySlot + kSizeSlot;
}

ProjectRow::Slots ProjectRow::slots(qreal width)
{
    Slots s;
    // The slots are laid out from the right edge inward, so the name column is the only part that
    // varies with the width.
    s.sizeLeft = width - kHorizontalInset - kSizeSlot;
    s.activityLeft = s.sizeLeft - kSpacing - kActivitySlot;
    s.ribbonLeft = s.activityLeft - kSpacing - kRibbonSlot;
    s.columnLeft = kHorizontalInset + kIconBox + kSpacing;
    // The flexible space keeps at least its own width, with the row's spacing on both sides.
    s.columnWidth = std::max<qreal>(0, s.ribbonLeft - 2 * kSpacing - kMinimumSpacer - s.columnLeft);
    return s;
}

QString ProjectRow::cutTexts(const Row& row, qreal width)
{
    const Slots s = slots(width);
    const std::array<qreal, 3> widths = titleWidthsOf(row, s.columnWidth);
    QStringList cut;
    if (isCut(Type::title3, row.name, widths[0]))
        cut.append(row.name);
    if (isCut(Type::caps, row.kinds, widths[1]))
        cut.append(row.kinds);
    if (row.relation && isCut(Type::caps, row.relation->text, widths[2]))
        cut.append(row.relation->text);
    // The path is measured against the whole column because it is elided in the middle, not beside
    // the title texts.
    if (isCut(Type::path, row.shownPath, s.columnWidth))
        cut.append(row.shownPath);
    // The age and the badge count as cut only if they still do not fit at the minimum scale. The
    // size is never listed, because it is never cut.
    if (isCut(Type::bodySmall, row.age, kActivitySlot, kMinimumTextScale))
        cut.append(row.age);
    if (row.badge && isCut(Type::caps, row.badge->text, kActivitySlot, kMinimumTextScale))
        cut.append(row.badge->text);
    return cut.join(u'\n');
}

QString ProjectRow::accessibleName(const Row& row)
{
    QStringList parts{row.name};
    if (!row.kinds.isEmpty())
        parts.append(row.kinds);
    if (row.relation)
        parts.append(row.relation->text);
    parts.append(row.shownPath);
    parts.append(row.age);
    if (row.badge)
        parts.append(row.badge->text);
    parts.append(row.size);
    return parts.join(QStringLiteral(", "));
}

void ProjectRow::paint(QPainter& painter, const QRectF& bounds, const Row& row, bool first, bool selected,
                       Appearance appearance)
{
    painter.save();
    // Drawing from here on uses row-local coordinates, with the row's top left at (0, 0).
    painter.translate(bounds.topLeft());
    const QRectF area(0, 0, bounds.width(), bounds.height());
    // The selection fill comes first so the hairline and texts draw over it. The first row gets no
    // hairline.
    if (selected)
        painter.fillRect(area, Palette::hover.resolved(appearance));
    if (!first)
        hairline(painter, area, Edge::top, Palette::hairline.resolved(appearance));

    const Slots s = slots(area.width());
    const qreal inner = area.height() - 2 * kVerticalInset;
    // The icon colour is also the age text's colour.
    const QColor icon = row.iconColour.resolved(appearance);
    Symbols::paint(painter, QStringLiteral("folder"),
                   QRectF(kHorizontalInset, (area.height() - kIconBox) / 2, kIconBox, kIconBox), icon);

    // Name and path.
    const qreal titleHeight = Type::lineHeight(Type::title3);
    const qreal columnHeight = titleHeight + kLineSpacing + Type::lineHeight(Type::path);
    const qreal columnTop = kVerticalInset + (inner - columnHeight) / 2;
    const std::array<qreal, 3> widths = titleWidthsOf(row, s.columnWidth);
    qreal x = s.columnLeft;
    painter.setPen(Palette::primary.resolved(appearance));
    // The kinds and the mark centre their baselines in the title line's height, so they sit on the
    // name's line.
    Type::draw(painter, Type::title3, QPointF(x, Type::centredBaseline(Type::title3, columnTop, titleHeight)),
               Type::elided(Type::title3, row.name, widths[0]));
    x += widths[0];
    if (widths[1] > 0) {
        x += kTitleSpacing;
        painter.setPen(Palette::tertiary.resolved(appearance));
        Type::draw(painter, Type::caps, QPointF(x, Type::centredBaseline(Type::caps, columnTop, titleHeight)),
                   Type::elided(Type::caps, row.kinds, widths[1]));
        x += widths[1];
    }
    // widths[2] is above zero only when row.relation holds a value, since a missing relation is
    // measured as 0.
    if (widths[2] > 0) {
        x += kTitleSpacing;
        painter.setPen(row.relation->colour.resolved(appearance));
        Type::draw(painter, Type::caps, QPointF(x, Type::centredBaseline(Type::caps, columnTop, titleHeight)),
                   Type::elided(Type::caps, row.relation->text, widths[2]));
    }
    painter.setPen(Palette::tertiary.resolved(appearance));
    const qreal pathTop = columnTop + titleHeight + kLineSpacing;
    // The path baseline is its line's top plus the ascent, directly under the title line and the
    // line spacing.
    Type::draw(painter, Type::path, QPointF(s.columnLeft, pathTop + Type::metrics(Type::path).ascent()),
               Type::elidedMiddle(Type::path, row.shownPath, s.columnWidth));

    // The size bar, shared among its parts only.
    Ribbon::paint(painter, QRectF(s.ribbonLeft, 0, kRibbonSlot, area.height()), row.segments, std::nullopt,
                  kRibbonHeight, kRibbonSpacing, appearance);

    // Activity.
    const qreal ageHeight = Type::lineHeight(Type::bodySmall);
    // Without a badge, only the age's height is centred, so a lone age sits in the middle of the
    // row.
    const qreal activityHeight = ageHeight + (row.badge ? kActivityLineSpacing + Type::lineHeight(Type::caps) : 0);
    const qreal activityTop = kVerticalInset + (inner - activityHeight) / 2;
    const qreal activityRight = s.activityLeft + kActivitySlot;
    painter.setPen(icon);
    drawTrailing(painter, Type::bodySmall, row.age, activityRight, kActivitySlot,
                 activityTop + Type::metrics(Type::bodySmall).ascent());
    if (row.badge) {
        painter.setPen(row.badge->colour.resolved(appearance));
        drawTrailing(painter, Type::caps, row.badge->text, activityRight, kActivitySlot,
                     activityTop + ageHeight + kActivityLineSpacing + Type::metrics(Type::caps).ascent());
    }

    // Size: always whole.
    painter.setPen(Palette::primary.resolved(appearance));
    const qreal sizeWidth = Type::width(Type::numberL, row.size);
    // The size is right-aligned to the slot's right edge and never elided, so a size wider than
    // 100 starts left of the slot.
    Type::draw(painter, Type::numberL,
               QPointF(s.sizeLeft + kSizeSlot - sizeWidth, Type::centredBaseline(Type::numberL, kVerticalInset, inner)),
               row.size);
    painter.restore();
}

} // namespace plenwick

/*
 * Computes a duplicate group card's height and line positions from the header's line height, fixed
 * inset and spacing, and paints its surface with the elided header.
 */
#include "Screens/Duplicates/DuplicateGroupCard.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

int DuplicateGroupCard::headerHeight()
{
    return int(std::ceil(Type::lineHeight(Type::label)));
}

int DuplicateGroupCard::height(qsizetype files, int linesHeight)
{
    // Each file adds one spacing: the gap under the header plus the gaps between lines. For
    // example, 3 files 60 high together give 28 + header + 24 + 60.
    return 2 * kInset + headerHeight() + int(files) * kSpacing + linesHeight;
}

int DuplicateGroupCard::rowTop(qsizetype file, int linesAbove)
{
    return kInset + headerHeight() + kSpacing + int(file) * kSpacing + linesAbove;
}

void DuplicateGroupCard::paint(QPainter& painter, const QRectF& rect, const QString& header, Appearance appearance)
{
    cardSurface(painter, rect, kRadius, appearance, [&](QPainter& p) {
        p.setPen(Palette::primary.resolved(appearance));
        const qreal right = rect.right() - kInset;
        const qreal left = rect.left() + kInset;
        // Baseline is the top inset plus ascent; the header is elided to the width between the
        // insets, never below zero.
        Type::draw(p, Type::label, QPointF(left, rect.top() + kInset + Type::metrics(Type::label).ascent()),
                   Type::elided(Type::label, header, std::max<qreal>(0, right - left)));
    });
}

} // namespace plenwick

#pragma once
// A proportional horizontal bar of coloured segments: the disk bar of the sidebar, the
// composition bar of the overview, a project's size bar, the outcome bar of the history. Each
// segment is as wide as its share of the whole times the width left after the gaps, never
// narrower than 2 pixels; the whole is `total` when given (a disk's capacity: the rest of the
// bar stays empty) or else the segments' own sum. Decorative (hidden from assistive
// technologies): screens say the figures in words. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

#include <QList>
#include <optional>

namespace plenwick {

class Ribbon : public PaintedView {
    Q_OBJECT
public:
    struct Segment {
        QString id;            // stable identity within the ribbon
        quint64 bytes = 0;     // the segment's size
        DynamicColor colour;   // its fill
        bool outlined = false; // also a one-pixel hairline border inside the segment
        bool operator==(const Segment&) const = default;
    };

    explicit Ribbon(QWidget* parent = nullptr);

    void setSegments(const QList<Segment>& segments);
    QList<Segment> segments() const { return m_segments; }
    // The bar's height (default 5); the segments' corner radius is a quarter of it.
    void setBarHeight(qreal height);
    qreal barHeight() const { return m_barHeight; }
    // The gap between neighbouring segments (default 1).
    void setSpacing(qreal spacing);
    qreal spacing() const { return m_spacing; }
    // The whole the segments are parts of; none: their sum.
    void setTotal(std::optional<quint64> total);
    std::optional<quint64> total() const { return m_total; }

    // The byte count that stands for the full width: `total`, else the sum (exact shares even
    // for counts near 2^64), and 1 instead of 0.
    static double denominator(const QList<Segment>& segments, std::optional<quint64> total);
    // Each segment's width in a bar `width` wide. Widths are not scaled back after the 2-pixel
    // minimum, so many tiny segments may overrun the bar slightly.
    static QList<qreal> widths(const QList<Segment>& segments, std::optional<quint64> total, qreal width,
                               qreal spacing);

    // Draws a bar of `segments` across `rect`, vertically centred in it: what the view draws,
    // for painted views that hold a bar among other things (a project row).
    static void paint(QPainter& painter, const QRectF& rect, const QList<Segment>& segments,
                      std::optional<quint64> total, qreal barHeight, qreal spacing, Appearance appearance);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QList<Segment> m_segments;
    qreal m_barHeight = 5;
    qreal m_spacing = 1;
    std::optional<quint64> m_total;
};

} // namespace plenwick

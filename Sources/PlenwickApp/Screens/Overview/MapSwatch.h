#pragma once
// The coloured shapes of the size map and its legends: a finding's class (soft fill, half-opaque
// edge), or, for one held back (its tool cannot run here), the sunken fill with a dashed edge in
// the colour the composition gives what is held back; or its age band (the info colour at three
// strengths, a dashed edge for an unknown age), on a rounded rectangle. Colours are resolved once per appearance, since
// the map paints thousands of tiles at a time. GUI thread (painting).

#include "Model/Classification.h"
#include "Desktop/Appearance.h"
#include "Screens/Overview/SizeMap.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace plenwick {

class MapSwatch {
public:
    explicit MapSwatch(Appearance appearance);

    // `heldBack` counts only outside the age map, which colours every finding by its age.
    void paint(QPainter& painter, const QRectF& rect, qreal radius, bool ageMode, Classification classification,
               SizeMap::AgeStep age, bool heldBack = false) const;
    void paintClass(QPainter& painter, const QRectF& rect, qreal radius, Classification classification) const;
    void paintHeldBack(QPainter& painter, const QRectF& rect, qreal radius) const;
    void paintAge(QPainter& painter, const QRectF& rect, qreal radius, SizeMap::AgeStep age) const;

private:
    static void paintDashed(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
                            const QColor& edge);
    struct ClassColours {
        QColor fill;
        QColor edge;
    };
    ClassColours m_classes[3];
    QColor m_ages[3];
    QColor m_unknownFill;
    QColor m_unknownEdge;
    QColor m_heldBackFill;
    QColor m_heldBackEdge;
};

} // namespace plenwick

#pragma once
// The coloured shapes of the size map and its legends: a finding's class (soft fill, half-opaque
// edge) or its age band (the info colour at three strengths, a dashed edge for an unknown age),
// on a rounded rectangle. Colours are resolved once per appearance, since the map paints
// thousands of tiles at a time. GUI thread (painting).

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

    void paint(QPainter& painter, const QRectF& rect, qreal radius, bool ageMode, Classification classification,
               SizeMap::AgeStep age) const;
    void paintClass(QPainter& painter, const QRectF& rect, qreal radius, Classification classification) const;
    void paintAge(QPainter& painter, const QRectF& rect, qreal radius, SizeMap::AgeStep age) const;

private:
    struct ClassColours {
        QColor fill;
        QColor edge;
    };
    ClassColours m_classes[3];
    QColor m_ages[3];
    QColor m_unknownFill;
    QColor m_unknownEdge;
};

} // namespace plenwick

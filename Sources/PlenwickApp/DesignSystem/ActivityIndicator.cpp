/*
 * Paints a turning open ring: a 40 ms timer advances its angle and repaints, and show and hide
 * events start and stop that timer.
 */
#include "DesignSystem/ActivityIndicator.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/MotionPreference.h"

#include <QPainter>
#include <QTimer>

namespace plenwick {

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setFixedSize(kSize, kSize);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // 12° per 40 ms tick, so a full turn takes 30 ticks, or 1.2 s.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

bool ActivityIndicator::isTurning() const
{
    return m_timer->isActive();
}

void ActivityIndicator::showEvent(QShowEvent*)
{
    if (!ViewEnvironment::isSnapshotting(this) && !MotionPreference::reduceMotion())
        m_timer->start();
}

void ActivityIndicator::hideEvent(QHideEvent*)
{
    m_timer->stop();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::secondary.resolved(this), 1.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Arc angles are in sixteenths of a degree; the negated start turns the 270° arc clockwise,
    // leaving a 90° gap.
    painter.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
}

} // namespace plenwick

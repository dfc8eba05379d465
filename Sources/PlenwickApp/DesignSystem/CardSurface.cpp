#include "DesignSystem/CardSurface.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Shapes.h"

#include <QChildEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <cmath>
#include <functional>

namespace plenwick {

namespace {

// A card may be far taller than the window (a long list in a scrolling page): it is drawn
// straight to the screen, only where it is exposed, never into a picture of its whole size.
void paintExposed(PaintedView* view, QPaintEvent* event, const std::function<void(QPainter&)>& draw)
{
    QPainter painter(view);
    painter.setRenderHints(QPainter::Antialiasing);
    painter.setClipRect(event->rect());
    draw(painter);
}

} // namespace

// The border, drawn by a transparent child kept above every other child.
class CardBorder : public PaintedView {
public:
    CardBorder(CardSurface* card) : PaintedView(card), m_card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }
    void changed() { invalidate(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        strokeInside(painter, QRectF(rect()), m_card->radius(), Palette::hairline.resolved(appearance));
    }
    void paintEvent(QPaintEvent* event) override
    {
        paintExposed(this, event, [this](QPainter& painter) { draw(painter, appearance()); });
    }

private:
    CardSurface* m_card;
};

namespace {

// The pixels the rounded outline touches: children are clipped to them. Rows inside the corner
// reach are narrowed to the outline's extent on that row; every other row is whole.
QRegion outlineRegion(const QSize& size, qreal radius)
{
    const QRectF bounds(QPointF(0, 0), QSizeF(size));
    const qreal half = std::min(bounds.width(), bounds.height()) / 2;
    radius = std::clamp(radius, qreal(0), half);
    if (radius <= 0 || size.isEmpty())
        return QRegion(QRect(QPoint(0, 0), size));
    const QPainterPath outline = continuousRoundedRect(bounds, radius);
    const int reach = std::min(int(std::ceil(std::min(radius * 1.28, half))), size.height() / 2);
    QRegion region(QRect(0, reach, size.width(), size.height() - 2 * reach));
    for (int y = 0; y < reach; ++y) {
        const QRectF band = outline
                                .intersected(QPainterPath([&] {
                                    QPainterPath p;
                                    p.addRect(QRectF(0, y, bounds.width(), 1));
                                    return p;
                                }()))
                                .boundingRect();
        if (band.isEmpty())
            continue;
        const int left = int(std::floor(band.left()));
        const int right = int(std::ceil(band.right()));
        region += QRect(left, y, right - left, 1);
        region += QRect(left, size.height() - 1 - y, right - left, 1);
    }
    return region;
}

} // namespace

CardSurface::CardSurface(qreal radius, QWidget* parent) : PaintedView(parent), m_radius(radius)
{
    m_border = new CardBorder(this);
    m_border->setGeometry(rect());
}

void CardSurface::setRadius(qreal radius)
{
    m_radius = std::max<qreal>(radius, 0);
    updateOutline();
    invalidate();
    m_border->changed();
}

void CardSurface::draw(QPainter& painter, Appearance appearance)
{
    painter.fillPath(continuousRoundedRect(QRectF(rect()), m_radius), Palette::surface.resolved(appearance));
}

void CardSurface::paintEvent(QPaintEvent* event)
{
    paintExposed(this, event, [this](QPainter& painter) { draw(painter, appearance()); });
}

void CardSurface::updateOutline()
{
    m_border->setGeometry(rect());
    m_border->raise();
    setMask(outlineRegion(size(), m_radius));
}

void CardSurface::resizeEvent(QResizeEvent* event)
{
    PaintedView::resizeEvent(event);
    updateOutline();
}

bool CardSurface::event(QEvent* event)
{
    // Children added later would stand above the border; put it back on top.
    if (event->type() == QEvent::ChildAdded && m_border) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (child != m_border && child->isWidgetType()) {
            m_border->raise();
            QTimer::singleShot(0, m_border, [border = m_border] { border->raise(); });
        }
    }
    if (event->type() == QEvent::Show && m_border)
        m_border->raise();
    return PaintedView::event(event);
}

} // namespace plenwick

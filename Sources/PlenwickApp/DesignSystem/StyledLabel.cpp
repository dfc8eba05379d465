/*
 * Paints a text in a TextStyle and a DynamicColor, either as one line cut with an ellipsis at its
 * width or, with wrapping on, as wrapped lines whose height follows the width. It keeps two
 * caches: the one-line size hint and a small table of heights by width. changed() empties both
 * whenever the text, style or wrapping changes. Colour, alignment and middle-eliding only repaint,
 * since they leave the size alone. SymbolView paints one named symbol centred in a fixed frame.
 */
#include "DesignSystem/StyledLabel.h"

#include "DesignSystem/Symbols.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <cmath>

namespace plenwick {

StyledLabel::StyledLabel(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent)
    : PaintedView(parent), m_text(text), m_style(style), m_colour(colour)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StyledLabel::changed()
{
    // Both caches are cleared before updateGeometry, so a layout that asks again gets sizes
    // measured from the new text.
    m_sizeHint.reset();
    m_heights.clear();
    updateGeometry();
    invalidate();
}

void StyledLabel::setText(const QString& text)
{
    // The same text returns early, which keeps the caches and avoids a needless relayout.
    if (text == m_text)
        return;
    m_text = text;
    changed();
}

void StyledLabel::setTextStyle(const TextStyle& style)
{
    m_style = style;
    changed();
}

void StyledLabel::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void StyledLabel::setWraps(bool wraps)
{
    m_wraps = wraps;
    QSizePolicy policy = sizePolicy();
    // Wrapping turns on height-for-width and lets the height grow past one line. Without it the
    // label is a fixed single line.
    policy.setHeightForWidth(wraps);
    policy.setVerticalPolicy(wraps ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    changed();
}

void StyledLabel::setWrapMode(Type::Wrap wrap)
{
    m_wrap = wrap;
    changed();
}

void StyledLabel::setElidesMiddle(bool middle)
{
    m_elidesMiddle = middle;
    invalidate();
}

void StyledLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    invalidate();
}

QSize StyledLabel::sizeHint() const
{
    // The hint always measures the whole text on one line, even when wrapping is on.
    if (!m_sizeHint)
        m_sizeHint = QSize(int(std::ceil(Type::width(m_style, m_text))), int(Type::lineHeight(m_style)));
    return *m_sizeHint;
}

QSize StyledLabel::minimumSizeHint() const
{
    const int line = int(Type::lineHeight(m_style));
    // A wrapping label can shrink to 60 pixels: a text 200 wide gives 60, and one 40 wide gives
    // 40.
    if (m_wraps)
        return QSize(std::min(sizeHint().width(), 60), line);
    return QSize(std::min(sizeHint().width(), int(std::ceil(Type::width(m_style, QStringLiteral("…"))))), line);
}

int StyledLabel::heightForWidth(int width) const
{
    if (!m_wraps)
        return int(Type::lineHeight(m_style));
    const auto known = m_heights.constFind(width);
    if (known != m_heights.cend())
        return *known;
    // At most 16 widths are remembered. The 17th distinct width empties the table before it is
    // stored.
    if (m_heights.size() >= 16)
        m_heights.clear();
    const int height = int(std::ceil(Type::measureWrapped(m_style, m_text, width, m_wrap).height));
    m_heights.insert(width, height);
    return height;
}

void StyledLabel::draw(QPainter& painter, Appearance appearance)
{
    painter.setPen(m_colour.resolved(appearance));
    if (m_wraps) {
        Type::drawWrapped(painter, m_style, QRectF(rect()), m_text, m_alignment, m_wrap);
        return;
    }
    const QString shown =
        m_elidesMiddle ? Type::elidedMiddle(m_style, m_text, width()) : Type::elided(m_style, m_text, width());
    const qreal textWidth = Type::width(m_style, shown);
    qreal x = 0;
    // With a width of 100 and a text 60 wide, centring puts x at 20 and right alignment puts it at
    // 40.
    if (m_alignment & Qt::AlignHCenter)
        x = (width() - textWidth) / 2;
    else if (m_alignment & Qt::AlignRight)
        x = width() - textWidth;
    Type::draw(painter, m_style, QPointF(x, Type::centredBaseline(m_style, 0, height())), shown);
}

bool StyledLabel::event(QEvent* event)
{
    // A line cut with "…" shows the whole text when the pointer rests on it.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // Half a pixel of slack keeps fractional text widths from counting as cut.
        const bool cut = m_wraps ? Type::measureWrapped(m_style, m_text, width(), m_wrap).cut
                                 : Type::width(m_style, m_text) > width() + 0.5;
        if (cut)
            QToolTip::showText(help->globalPos(), m_text, this);
        else
            QToolTip::hideText();
        return true;
    }
    return PaintedView::event(event);
}

SymbolView::SymbolView(const QString& name, qreal glyphSize, const DynamicColor& colour, QSize frame, QWidget* parent)
    : PaintedView(parent), m_name(name), m_glyphSize(glyphSize), m_colour(colour),
      m_frame(frame.isEmpty() ? QSize(int(std::ceil(glyphSize)), int(std::ceil(glyphSize))) : frame)
{
    setFixedSize(m_frame);
}

void SymbolView::setName(const QString& name)
{
    m_name = name;
    invalidate();
}

void SymbolView::setColor(const DynamicColor& colour)
{
    m_colour = colour;
    invalidate();
}

void SymbolView::draw(QPainter& painter, Appearance appearance)
{
    // With a 16-pixel frame and a 12-pixel glyph, the box starts 2 pixels in on each axis.
    const QRectF box(QPointF((width() - m_glyphSize) / 2, (height() - m_glyphSize) / 2),
                     QSizeF(m_glyphSize, m_glyphSize));
    Symbols::paint(painter, m_name, box, m_colour.resolved(appearance));
}

} // namespace plenwick

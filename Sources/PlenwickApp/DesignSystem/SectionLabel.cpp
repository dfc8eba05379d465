/*
 * Paints a one-line heading in the eyebrow text style and the tertiary colour. Its text comes
 * either from an interface text key or from a literal string, and m_isKey chooses which. Each
 * setter asks the layout to measure again and repaints, so a new heading can change the label's
 * width.
 */
#include "DesignSystem/SectionLabel.h"

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"
#include "InterfaceText.h"

#include <QPainter>
#include <cmath>

namespace plenwick {

SectionLabel::SectionLabel(const QString& key, QWidget* parent) : PaintedView(parent), m_key(key)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

SectionLabel* SectionLabel::literal(const QString& text, QWidget* parent)
{
    auto* label = new SectionLabel(QString(), parent);
    label->setLiteral(text);
    return label;
}

void SectionLabel::setKey(const QString& key)
{
    m_key = key;
    m_isKey = true;
    updateGeometry();
    invalidate();
}

void SectionLabel::setLiteral(const QString& text)
{
    m_literal = text;
    m_isKey = false;
    updateGeometry();
    invalidate();
}

QString SectionLabel::text() const
{
    // Only the source that was set last counts: setKey and setLiteral each keep the other field
    // but switch m_isKey.
    return m_isKey ? plenwick::text(m_key) : m_literal;
}

QSize SectionLabel::sizeHint() const
{
    return QSize(int(std::ceil(Type::width(Type::eyebrow, text()))), int(Type::lineHeight(Type::eyebrow)));
}

QSize SectionLabel::minimumSizeHint() const
{
    // The smallest width is an ellipsis alone, or less when the whole text is narrower than that.
    return QSize(std::min(sizeHint().width(), int(std::ceil(Type::width(Type::eyebrow, QStringLiteral("…"))))),
                 int(Type::lineHeight(Type::eyebrow)));
}

void SectionLabel::draw(QPainter& painter, Appearance appearance)
{
    painter.setPen(Palette::tertiary.resolved(appearance));
    // The text is cut to the width the layout gave, so a squeezed heading ends in an ellipsis.
    const QString shown = Type::elided(Type::eyebrow, text(), width());
    Type::draw(painter, Type::eyebrow, QPointF(0, Type::centredBaseline(Type::eyebrow, 0, height())), shown);
}

} // namespace plenwick

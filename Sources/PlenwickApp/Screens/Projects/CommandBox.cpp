/*
 * Puts a selectable text inside the inset margins and draws only the tinted rounded fill behind
 * it. The focus ring belongs to the box while the text holds the keyboard. The box is as wide as
 * the space it is offered and takes its height from its width.
 */
#include "Screens/Projects/CommandBox.h"

#include "DesignSystem/FocusRing.h"
#include "DesignSystem/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

CommandBox::CommandBox(const QString& text, const DynamicColor& fill, QWidget* parent)
    : PaintedView(parent), m_fill(fill)
{
    m_text = new SelectablePathText(text, Palette::primary, this);
    m_text->setObjectName(QStringLiteral("commandText"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kHorizontalInset, kVerticalInset, kHorizontalInset, kVerticalInset);
    layout->setSpacing(0);
    layout->addWidget(m_text);
    // The text holds the keyboard; the box is what reads as the command.
    FocusRing::attach(m_text, kRadius, FocusRing::Placement::around, this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height follows the width, so wrapped text gets room for all its lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString CommandBox::text() const
{
    return m_text->text();
}

void CommandBox::draw(QPainter& painter, Appearance appearance)
{
    // Only the fill is drawn; the text is a child widget painted on top.
    painter.fillPath(continuousRoundedRect(QRectF(rect()), kRadius), m_fill.resolved(appearance));
}

} // namespace plenwick

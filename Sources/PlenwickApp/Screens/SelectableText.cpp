#include "Screens/SelectableText.h"

#include "DesignSystem/ViewEnvironment.h"

namespace plenwick {

SelectableText::SelectableText(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent)
    : QLabel(text, parent), m_colour(colour)
{
    setFont(style.font());
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setWordWrap(true);
    setCursor(Qt::IBeamCursor);
    restyle();
}

bool SelectableText::event(QEvent* event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        restyle();
    return QLabel::event(event);
}

void SelectableText::restyle()
{
    QPalette palette = this->palette();
    const QColor colour = m_colour.resolved(ViewEnvironment::appearance(this));
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    setPalette(palette);
}

} // namespace plenwick

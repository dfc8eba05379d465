#include "Screens/SelectableText.h"

#include "DesignSystem/FocusRing.h"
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
    // Its caret blinks, and shows nowhere until the keys move it: the ring says the keyboard is here.
    FocusRing::attach(this, kRingRadius);
    restyle();
}

int SelectableText::heightForWidth(int width) const
{
    if (m_measuredText != text()) {
        m_measuredText = text();
        m_heights.clear();
    }
    for (const auto& [measured, height] : m_heights)
        if (measured == width)
            return height;
    const int height = QLabel::heightForWidth(width);
    if (m_heights.size() == m_heights.capacity())
        m_heights.remove(0);
    m_heights.append({width, height});
    return height;
}

bool SelectableText::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        m_heights.clear();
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

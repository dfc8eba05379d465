/*
 * Builds the row that shows one Regeneration. rebuild() empties the horizontal layout and refills
 * it in one of two forms: a prompt and a selectable command label, or a symbol column and a
 * wrapping sentence. setRegeneration() rebuilds only when the value differs. m_command is non-null
 * only in the command form, and that label is the one restyle() recolours when an environment
 * change arrives through event().
 */
#include "DesignSystem/RegenerationView.h"

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/ViewEnvironment.h"
#include "InterfaceText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace plenwick {

RegenerationView::RegenerationView(const Regeneration& regeneration, QWidget* parent)
    : QWidget(parent), m_regeneration(regeneration)
{
    // The row is made once and owned by the widget. rebuild() only clears and refills it, so m_row
    // stays valid for every later rebuild.
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(kSpacing);
    rebuild();
}

void RegenerationView::setRegeneration(const Regeneration& regeneration)
{
    // An equal value keeps the existing child widgets, and with them any selection the user made
    // in the command text.
    if (regeneration == m_regeneration)
        return;
    m_regeneration = regeneration;
    rebuild();
}

void RegenerationView::rebuild()
{
    clearLayout(m_row);
    // Reset before choosing a form, because the action and automatic forms have no command label,
    // and restyle() treats a null m_command as nothing to colour.
    m_command = nullptr;

    if (m_regeneration.isCommand()) {
        // Quieter than the command, yet read as easily as any text: a faded accent would fall
        // to about 2.5:1 on the command box.
        auto* prompt = new StyledLabel(plenwick::text(QStringLiteral("$")), Type::path, Palette::secondary, this);
        prompt->setObjectName(QStringLiteral("regenerationPrompt"));
        prompt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_row->addWidget(prompt, 0, Qt::AlignVCenter);

        m_command = new QLabel(this);
        m_command->setObjectName(QStringLiteral("regenerationCommand"));
        // Plain text, so a stored command that contains markup characters shows exactly as stored.
        m_command->setTextFormat(Qt::PlainText);
        m_command->setText(m_regeneration.payload());
        m_command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_command->setFont(Type::path.font());
        // Set before wrapping: a size policy set afterwards drops the label's height for width,
        // and a box around the command then lays it out zero pixels tall.
        m_command->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_command->setWordWrap(true);
        m_row->addWidget(m_command, 1, Qt::AlignVCenter);
        // Coloured now for the current appearance; later appearance changes reach the label
        // through event().
        restyle();
        return;
    }

    // The action kind takes the secondary colour and the hand symbol; any other non-command kind
    // takes the tertiary colour and the clockwise arrow.
    const bool action = m_regeneration.kind() == Regeneration::Kind::action;
    const DynamicColor colour = action ? Palette::secondary : Palette::tertiary;
    // The symbol keeps to the first line of a wrapping sentence.
    auto* symbolColumn = new QVBoxLayout();
    // The 2-pixel top margin and the stretch below hold the 12-pixel-tall symbol beside the
    // sentence's first line, instead of centring it on a wrapped paragraph.
    symbolColumn->setContentsMargins(0, 2, 0, 0);
    auto* symbol = new SymbolView(action ? QStringLiteral("hand.point.up.left") : QStringLiteral("arrow.clockwise"), 10,
                                  colour, QSize(kSymbolColumn, 12), this);
    symbol->setObjectName(QStringLiteral("regenerationSymbol"));
    symbolColumn->addWidget(symbol);
    symbolColumn->addStretch(1);
    m_row->addLayout(symbolColumn);

    auto* text = new StyledLabel(m_regeneration.text(), Type::bodySmall, colour, this);
    text->setObjectName(QStringLiteral("regenerationText"));
    text->setWraps(true);
    text->setWrapMode(Type::Wrap::anywhere);
    m_row->addWidget(text, 1, Qt::AlignTop);
}

void RegenerationView::restyle()
{
    if (!m_command)
        return;
    const Appearance a = ViewEnvironment::appearance(this);
    QPalette palette = m_command->palette();
    // All three colour groups get the same colours, so the command keeps the accent while the
    // window is inactive or the label is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, Palette::accent.resolved(a));
        palette.setColor(group, QPalette::Text, Palette::accent.resolved(a));
        // Selection colours: a soft accent behind selected text, which is drawn in the primary
        // colour.
        palette.setColor(group, QPalette::Highlight, Palette::accentSoft.resolved(a));
        palette.setColor(group, QPalette::HighlightedText, Palette::primary.resolved(a));
    }
    m_command->setPalette(palette);
}

bool RegenerationView::event(QEvent* event)
{
    // The environment event is consumed here after recolouring; every other event goes on to
    // QWidget.
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        restyle();
        return true;
    }
    return QWidget::event(event);
}

} // namespace plenwick

#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::languageSection()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("languageSection"), column, 3, 14);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* label = new StyledLabel(text("Interface language"), Type::body, Palette::primary);
    label->setObjectName(QStringLiteral("language.title"));
    // The picker keeps the width of its longest choice; beside it the title wraps rather than
    // lose its end ("Sprache der Oberfläc…" in the smallest window).
    label->setWraps(true);
    row->addWidget(label, 1);
    row->addSpacing(8);
    auto* picker = new PopUpPicker();
    picker->setObjectName(QStringLiteral("language.picker"));
    picker->setLabel(label);
    picker->addItem(SettingsLogic::languageChoiceLabel(std::nullopt), QString());
    for (const QString& code : Preferences::availableLanguages())
        picker->addItem(SettingsLogic::languageName(code), code);
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        const QString code = picker->itemData(index).toString();
        chooseLanguage(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
    });
    m_parts->language = new PickerSlot(picker, new PopUpStandIn());
    row->addWidget(m_parts->language);
    column->addWidget(boxOf(row));
    column->addWidget(
        wrapping(text("Follows your Mac unless you choose one here."), Type::bodySmall, Palette::tertiary));

    auto* note = new QVBoxLayout;
    note->setContentsMargins(0, 7, 0, 0);
    note->addWidget(
        wrapping(text("Quit and reopen Plenwick to finish switching. Scan results are already in the new language."),
                 Type::bodySmall, Palette::warn));
    m_parts->restartNote = boxOf(note);
    m_parts->restartNote->layout()->setContentsMargins(0, 7, 0, 0);
    m_parts->restartNote->setObjectName(QStringLiteral("language.restartNote"));
    column->addWidget(m_parts->restartNote);
    return section(new SectionLabel(PLENWICK_TEXT("Language")), surface,
                   {notSavedBlock(QStringLiteral("languageSection"))});
}

void SettingsView::chooseLanguage(const std::optional<QString>& language)
{
    if (language == m_state.language)
        return;
    m_state.language = language;
    // The engine's texts follow once the file has the choice (the text override is set there), and
    // only then does the note say that scan results are in the new language and the rest follows at
    // the next start: a choice the file did not take switches nothing, now or then.
    store(Change::language,
          {SettingsLogic::namedChange(text("Interface language"), SettingsLogic::languageChoiceLabel(language)),
           Preferences::languageKey, QString(), true, language.value_or(QString())},
          [this](bool taken) {
              if (!taken)
                  return;
              m_state.languageNeedsRestart = true;
              later();
          });
    changed();
}

} // namespace plenwick

/*
 * Builds the Permissions card and handles its three actions. The card shows a status row with a
 * symbol, a title and an Open Settings button, an explanation under the title, and a hint row with
 * a Quit and Reopen button. The status texts are left empty here, and the widgets are kept in
 * Parts so the refresh can fill them from the state. Probing and opening System Settings each
 * write `m_state` and then call `changed()`; relaunching goes straight to the model.
 */
#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::permissions()
{
    QVBoxLayout* column = nullptr;
    // `card` sets `column` through its reference, so `column` is null until this call returns.
    CardSurface* surface = card(QStringLiteral("permissions"), column, 12, 14);

    auto* status = new QVBoxLayout;
    status->setSpacing(3);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    m_parts->accessSymbol = new SymbolView(QString(), 16, Palette::accent, QSize(18, 18));
    statusRow->addWidget(m_parts->accessSymbol, 0, Qt::AlignVCenter);
    m_parts->accessTitle = wrapping(QString(), Type::body, Palette::primary);
    m_parts->accessTitle->setObjectName(QStringLiteral("permissions.status"));
    statusRow->addWidget(m_parts->accessTitle, 1, Qt::AlignVCenter);
    statusRow->addSpacing(8);
    m_parts->openSettings = new AccentButton(text("Open Settings"), AccentButtonStyle{false});
    m_parts->openSettings->setObjectName(QStringLiteral("permissions.openSettings"));
    connect(m_parts->openSettings, &QAbstractButton::clicked, this, &SettingsView::openFullDiskAccessSettings);
    statusRow->addWidget(m_parts->openSettings, 0, Qt::AlignVCenter);
    status->addLayout(statusRow);
    m_parts->accessExplanation = wrapping(QString(), Type::bodySmall, Palette::tertiary, {}, Type::Wrap::anywhere);
    m_parts->accessExplanation->setObjectName(QStringLiteral("permissions.explanation"));
    auto* explanation = new QHBoxLayout;
    // The 28-point left inset is the 18-wide symbol plus the row's 10-point spacing, so the
    // explanation starts under the title rather than under the symbol.
    explanation->setContentsMargins(28, 0, 0, 0);
    explanation->addWidget(m_parts->accessExplanation);
    status->addLayout(explanation);
    column->addWidget(boxOf(status));

    auto* hint = new QHBoxLayout;
    hint->setSpacing(12);
    hint->addWidget(wrapping(text("Granted it just now? macOS applies it when Plenwick reopens."), Type::bodySmall,
                             Palette::warn),
                    1, Qt::AlignTop);
    hint->addSpacing(8);
    auto* reopen = new AccentButton(text("Quit and Reopen"), AccentButtonStyle{true});
    reopen->setObjectName(QStringLiteral("permissions.quitAndReopen"));
    connect(reopen, &QAbstractButton::clicked, this, &SettingsView::relaunch);
    hint->addWidget(reopen, 0, Qt::AlignTop);
    m_parts->hintRow = boxOf(hint);
    m_parts->hintRow->setObjectName(QStringLiteral("permissions.hint"));
    column->addWidget(m_parts->hintRow);
    return section(new SectionLabel(PLENWICK_TEXT("Permissions")), surface);
}

void SettingsView::probeFullDiskAccess()
{
    // The model's probe result replaces the stored flag, and `changed()` then redraws the card
    // from it.
    m_state.fullDiskAccess = m_model.probeFullDiskAccess();
    changed();
}

void SettingsView::openFullDiskAccessSettings()
{
    // This is set and drawn before the URL opens. While access is still off, `accessState` then
    // reads as sent rather than off.
    m_state.sentToSettings = true;
    changed();
    m_model.openURL(QUrl(FullDiskAccess::settingsURL()));
}

void SettingsView::relaunch()
{
    // Nothing in the view's state is touched; the model handles the whole relaunch.
    m_model.relaunch();
}

} // namespace plenwick

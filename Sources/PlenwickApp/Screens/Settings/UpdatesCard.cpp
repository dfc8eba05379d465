/*
 * Builds the settings screen's "Updates" card and writes its one switch. When the updater is not
 * configured, the card says only that this build cannot update itself and offers no controls.
 * Otherwise it shows the automatic-checks switch, a row with the last-check label and the
 * check-now button, and a note on signed updates. The switch reads m_state.automaticUpdateChecks
 * and writes through setAutomaticUpdateChecks, which hands the choice to the updater at once
 * rather than to store().
 */
#include "Screens/Settings/SettingsCards.h"

#include "Updater.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::updates()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("updates"), column, 10, 14);
    // This early return means m_parts->lastCheck and m_parts->checkNow are not made for an
    // unconfigured updater.
    if (!m_updater.isConfigured()) {
        column->addWidget(wrapping(text("This build cannot update itself"), Type::body, Palette::primary));
        column->addWidget(
            wrapping(text("Install a released build to receive fixes."), Type::bodySmall, Palette::tertiary));
        return section(new SectionLabel(PLENWICK_TEXT("Updates")), surface);
    }

    auto* checks = new QHBoxLayout;
    checks->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(wrapping(text("Check for updates automatically"), Type::body, Palette::primary));
    texts->addWidget(
        wrapping(text("Once a day, asks %@ for a newer version.", {SettingsLogic::contactedHost(m_updater.feedHost())}),
                 Type::bodySmall, Palette::tertiary));
    checks->addLayout(texts, 1);
    checks->addSpacing(8);
    auto* toggle = new SwitchToggle(
        bind([this] { return m_state.automaticUpdateChecks; }, [this](bool on) { setAutomaticUpdateChecks(on); }));
    toggle->setObjectName(QStringLiteral("updates.automaticChecks"));
    toggle->setAccessibleName(text("Check for updates automatically"));
    checks->addWidget(toggle, 0, Qt::AlignTop);
    column->addWidget(boxOf(checks));

    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(10);
    // The label and the button are made with empty text here and kept in m_parts; nothing in this
    // card fills them in.
    m_parts->lastCheck = new StyledLabel(QString(), Type::bodySmall, Palette::tertiary);
    m_parts->lastCheck->setObjectName(QStringLiteral("updates.lastCheck"));
    checkRow->addWidget(m_parts->lastCheck, 1);
    checkRow->addSpacing(8);
    m_parts->checkNow = new AccentButton(QString(), AccentButtonStyle{false});
    m_parts->checkNow->setObjectName(QStringLiteral("updates.checkNow"));
    // The press goes straight to the updater; no preference is written for it.
    connect(m_parts->checkNow, &QAbstractButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    checkRow->addWidget(m_parts->checkNow);
    column->addWidget(boxOf(checkRow));
    column->addWidget(
        wrapping(text("Each update must match Plenwick's signing key or it is discarded, and none installs without "
                      "you watching."),
                 Type::bodySmall, Palette::secondary));
    return section(new SectionLabel(PLENWICK_TEXT("Updates")), surface);
}

// Unlike the preference writes, this does not pass through store(), so the choice is never named
// among the changes not saved; changed() draws the switch's new position at once.
void SettingsView::setAutomaticUpdateChecks(bool on)
{
    m_state.automaticUpdateChecks = on;
    m_updater.setAutomaticChecks(on);
    changed();
}

} // namespace plenwick

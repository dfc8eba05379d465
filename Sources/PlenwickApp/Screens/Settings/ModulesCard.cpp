#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::modules()
{
    auto* header = new QHBoxLayout;
    header->addWidget(new SectionLabel(PLENWICK_TEXT("What Plenwick scans")));
    header->addStretch(1);
    m_parts->moduleCount = SectionLabel::literal(QString());
    m_parts->moduleCount->setObjectName(QStringLiteral("modules.count"));
    header->addWidget(m_parts->moduleCount);

    QVBoxLayout* rows = nullptr;
    CardSurface* surface = card(QStringLiteral("modules"), rows, 0, 0);
    bool first = true;
    m_parts->modulesFoundHere = Scanner::foundWithoutPlace(Scanner::defaultModules(), m_model.services().home);
    for (ModuleID id : SettingsLogic::listedModules(m_parts->modulesFoundHere)) {
        auto* row = new RuledRow(first, QMargins(16, 9, 16, 9), 11);
        first = false;
        row->row()->addWidget(new Dot(Palette::category(id), 8));
        auto* name = new StyledLabel(displayName(id), Type::body, Palette::primary);
        // Beside its size and switch a long name wraps rather than lose its end.
        name->setWraps(true);
        // A switch whose change the file did not take says so under its name, which keeps the room
        // it has without the mark ("KI-Programmierwerkzeuge" in the smallest window).
        auto* mark = new StyledLabel(text("not saved"), Type::numberS, Palette::warn);
        mark->setObjectName(QStringLiteral("modules.notSaved.") + rawValue(id));
        mark->setVisible(false);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(name);
        names->addWidget(mark);
        row->row()->addLayout(names, 1);
        row->row()->addSpacing(8);
        auto* status = new StyledLabel(QString(), Type::numberS, Palette::tertiary);
        status->setObjectName(QStringLiteral("modules.status.") + rawValue(id));
        row->row()->addWidget(status);
        auto* toggle = new SwitchToggle(bind([this, id] { return !m_state.disabled.contains(id); },
                                             [this, id](bool on) { setModuleEnabled(id, on); }));
        toggle->setObjectName(QStringLiteral("modules.switch.") + rawValue(id));
        toggle->setAccessibleName(text("Scan %@", {displayName(id)}));
        row->row()->addWidget(toggle);
        rows->addWidget(row);
        m_parts->moduleRows.append({id, status, mark, toggle});
    }
    refreshModuleStatuses();
    return section(boxOf(header), surface, {notSavedBlock(QStringLiteral("modules"))});
}

void SettingsView::refreshModuleStatuses()
{
    const QList<SettingsChanges::Standing>& standing = m_model.settingsChanges().standing();
    for (const Parts::ModuleRow& row : m_parts->moduleRows) {
        // A switch whose change the file did not take says so under its name, and to a reader which
        // setting holds meanwhile.
        const auto change = std::find_if(standing.cbegin(), standing.cend(), [&row](const auto& change) {
            return change.asked.key == Preferences::disabledModulesKey && change.asked.entry == rawValue(row.id);
        });
        const bool notSaved = change != standing.cend();
        row.mark->setVisible(notSaved);
        row.toggle->setAccessibleDescription(notSaved ? SettingsChanges::markFor(*change) : QString());
        const auto status = SettingsLogic::moduleStatus(m_model.report(), row.id, m_state.disabled.contains(row.id));
        row.status->setText(status.value_or(QString()));
        row.status->setVisible(status.has_value());
    }
}

void SettingsView::setModuleEnabled(ModuleID id, bool enabled)
{
    const auto change = [id, enabled](QSet<ModuleID>& disabled) {
        if (enabled)
            disabled.remove(id);
        else
            disabled.insert(id);
    };
    change(m_state.disabled);
    // Made on the list as the file holds it under its lock, after the changes before it and
    // whatever another writer stored meanwhile. One the file did not take (its list cannot be
    // read as intended, or someone else kept its lock) keeps the switch where the user put it,
    // marked, and the module out of every scan and removal until it is saved or dropped.
    store(Change::modules,
          {SettingsLogic::namedSwitch(text("Scan %@", {displayName(id)}), enabled), Preferences::disabledModulesKey,
           rawValue(id), !enabled});
    changed();
}

} // namespace plenwick

/*
 * Builds the Project folders card and handles adding and removing the folders scanned as projects.
 * Roots are kept relative to home and shown as chips through `ChipFlow`, and each chip's remove
 * action feeds `removeProjectRoot`. Adding and removing both go through `storeProjectRoots`, which
 * first updates `m_state.projectRoots` and then hands the change to `store`. `rebuildProjectChips`
 * redraws the chips, marking those whose change the file has not taken.
 */
#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"
#include "Desktop/FolderChooser.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::projectFolders()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("projectFolders"), column, 12, 14);
    column->addWidget(wrapping(text("Changes apply on the next scan."), Type::bodySmall, Palette::tertiary));
    m_parts->noProjectFolders = wrapping(text("No project folders selected."), Type::bodySmall, Palette::secondary);
    column->addWidget(m_parts->noProjectFolders);
    // Each root gets a chip labelled by `shownRoot`. For example, "Code/app" is shown as
    // "~/Code/app", while a root starting with "/" is shown as is. The object name uses the raw
    // root.
    m_parts->projectChips = new ChipFlow(
        [this](const QString& root) {
            auto* chip = new PathChip(SettingsLogic::shownRoot(root), QString(), Palette::tertiary,
                                      text("Stop scanning %@", {root}), [this, root] { removeProjectRoot(root); });
            chip->setObjectName(QStringLiteral("projectFolders.chip.") + root);
            return chip;
        },
        &SettingsLogic::shownRoot, false);
    m_parts->projectChips->setObjectName(QStringLiteral("projectFolders.chips"));
    column->addWidget(m_parts->projectChips);
    m_parts->rootError = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->rootError->setObjectName(QStringLiteral("projectFolders.error"));
    column->addWidget(m_parts->rootError);
    auto* add = new AccentButton(text("Add project folder…"), AccentButtonStyle{false});
    add->setObjectName(QStringLiteral("projectFolders.add"));
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addProjectFolder);
    column->addWidget(add, 0, Qt::AlignLeft);
    // The not-saved block is keyed by the card's objectName, "projectFolders", the same name
    // `Parts::notSaved` is looked up by.
    return section(new SectionLabel(PLENWICK_TEXT("Project folders")), surface,
                   {notSavedBlock(QStringLiteral("projectFolders"))});
}

void SettingsView::rebuildProjectChips()
{
    // `showChips` marks only the standing changes whose key is `projectRootsKey`.
    showChips(*m_parts->projectChips, m_state.projectRoots, m_model.settingsChanges().standing(),
              Preferences::projectRootsKey);
}

void SettingsView::addProjectFolder()
{
    std::optional<QString> chosen;
    try {
        // A chooser failure puts its sentence under the card. A cancel returns an empty result and
        // leaves any earlier error showing.
        chosen = m_model.folderChooser()->chooseFolder(this, {});
    } catch (const FolderChoiceError& error) {
        m_state.rootError = error.sentence();
        changed();
        return;
    }
    if (!chosen)
        return;
    // `acceptedRoot` turns the folder into a path relative to home. With home /Users/a, choosing
    // /Users/a/Code/app gives "Code/app". Home itself, folders outside it, a link below home and
    // another volume all give nothing.
    const auto root = SettingsLogic::acceptedRoot(*chosen, home());
    if (!root) {
        m_state.rootError = text("Choose a folder inside your home folder, on the same volume.");
        changed();
        return;
    }
    // The error clears only once a root is accepted.
    m_state.rootError.reset();
    // `addingRoot` appends, sorts and removes duplicates, so adding an existing root leaves the
    // list unchanged. The request is marked as an add of that root.
    storeProjectRoots([root = *root](const QStringList& roots) { return SettingsLogic::addingRoot(roots, root); },
                      {text("Scan %@", {SettingsLogic::shownRoot(*root)}), Preferences::projectRootsKey, *root, true});
}

void SettingsView::removeProjectRoot(const QString& root)
{
    // `removingRoot` drops every copy of the root, and the request is marked as a removal.
    storeProjectRoots([root](const QStringList& roots) { return SettingsLogic::removingRoot(roots, root); },
                      {text("Stop scanning %@", {SettingsLogic::shownRoot(root)}), Preferences::projectRootsKey, root,
                       false});
}

void SettingsView::storeProjectRoots(const std::function<QStringList(const QStringList&)>& change,
                                     const SettingsChanges::Asked& asked)
{
    // The local list changes first, so the chips show the change before the file has taken it.
    m_state.projectRoots = change(m_state.projectRoots);
    // Made on the list as the file holds it under its lock, after the changes before it and
    // whatever another writer stored meanwhile. The chips keep their order while the file takes
    // the changes; one it did not take stays where the user left it, marked.
    store(Change::projectRoots, asked);
    changed();
}

} // namespace plenwick

#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"
#include "Desktop/FolderChooser.h"
#include "Support/HomePath.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::protectedSection()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("protectedSection"), column, 12, 14);
    column->addWidget(
        wrapping(text("Never removed. Commands that could touch them are refused too. Scan again after a change."),
                 Type::bodySmall, Palette::tertiary));

    auto* builtIn = new QVBoxLayout;
    builtIn->setSpacing(7);
    auto* caption =
        new EyebrowRow({text("built in"), QStringLiteral("\u00B7"), text("protected.anywhere")}, 4, Palette::tertiary);
    caption->setObjectName(QStringLiteral("protected.caption"));
    builtIn->addWidget(caption);
    auto* names = new QWidget;
    auto* namesFlow = new FlowLayout(6, 6, Qt::AlignLeft, names);
    namesFlow->setContentsMargins(0, 0, 0, 0);
    for (const QString& name : SettingsLogic::builtInNames()) {
        auto* chip = new PathChip(name, QStringLiteral("lock"), Palette::info, QString(), {});
        chip->setObjectName(QStringLiteral("protected.builtIn.") + name);
        namesFlow->addWidget(chip);
    }
    builtIn->addWidget(names);
    column->addWidget(boxOf(builtIn));

    m_parts->protectedChips = new ChipFlow(
        [this](const QString& path) {
            const QString display = HomePath::display(path, home());
            auto* chip =
                new PathChip(display, QStringLiteral("lock"), Palette::tertiary, text("Stop protecting %@", {display}),
                             [this, path] { removeProtectedPath(path); });
            chip->setObjectName(QStringLiteral("protected.chip.") + path);
            return chip;
        },
        [this](const QString& path) { return HomePath::display(path, home()); }, true);
    m_parts->protectedChips->setObjectName(QStringLiteral("protected.chips"));
    column->addWidget(m_parts->protectedChips);
    m_parts->protectedError = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->protectedError->setObjectName(QStringLiteral("protected.error"));
    column->addWidget(m_parts->protectedError);
    column->addWidget(settingsHealth());
    auto* add = new AccentButton(text("Add a protected path"), AccentButtonStyle{false});
    add->setObjectName(QStringLiteral("protected.add"));
    add->setSymbol(QStringLiteral("plus"));
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addProtectedPath);
    column->addWidget(add, 0, Qt::AlignLeft);
    return section(new SectionLabel(PLENWICK_TEXT("Protected paths")), surface,
                   {notSavedBlock(QStringLiteral("protectedSection"))});
}

// Why nothing can be removed while the settings cannot be trusted, the way back after a damaged
// file was kept aside, and the list's entries that are not paths.
QWidget* SettingsView::settingsHealth()
{
    auto* box = new QVBoxLayout;
    box->setSpacing(8);
    m_parts->settingsProblem = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->settingsProblem->setObjectName(QStringLiteral("protected.problem"));
    box->addWidget(m_parts->settingsProblem);
    m_parts->resume = new AccentButton(text("Resume clean-ups"), AccentButtonStyle{false});
    m_parts->resume->setObjectName(QStringLiteral("protected.resume"));
    connect(m_parts->resume, &QAbstractButton::clicked, this, [this] {
        m_model.resumeCleanups(this, [this](bool) {
            // The lists now read as they were written back; one not saved says so under the card.
            later(true);
        });
    });
    box->addWidget(m_parts->resume, 0, Qt::AlignLeft);
    m_parts->ignoredEntries = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->ignoredEntries->setObjectName(QStringLiteral("protected.ignored"));
    box->addWidget(m_parts->ignoredEntries);
    // Told as a change is drawn, it is drawn with it.
    connect(&m_model, &AppModel::preferencesSoundnessChanged, this, [this] {
        if (!m_parts->flushing)
            refresh();
    });
    return boxOf(box);
}

void SettingsView::refreshSettingsHealth()
{
    const Preferences::Soundness& soundness = m_model.preferencesSoundness();
    m_parts->settingsProblem->setText(soundness.problem.value_or(QString()));
    m_parts->settingsProblem->setVisible(soundness.problem.has_value());
    m_parts->resume->setVisible(soundness.canResume());
    const bool ignores = !soundness.ignoredEntries.isEmpty();
    m_parts->ignoredEntries->setText(
        ignores ? text("Some settings in %@ cannot be read as intended and count as unset: %@",
                       {preferencesFile(), soundness.ignoredEntries.join(QStringLiteral(", "))})
                : QString());
    m_parts->ignoredEntries->setVisible(ignores);
    m_parts->settingsProblem->parentWidget()->setVisible(soundness.problem || ignores);
}

void SettingsView::rebuildProtectedChips()
{
    // A chip whose change the file did not take is marked: protected all the same, or still
    // protected.
    showChips(*m_parts->protectedChips, m_state.protectedPaths, m_model.settingsChanges().standing(),
              Preferences::protectedPathsKey);
}

void SettingsView::addProtectedPath()
{
    FolderChooser::Request request;
    request.title = text("Choose a folder Plenwick should never touch.");
    request.acceptLabel = text("Protect");
    std::optional<QString> chosen;
    try {
        chosen = m_model.folderChooser()->chooseFolder(this, request);
    } catch (const FolderChoiceError& error) {
        // Stored as the dialog gave it, the entry would protect no folder at all.
        m_state.protectedError = error.sentence();
        changed();
        return;
    }
    if (!chosen)
        return;
    const QString path = Preferences::standardizedPath(*chosen, home());
    m_state.protectedPaths = SettingsLogic::addingPath(m_state.protectedPaths, path);
    m_state.protectedError.reset();
    // One the file did not take keeps its chip, marked, and protects all the same: nothing is
    // removed until it is saved or dropped.
    store(Change::protectedPaths,
          {text("Protect %@", {HomePath::display(path, home())}), Preferences::protectedPathsKey, path, true});
    changed();
}

void SettingsView::removeProtectedPath(const QString& path)
{
    m_state.protectedPaths.removeAll(path);
    // One the file did not take brings the chip back, marked: the file still protects it.
    store(Change::protectedPaths,
          {text("Stop protecting %@", {HomePath::display(path, home())}), Preferences::protectedPathsKey, path, false});
    changed();
}

} // namespace plenwick

#include "Screens/Settings/SettingsView.h"

#include "AppModel.h"
#include "Awaiting.h"
#include "DesignSystem/PopUpPicker.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/CardSurface.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/SwitchToggle.h"
#include "DesignSystem/SymbolButton.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/WhyDisclosure.h"
#include "Desktop/DateText.h"
#include "InterfaceText.h"
#include "Platform/DefaultsStore.h"
#include "Desktop/FolderChooser.h"
#include "Desktop/LoginItem.h"
#include "Route.h"
#include "Screens/ScreenParts.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Settings/SettingsLogic.h"
#include "Screens/Settings/SettingsParts.h"
#include "Support/HomePath.h"
#include "Support/TextMarker.h"
#include "System/FullDiskAccess.h"
#include "Notifier.h"
#include "Updater.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace plenwick {

namespace {

using ScreenParts::wrapping;

// A card of radius 13 around a column with `spacing` and `inset` on every side.
CardSurface* card(const QString& name, QVBoxLayout*& column, int spacing, int inset)
{
    auto* surface = new CardSurface(13);
    surface->setObjectName(name);
    column = ScreenParts::column(surface, spacing, inset);
    return surface;
}

QWidget* boxOf(QLayout* layout)
{
    auto* box = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    return box;
}

// Puts `chips` in place of the chips `holder`'s flow held, hiding the holder when there are none.
void replaceChips(QWidget* holder, const QList<PathChip*>& chips)
{
    QLayout* flow = holder->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            chip->hide();
            chip->setParent(nullptr);
            chip->deleteLater();
        }
        delete item;
    }
    for (PathChip* chip : chips) {
        flow->addWidget(chip);
        chip->show(); // at once, not a turn of the event loop later
    }
    holder->setVisible(!chips.isEmpty());
}

QStringList sortedUnique(QStringList list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

// The widgets the refresh keeps in step with the state.
struct SettingsView::Parts {
    struct ModuleRow {
        ModuleID id;
        StyledLabel* status;
    };
    QList<ModuleRow> moduleRows;
    SectionLabel* moduleCount = nullptr;

    QWidget* projectChips = nullptr;
    std::optional<QStringList> projectChipsShown;
    StyledLabel* noProjectFolders = nullptr;
    StyledLabel* rootError = nullptr;

    QWidget* protectedChips = nullptr;
    std::optional<QStringList> protectedChipsShown;
    StyledLabel* protectedError = nullptr;
    StyledLabel* moduleError = nullptr;
    StyledLabel* settingsProblem = nullptr;
    AccentButton* resume = nullptr;
    StyledLabel* ignoredEntries = nullptr;

    SymbolView* accessSymbol = nullptr;
    StyledLabel* accessTitle = nullptr;
    StyledLabel* accessExplanation = nullptr;
    AccentButton* openSettings = nullptr;
    QWidget* hintRow = nullptr;

    StyledLabel* scheduleDetail = nullptr;
    QWidget* cadenceRow = nullptr;
    QWidget* autoCleanRow = nullptr;
    PickerSlot* cadence = nullptr;
    StyledLabel* loginError = nullptr;
    StyledLabel* lastRun = nullptr;
    StyledLabel* runFailed = nullptr;
    StyledLabel* heldBack = nullptr;

    StyledLabel* lastCheck = nullptr;
    AccentButton* checkNow = nullptr;

    PickerSlot* language = nullptr;
    QWidget* restartNote = nullptr;

    WhyDisclosure* privacyMore = nullptr;
    QList<SwitchToggle*> switches;
};

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_updater(model.updater()), m_parts(std::make_unique<Parts>())
{
    setObjectName(routeName(Route::settings));

    // The state, once per showing of the screen, from one reading of the settings.
    const Preferences::Snapshot preferences = m_model.preferences().read();
    m_state.projectRoots = preferences.projectRoots();
    m_state.lowDiskAlerts = preferences.lowDiskAlertsEnabled();
    m_state.disabled = preferences.disabledModules();
    m_state.protectedPaths = SettingsLogic::sortedPaths(preferences.protectedPaths().values());
    m_state.fullDiskAccess = m_model.probeFullDiskAccess();
    m_state.scheduledScans = preferences.scheduledScansEnabled();
    m_state.autoClean = preferences.autoCleanEnabled();
    m_state.cadence = preferences.cadence();
    m_state.launchesAtLogin = m_model.loginItem()->status() == LoginItem::Status::enabled;
    m_state.automaticUpdateChecks = m_updater.hasController() && m_updater.automaticChecks();
    m_state.language = preferences.preferredLanguage();
    m_model.checkPreferences(preferences.soundness());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenScaffold(m_model, false, true, buildContent()));

    connect(&m_changed, &ChangeNotifier::changed, this, &SettingsView::refresh);
    connect(&m_model, &AppModel::reportChanged, this, &SettingsView::refreshModuleStatuses);
    // The access card counts what the last scan could not read.
    connect(&m_model, &AppModel::reportChanged, this, &SettingsView::refresh);
    connect(&m_updater, &Updater::lastCheckChanged, this, &SettingsView::refresh);
    connect(&m_updater, &Updater::isCheckingNowChanged, this, &SettingsView::refresh);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            probeFullDiskAccess();
    });
    refresh();
}

SettingsView::~SettingsView() = default;

QString SettingsView::home() const
{
    return m_model.services().home;
}

QString SettingsView::preferencesFile() const
{
    const QString location = m_model.preferences().defaults->location();
    return location.isEmpty() ? FileDefaultsStore::standardPath() : location;
}

Binding<bool> SettingsView::bind(std::function<bool()> get, std::function<void(bool)> set)
{
    return Binding<bool>([get = std::move(get)] { return get(); }, [set = std::move(set)](const bool& value) { set(value); },
                         [this](QObject* context, std::function<void()> callback) {
                             return QObject::connect(&m_changed, &ChangeNotifier::changed, context,
                                                     [callback = std::move(callback)] { callback(); });
                         });
}

void SettingsView::changed()
{
    // Any write may have found the settings file damaged and kept it aside: look again.
    m_model.checkPreferences();
    Q_EMIT m_changed.changed();
}

// --- Frame ------------------------------------------------------------------------------------

QWidget* SettingsView::buildContent()
{
    auto* content = new QWidget;
    auto* column = ScreenParts::column(content, 22);
    auto* title = new StyledLabel(text("Settings"), Type::title1, Palette::primary);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    auto makeColumn = [](const QList<QWidget*>& sections) {
        auto* box = new QWidget;
        // Both columns take half the row whatever their content asks for.
        box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* layout = ScreenParts::column(box, 20);
        for (QWidget* section : sections)
            layout->addWidget(section);
        layout->addStretch(1);
        return box;
    };
    row->addWidget(makeColumn({modules(), projectFolders(), protectedSection()}), 1);
    row->addWidget(makeColumn({permissions(), automation(), updates(), languageSection(), privacy()}), 1);
    column->addLayout(row);
    return content;
}

QWidget* SettingsView::section(QWidget* heading, QWidget* card, const QList<QWidget*>& notes)
{
    return ScreenParts::column(9, QList<QWidget*>{heading, card} + notes);
}

// --- Scan modules -----------------------------------------------------------------------------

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
    for (ModuleID id : SettingsLogic::listedModules()) {
        auto* row = new RuledRow(first, QMargins(16, 9, 16, 9), 11);
        first = false;
        row->row()->addWidget(new Dot(Palette::category(id), 8));
        row->row()->addWidget(new StyledLabel(displayName(id), Type::body, Palette::primary), 1);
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
        m_parts->moduleRows.append({id, status});
    }
    refreshModuleStatuses();
    m_parts->moduleError = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->moduleError->setObjectName(QStringLiteral("modules.error"));
    m_parts->moduleError->setVisible(false);
    return section(boxOf(header), surface, {m_parts->moduleError});
}

void SettingsView::refreshModuleStatuses()
{
    for (const Parts::ModuleRow& row : m_parts->moduleRows) {
        const auto status = SettingsLogic::moduleStatus(m_model.report(), row.id);
        row.status->setText(status.value_or(QString()));
        row.status->setVisible(status.has_value());
    }
}

void SettingsView::setModuleEnabled(ModuleID id, bool enabled)
{
    QSet<ModuleID> disabled = m_state.disabled;
    if (enabled)
        disabled.remove(id);
    else
        disabled.insert(id);
    // A change the file did not take (its list cannot be read as intended, or the file refused
    // the write) leaves the switch as the file has it, and says so.
    const Preferences& preferences = m_model.preferences();
    if (preferences.setDisabledModules(disabled)) {
        m_state.disabled = disabled;
        m_state.moduleError.reset();
    } else {
        m_state.disabled = preferences.disabledModules();
        m_state.moduleError = text("Could not save this change to %@.", {preferencesFile()});
    }
    changed();
}

// --- Project folders --------------------------------------------------------------------------

QWidget* SettingsView::projectFolders()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("projectFolders"), column, 12, 14);
    column->addWidget(wrapping(text("Changes apply on the next scan."), Type::bodySmall, Palette::tertiary));
    m_parts->noProjectFolders = wrapping(text("No project folders selected."), Type::bodySmall, Palette::secondary);
    column->addWidget(m_parts->noProjectFolders);
    m_parts->projectChips = new QWidget;
    m_parts->projectChips->setLayout(new FlowLayout(6, 6, Qt::AlignLeft));
    m_parts->projectChips->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_parts->projectChips);
    m_parts->rootError = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->rootError->setObjectName(QStringLiteral("projectFolders.error"));
    column->addWidget(m_parts->rootError);
    auto* add = new AccentButton(text("Add project folder…"), AccentButtonStyle{false});
    add->setObjectName(QStringLiteral("projectFolders.add"));
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addProjectFolder);
    column->addWidget(add, 0, Qt::AlignLeft);
    return section(new SectionLabel(PLENWICK_TEXT("Project folders")), surface);
}

void SettingsView::rebuildProjectChips()
{
    if (m_parts->projectChipsShown == m_state.projectRoots)
        return;
    m_parts->projectChipsShown = m_state.projectRoots;
    QList<PathChip*> chips;
    for (const QString& root : m_state.projectRoots) {
        auto* chip = new PathChip(SettingsLogic::shownRoot(root), QString(), Palette::tertiary,
                                  text("Stop scanning %@", {root}), [this, root] { removeProjectRoot(root); });
        chip->setObjectName(QStringLiteral("projectFolders.chip.") + root);
        chips.append(chip);
    }
    replaceChips(m_parts->projectChips, chips);
}

void SettingsView::addProjectFolder()
{
    const auto chosen = m_model.folderChooser()->chooseFolder(this, {});
    if (!chosen)
        return;
    const auto root = SettingsLogic::acceptedRoot(*chosen, home());
    if (!root) {
        m_state.rootError = text("Choose a folder inside your home folder, on the same volume.");
        changed();
        return;
    }
    m_state.rootError.reset();
    m_state.projectRoots = SettingsLogic::addingRoot(m_state.projectRoots, *root);
    storeProjectRoots();
}

void SettingsView::removeProjectRoot(const QString& root)
{
    m_state.projectRoots = SettingsLogic::removingRoot(m_state.projectRoots, root);
    storeProjectRoots();
}

void SettingsView::storeProjectRoots()
{
    const Preferences& preferences = m_model.preferences();
    preferences.setProjectRoots(m_state.projectRoots);
    // The store reports nothing: a write it did not take shows as what it holds, and says so.
    const QStringList stored = preferences.projectRoots();
    if (sortedUnique(stored) != sortedUnique(m_state.projectRoots)) {
        m_state.projectRoots = stored;
        m_state.rootError = text("Could not save this change to %@.", {preferencesFile()});
    }
    changed();
}

// --- Protected paths --------------------------------------------------------------------------

QWidget* SettingsView::protectedSection()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("protectedSection"), column, 12, 14);
    column->addWidget(
        wrapping(text("Never removed. Commands that could touch them are refused too. Scan again after a change."),
                 Type::bodySmall, Palette::tertiary));

    auto* builtIn = new QVBoxLayout;
    builtIn->setSpacing(7);
    auto* caption = new EyebrowRow({text("built in"), QStringLiteral("\u00B7"), text("protected.anywhere")}, 4,
                                   Palette::tertiary);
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

    m_parts->protectedChips = new QWidget;
    m_parts->protectedChips->setLayout(new FlowLayout(6, 6, Qt::AlignLeft));
    m_parts->protectedChips->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_parts->protectedChips);
    m_parts->protectedError = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->protectedError->setObjectName(QStringLiteral("protected.error"));
    column->addWidget(m_parts->protectedError);
    column->addWidget(settingsHealth());
    auto* add = new AccentButton(text("Add a protected path"), AccentButtonStyle{false});
    add->setObjectName(QStringLiteral("protected.add"));
    add->setSymbol(QStringLiteral("plus"));
    connect(add, &QAbstractButton::clicked, this, &SettingsView::addProtectedPath);
    column->addWidget(add, 0, Qt::AlignLeft);
    return section(new SectionLabel(PLENWICK_TEXT("Protected paths")), surface);
}

// Why nothing can be removed while the settings cannot be trusted, the way back after a damaged
// file was kept aside, and the list's entries that are not paths.
QWidget* SettingsView::settingsHealth()
{
    auto* box = new QVBoxLayout;
    box->setSpacing(8);
    m_parts->settingsProblem = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->settingsProblem->setObjectName(QStringLiteral("protected.problem"));
    box->addWidget(m_parts->settingsProblem);
    m_parts->resume = new AccentButton(text("Resume clean-ups"), AccentButtonStyle{false});
    m_parts->resume->setObjectName(QStringLiteral("protected.resume"));
    connect(m_parts->resume, &QAbstractButton::clicked, this, [this] {
        m_model.resumeCleanups();
        // The lists now read as they were written back.
        const Preferences::Snapshot preferences = m_model.preferences().read();
        m_state.disabled = preferences.disabledModules();
        m_state.protectedPaths = SettingsLogic::sortedPaths(preferences.protectedPaths().values());
        m_state.moduleError.reset();
        m_state.protectedError.reset();
        changed();
    });
    box->addWidget(m_parts->resume, 0, Qt::AlignLeft);
    m_parts->ignoredEntries = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->ignoredEntries->setObjectName(QStringLiteral("protected.ignored"));
    box->addWidget(m_parts->ignoredEntries);
    connect(&m_model, &AppModel::preferencesSoundnessChanged, this, &SettingsView::refresh);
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
    if (m_parts->protectedChipsShown == m_state.protectedPaths)
        return;
    m_parts->protectedChipsShown = m_state.protectedPaths;
    QList<PathChip*> chips;
    for (const QString& path : m_state.protectedPaths) {
        const QString shown = HomePath::display(path, home());
        auto* chip = new PathChip(shown, QStringLiteral("lock"), Palette::tertiary, text("Stop protecting %@", {shown}),
                                  [this, path] { removeProtectedPath(path); });
        chip->setObjectName(QStringLiteral("protected.chip.") + path);
        chips.append(chip);
    }
    replaceChips(m_parts->protectedChips, chips);
}

void SettingsView::addProtectedPath()
{
    FolderChooser::Request request;
    request.title = text("Choose a folder Plenwick should never touch.");
    request.acceptLabel = text("Protect");
    const auto chosen = m_model.folderChooser()->chooseFolder(this, request);
    if (!chosen)
        return;
    const Preferences& preferences = m_model.preferences();
    QSet<QString> expected = preferences.protectedPaths();
    expected.insert(Preferences::standardizedPath(*chosen, home()));
    preferences.addProtectedPath(*chosen);
    readProtectedPathsBack(expected);
}

void SettingsView::removeProtectedPath(const QString& path)
{
    const Preferences& preferences = m_model.preferences();
    QSet<QString> expected = preferences.protectedPaths();
    expected.remove(path);
    preferences.removeProtectedPath(path);
    readProtectedPathsBack(expected);
}

void SettingsView::readProtectedPathsBack(const QSet<QString>& expected)
{
    const QSet<QString> stored = m_model.preferences().protectedPaths();
    m_state.protectedPaths = SettingsLogic::sortedPaths(stored.values());
    if (stored != expected)
        m_state.protectedError = text("Could not save this change to %@.", {preferencesFile()});
    else
        m_state.protectedError.reset();
    changed();
}

// --- Permissions ------------------------------------------------------------------------------

QWidget* SettingsView::permissions()
{
    QVBoxLayout* column = nullptr;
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
    m_parts->accessExplanation = wrapping(QString(), Type::bodySmall, Palette::tertiary);
    m_parts->accessExplanation->setObjectName(QStringLiteral("permissions.explanation"));
    auto* explanation = new QHBoxLayout;
    explanation->setContentsMargins(28, 0, 0, 0);
    explanation->addWidget(m_parts->accessExplanation);
    status->addLayout(explanation);
    column->addWidget(boxOf(status));

    auto* hint = new QHBoxLayout;
    hint->setSpacing(12);
    hint->addWidget(
        wrapping(text("Granted it just now? macOS applies it when Plenwick reopens."), Type::bodySmall, Palette::warn),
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
    m_state.fullDiskAccess = m_model.probeFullDiskAccess();
    changed();
}

void SettingsView::openFullDiskAccessSettings()
{
    m_state.sentToSettings = true;
    changed();
    m_model.openURL(QUrl(FullDiskAccess::settingsURL()));
}

void SettingsView::relaunch()
{
    m_model.relaunch();
}

// --- Automation -------------------------------------------------------------------------------

QWidget* SettingsView::automation()
{
    QVBoxLayout* rows = nullptr;
    CardSurface* surface = card(QStringLiteral("automation"), rows, 0, 0);
    auto addSwitch = [&](const char* name, const QString& title, const std::optional<QString>& detail, bool first,
                         bool State::*field, void (SettingsView::*set)(bool)) {
        auto* toggle = new SwitchToggle(bind([this, field] { return m_state.*field; },
                                             [this, set](bool on) { (this->*set)(on); }));
        toggle->setObjectName(QString::fromUtf8(name));
        RuledRow* row = settingRow(title, detail, first, toggle);
        rows->addWidget(row);
        return row;
    };

    RuledRow* schedule = addSwitch("automation.scheduledScans", text("Scan on a schedule"), QString(), true,
                                   &State::scheduledScans, &SettingsView::setScheduledScans);
    m_parts->scheduleDetail = schedule->findChild<StyledLabel*>(QStringLiteral("detail"));

    auto* picker = new PopUpPicker(130);
    picker->setObjectName(QStringLiteral("automation.cadence"));
    for (SchedulerCadence cadence : allCases<SchedulerCadence>())
        picker->addItem(displayName(cadence), rawValue(cadence));
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        if (const auto cadence = fromRaw<SchedulerCadence>(picker->itemData(index).toString()))
            setCadence(*cadence);
    });
    m_parts->cadence = new PickerSlot(picker, new PopUpStandIn(QString(), 130));
    m_parts->cadenceRow = settingRow(text("How often"), std::nullopt, false, m_parts->cadence);
    rows->addWidget(m_parts->cadenceRow);

    m_parts->autoCleanRow = addSwitch("automation.autoClean", text("Clean safe items automatically"),
                                      text("Toolchain caches only — never a project"), false, &State::autoClean,
                                      &SettingsView::setAutoClean);
    addSwitch("automation.lowDiskAlerts", text("Low disk alerts"), text("Below 20 GB, checked after scans; at most daily"), false,
              &State::lowDiskAlerts, &SettingsView::setLowDiskAlerts);

    auto* clear = new AccentButton(text("Clear trend"), AccentButtonStyle{false});
    clear->setObjectName(QStringLiteral("automation.clearTrend"));
    connect(clear, &QAbstractButton::clicked, this, &SettingsView::clearTrend);
    rows->addWidget(settingRow(text("Storage trends"), text("Daily capacity totals, kept locally for 90 days"), false, clear));

    addSwitch("automation.openAtLogin", text("Open at login"), text("The schedule only runs while Plenwick does"), false,
              &State::launchesAtLogin, &SettingsView::setLaunchesAtLogin);

    m_parts->loginError = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->loginError->setObjectName(QStringLiteral("automation.loginError"));
    m_parts->lastRun = wrapping(QString(), Type::bodySmall, Palette::tertiary);
    m_parts->lastRun->setObjectName(QStringLiteral("automation.lastRun"));
    m_parts->runFailed =
        wrapping(text("The last scheduled run stopped with an error. The next one tries again."), Type::bodySmall,
                 Palette::warn);
    m_parts->runFailed->setObjectName(QStringLiteral("automation.runFailed"));
    connect(&m_model, &AppModel::scheduledRunFailedChanged, this, &SettingsView::refresh);
    m_parts->heldBack = wrapping(QString(), Type::bodySmall, Palette::warn);
    m_parts->heldBack->setObjectName(QStringLiteral("automation.heldBack"));
    connect(&m_model, &AppModel::automaticCleanHeldBackChanged, this, &SettingsView::refresh);
    return section(new SectionLabel(PLENWICK_TEXT("Automation")), surface,
                   {m_parts->loginError, m_parts->lastRun, m_parts->runFailed, m_parts->heldBack});
}

void SettingsView::setScheduledScans(bool on)
{
    const Preferences& preferences = m_model.preferences();
    m_state.scheduledScans = on;
    preferences.setScheduledScansEnabled(on);
    if (!on) {
        m_state.autoClean = false;
        preferences.setAutoCleanEnabled(false);
    }
    changed();
    // The restart waits for the permission question; the scheduler reads the stored setting when
    // it starts, so a late answer applies the latest choice.
    AppModel* model = &m_model;
    QTimer::singleShot(0, model, [model, on] {
        const auto notifier = model->services().notifier;
        if (on && notifier)
            afterward(notifier->requestPermissionIfNeeded(), model, [model] { model->refreshSchedule(); });
        else
            model->refreshSchedule();
    });
}

void SettingsView::setCadence(SchedulerCadence cadence)
{
    m_state.cadence = cadence;
    m_model.preferences().setCadence(cadence);
    changed();
    m_model.refreshSchedule();
}

void SettingsView::setAutoClean(bool on)
{
    m_state.autoClean = on;
    m_model.preferences().setAutoCleanEnabled(on);
    changed();
}

void SettingsView::setLowDiskAlerts(bool on)
{
    m_state.lowDiskAlerts = on;
    m_model.preferences().setLowDiskAlertsEnabled(on);
    changed();
    AppModel* model = &m_model;
    if (on)
        QTimer::singleShot(0, model, [model] {
            if (const auto notifier = model->services().notifier)
                notifier->requestPermissionIfNeeded();
        });
}

void SettingsView::clearTrend()
{
    m_model.clearStorageTrend();
}

void SettingsView::setLaunchesAtLogin(bool on)
{
    m_state.launchesAtLogin = on;
    const std::shared_ptr<LoginItem> loginItem = m_model.loginItem();
    try {
        if (on)
            loginItem->registerItem();
        else
            loginItem->unregisterItem();
        m_state.loginError.reset();
    } catch (const LoginItemError& error) {
        m_state.loginError = error.description();
    }
    // The switch ends on what the system holds, not on what was asked.
    m_state.launchesAtLogin = loginItem->status() == LoginItem::Status::enabled;
    changed();
}

// --- Updates ----------------------------------------------------------------------------------

QWidget* SettingsView::updates()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("updates"), column, 10, 14);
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
    auto* toggle = new SwitchToggle(bind([this] { return m_state.automaticUpdateChecks; },
                                         [this](bool on) { setAutomaticUpdateChecks(on); }));
    toggle->setObjectName(QStringLiteral("updates.automaticChecks"));
    toggle->setAccessibleName(text("Check for updates automatically"));
    checks->addWidget(toggle, 0, Qt::AlignTop);
    column->addWidget(boxOf(checks));

    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(10);
    m_parts->lastCheck = new StyledLabel(QString(), Type::bodySmall, Palette::tertiary);
    m_parts->lastCheck->setObjectName(QStringLiteral("updates.lastCheck"));
    checkRow->addWidget(m_parts->lastCheck, 1);
    checkRow->addSpacing(8);
    m_parts->checkNow = new AccentButton(QString(), AccentButtonStyle{false});
    m_parts->checkNow->setObjectName(QStringLiteral("updates.checkNow"));
    connect(m_parts->checkNow, &QAbstractButton::clicked, this, [this] { m_updater.checkForUpdates(); });
    checkRow->addWidget(m_parts->checkNow);
    column->addWidget(boxOf(checkRow));
    column->addWidget(
        wrapping(text("Each update must match Plenwick's signing key or it is discarded, and none installs without "
                      "you watching."),
                 Type::bodySmall, Palette::secondary));
    return section(new SectionLabel(PLENWICK_TEXT("Updates")), surface);
}

void SettingsView::setAutomaticUpdateChecks(bool on)
{
    m_state.automaticUpdateChecks = on;
    m_updater.setAutomaticChecks(on);
    changed();
}

// --- Language ---------------------------------------------------------------------------------

QWidget* SettingsView::languageSection()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("languageSection"), column, 3, 14);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* label = new StyledLabel(text("Interface language"), Type::body, Palette::primary);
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
    return section(new SectionLabel(PLENWICK_TEXT("Language")), surface);
}

void SettingsView::chooseLanguage(const std::optional<QString>& language)
{
    if (language == m_state.language)
        return;
    m_state.language = language;
    m_model.preferences().setPreferredLanguage(language);
    m_state.languageNeedsRestart = true;
    changed();
}

// --- Privacy ----------------------------------------------------------------------------------

QWidget* SettingsView::privacy()
{
    QVBoxLayout* column = nullptr;
    CardSurface* surface = card(QStringLiteral("privacy"), column, 10, 14);
    column->addWidget(
        wrapping(text("No account, no telemetry, no crash uploads. Your files, scan results and history stay on "
                      "this Mac."),
                 Type::bodySmall, Palette::primary));
    if (m_updater.isConfigured()) {
        auto* contacts = new QVBoxLayout;
        contacts->setSpacing(6);
        auto* host =
            wrapping(text("Plenwick contacts %@ only for:", {SettingsLogic::contactedHost(m_updater.feedHost())}),
                     Type::bodySmall, Palette::secondary);
        host->setObjectName(QStringLiteral("privacy.contacts"));
        contacts->addWidget(host);
        auto* update = new QHBoxLayout;
        update->setSpacing(8);
        update->addWidget(new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), 10, Palette::tertiary, QSize(14, 14)),
                          0, Qt::AlignTop);
        update->addWidget(wrapping(text("Update checks, which stay off until you turn them on."), Type::bodySmall,
                                   Palette::secondary),
                          1);
        contacts->addLayout(update);
        column->addWidget(boxOf(contacts));
    }
    m_parts->privacyMore = new WhyDisclosure(PLENWICK_TEXT("More"),
                                             bind([this] { return m_state.showsPrivacyDetail; },
                                                  [this](bool open) {
                                                      m_state.showsPrivacyDetail = open;
                                                      changed();
                                                  }));
    m_parts->privacyMore->setObjectName(QStringLiteral("privacy.more"));
    auto* detail = new QVBoxLayout;
    detail->setSpacing(6);
    for (const QString& sentence :
         {text("None of these requests carries anything about your files."),
          text("Git evidence uses local refs and never contacts remotes. Duplicate hashes stay on this Mac too."),
          text("History keeps paths and results until you remove its local file. Storage trends keep daily totals for 90 days."),
          text("Developer tools and later regeneration can contact their own registries. Close active workloads before cleanup.")})
        detail->addWidget(wrapping(sentence, Type::bodySmall, Palette::secondary));
    m_parts->privacyMore->addContent(boxOf(detail));
    column->addWidget(m_parts->privacyMore);
    return section(new SectionLabel(PLENWICK_TEXT("Privacy & local data")), surface);
}

// --- Refresh ----------------------------------------------------------------------------------

void SettingsView::refresh()
{
    Parts& parts = *m_parts;
    parts.moduleCount->setLiteral(SettingsLogic::moduleCount(m_state.disabled));
    parts.moduleError->setText(m_state.moduleError.value_or(QString()));
    parts.moduleError->setVisible(m_state.moduleError.has_value());

    rebuildProjectChips();
    parts.noProjectFolders->setVisible(m_state.projectRoots.isEmpty());
    parts.rootError->setText(m_state.rootError.value_or(QString()));
    parts.rootError->setVisible(m_state.rootError.has_value());

    rebuildProtectedChips();
    parts.protectedError->setText(m_state.protectedError.value_or(QString()));
    parts.protectedError->setVisible(m_state.protectedError.has_value());
    refreshSettingsHealth();

    const SettingsLogic::AccessState access = SettingsLogic::accessState(m_state.fullDiskAccess, m_state.sentToSettings);
    const bool granted = access == SettingsLogic::AccessState::granted;
    parts.accessSymbol->setName(granted ? QStringLiteral("checkmark.shield") : QStringLiteral("exclamationmark.shield"));
    parts.accessSymbol->setColor(granted ? Palette::accent : Palette::warn);
    const SettingsLogic::AccessTexts texts =
        SettingsLogic::accessTexts(granted, SettingsLogic::unreadableFolders(m_model.report()));
    parts.accessTitle->setText(texts.title);
    parts.accessExplanation->setText(texts.explanation);
    parts.openSettings->setVisible(!granted);
    parts.hintRow->setVisible(access == SettingsLogic::AccessState::sent);

    if (parts.scheduleDetail)
        parts.scheduleDetail->setText(SettingsLogic::scheduleDetail(m_state.scheduledScans, m_state.cadence));
    parts.cadenceRow->setVisible(m_state.scheduledScans);
    parts.autoCleanRow->setVisible(m_state.scheduledScans);
    const int cadenceIndex = parts.cadence->picker()->findData(rawValue(m_state.cadence));
    parts.cadence->picker()->setCurrentIndex(cadenceIndex);
    parts.cadence->standIn()->setText(displayName(m_state.cadence));
    parts.loginError->setText(m_state.loginError ? text("Could not change Open at login: %@", {*m_state.loginError})
                                                 : QString());
    parts.loginError->setVisible(m_state.loginError.has_value());
    const auto lastRun = m_model.preferences().lastScheduledRun();
    const bool showsLastRun = m_state.scheduledScans && lastRun.has_value();
    parts.lastRun->setText(showsLastRun ? text("Last scheduled run %@", {DateText::abbreviatedDateShortTime(*lastRun)})
                                        : QString());
    parts.lastRun->setVisible(showsLastRun);
    parts.runFailed->setVisible(m_state.scheduledScans && m_model.scheduledRunFailed());
    const auto& heldBack = m_model.automaticCleanHeldBack();
    const bool showsHeldBack = m_state.scheduledScans && m_state.autoClean && heldBack.has_value();
    parts.heldBack->setText(showsHeldBack ? Notifier::heldBackBody(*heldBack) : QString());
    parts.heldBack->setVisible(showsHeldBack);

    if (parts.lastCheck) {
        parts.lastCheck->setText(SettingsLogic::lastUpdateCheckLabel(m_updater.lastCheck()));
        parts.checkNow->setText(m_updater.isCheckingNow() ? text("Checking…") : text("Check now"));
        parts.checkNow->setEnabled(!m_updater.isCheckingNow());
        parts.checkNow->updateGeometry();
    }

    const int languageIndex = parts.language->picker()->findData(m_state.language.value_or(QString()));
    parts.language->picker()->setCurrentIndex(std::max(0, languageIndex));
    parts.language->standIn()->setText(SettingsLogic::languageChoiceLabel(m_state.language));
    parts.restartNote->setVisible(m_state.languageNeedsRestart);
}

} // namespace plenwick

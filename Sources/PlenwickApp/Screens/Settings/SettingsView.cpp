#include "Screens/Settings/SettingsView.h"

#include "AppModel.h"
#include "DateText.h"
#include "Desktop/LoginItem.h"
#include "Notifier.h"
#include "Screens/Settings/SettingsCards.h"
#include "Updater.h"

#include <QScopedValueRollback>

namespace plenwick {

using namespace SettingsCards;

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_updater(model.updater()), m_parts(std::make_unique<Parts>())
{
    setObjectName(routeName(Route::settings));

    // The state, once per showing of the screen, from one reading of the settings.
    // The changes the user made that the file did not take show as the user left them.
    const Preferences::Snapshot preferences = m_model.preferences().read();
    readBackAll(preferences);
    m_parts->lastRun = preferences.lastScheduledRun();
    m_state.fullDiskAccess = m_model.probeFullDiskAccess();
    m_state.launchesAtLogin = m_model.loginItem()->status() == LoginItem::Status::enabled;
    m_state.automaticUpdateChecks = m_updater.hasController() && m_updater.automaticChecks();
    m_model.checkPreferences(preferences.soundness());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ScreenScaffold(m_model, false, true, buildContent()));

    connect(&m_changed, &ChangeNotifier::changed, this, &SettingsView::refresh);
    // A change written again, dropped, or stored once the file came free: however many come in
    // one turn, the screen is drawn once, as it ends.
    connect(&m_model.settingsChanges(), &SettingsChanges::standingChanged, this, [this] { later(true); });
    // A language the file took at last switches the engine's texts now, and the rest at the next
    // start.
    connect(&m_model.settingsChanges(), &SettingsChanges::storedLater, this,
            [this](const SettingsChanges::Asked& asked) {
                if (asked.key != Preferences::languageKey || asked.undoes)
                    return;
                m_state.languageNeedsRestart = true;
                later();
            });
    // A scheduled run writes when it ran, and ends with a report (or says why it did not).
    const auto ranOrScanned = [this] {
        m_parts->lastRun = m_model.preferences().lastScheduledRun();
        refresh();
    };
    connect(&m_model, &AppModel::reportChanged, this, &SettingsView::refreshModuleStatuses);
    // The access card counts what the last scan could not read.
    connect(&m_model, &AppModel::reportChanged, this, ranOrScanned);
    connect(&m_model, &AppModel::scheduledRunFailedChanged, this, ranOrScanned);
    connect(&m_model, &AppModel::automaticCleanHeldBackChanged, this, ranOrScanned);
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
    return Binding<bool>([get = std::move(get)] { return get(); },
                         [set = std::move(set)](const bool& value) { set(value); },
                         [this](QObject* context, std::function<void()> callback) {
                             return QObject::connect(&m_changed, &ChangeNotifier::changed, context,
                                                     [callback = std::move(callback)] { callback(); });
                         });
}

void SettingsView::store(Change kind, const SettingsChanges::Asked& asked, std::function<void(bool)> landed)
{
    const auto index = size_t(kind);
    ++m_parts->pending.at(index);
    // Asked for, the change stands for nothing yet: what the screen shows of the file and the
    // other changes is as it was, so the word the changes send of it asks for no reading.
    const bool readAgain = m_parts->readAgain;
    m_model.settingsChanges().ask(this, asked, [this, index, landed = std::move(landed)](bool stored) {
        m_parts->refused.at(index) = m_parts->refused.at(index) || !stored;
        if (--m_parts->pending.at(index) > 0)
            return;
        const bool taken = !std::exchange(m_parts->refused.at(index), false);
        if (landed)
            landed(taken);
        later(true);
    });
    m_parts->readAgain = readAgain;
}

const Preferences::Snapshot& SettingsView::fileReading() const
{
    return m_model.settingsChanges().fileReading();
}

void SettingsView::changed()
{
    m_parts->dirty = true;
    flush();
}

void SettingsView::later(bool readAgain)
{
    m_parts->dirty = true;
    m_parts->readAgain = m_parts->readAgain || readAgain;
    if (std::exchange(m_parts->queued, true))
        return;
    const auto drawn = [this] {
        m_parts->queued = false;
        flush();
    };
    // Where the cards name hundreds of changes not saved, which the file takes one a turn as a
    // record of them is stored, each drawing lays out every row: it is drawn at most four times a
    // second, so that the window answers meanwhile.
    qsizetype rows = 0;
    for (const NotSavedList* card : std::as_const(m_parts->notSaved))
        rows += card->entries().size();
    const qint64 wait = rows > manyRows && m_parts->sinceDrawn.isValid() ? 250 - m_parts->sinceDrawn.elapsed() : 0;
    if (wait > 0)
        QTimer::singleShot(int(wait), this, drawn);
    else
        QMetaObject::invokeMethod(this, drawn, Qt::QueuedConnection);
}

void SettingsView::flush()
{
    if (!std::exchange(m_parts->dirty, false))
        return;
    m_parts->sinceDrawn.start();
    if (std::exchange(m_parts->readAgain, false)) {
        // One reading for every card, as the file's writer last left the file.
        const Preferences::Snapshot& reading = fileReading();
        readBackAll(reading);
        // A scheduled run notes when it ran past the changes' writer: the later of the two stands.
        if (const auto run = reading.lastScheduledRun(); run && (!m_parts->lastRun || *run > *m_parts->lastRun))
            m_parts->lastRun = run;
        // A write may have found the settings file damaged and kept it aside.
        const QScopedValueRollback<bool> flushing(m_parts->flushing, true);
        m_model.checkPreferences(reading.soundness());
    }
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
    // A card kept taller than its content while rows are held (holdCards) keeps the room under it.
    if (auto* column = qobject_cast<QBoxLayout*>(card->layout()))
        column->addStretch(1);
    return ScreenParts::column(9, QList<QWidget*>{heading, card} + notes);
}

// --- Refresh ----------------------------------------------------------------------------------

void SettingsView::refresh()
{
    Parts& parts = *m_parts;
    parts.moduleCount->setLiteral(SettingsLogic::moduleCount(m_state.disabled, parts.modulesFoundHere));
    refreshModuleStatuses();

    rebuildProjectChips();
    parts.noProjectFolders->setVisible(m_state.projectRoots.isEmpty());
    parts.rootError->setText(m_state.rootError.value_or(QString()));
    parts.rootError->setVisible(m_state.rootError.has_value());

    rebuildProtectedChips();
    // After the chips, so that the keyboard on a change that goes may land on its chip.
    refreshNotSaved();
    parts.protectedError->setText(m_state.protectedError.value_or(QString()));
    parts.protectedError->setVisible(m_state.protectedError.has_value());
    refreshSettingsHealth();

    const SettingsLogic::AccessState access =
        SettingsLogic::accessState(m_state.fullDiskAccess, m_state.sentToSettings);
    const bool granted = access == SettingsLogic::AccessState::granted;
    parts.accessSymbol->setName(granted ? QStringLiteral("checkmark.shield")
                                        : QStringLiteral("exclamationmark.shield"));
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
    const bool showsLastRun = m_state.scheduledScans && parts.lastRun.has_value();
    parts.lastRunLabel->setText(
        showsLastRun ? text("Last scheduled run %@", {DateText::abbreviatedDateShortTime(*parts.lastRun)}) : QString());
    parts.lastRunLabel->setVisible(showsLastRun);
    parts.runFailed->setVisible(m_state.scheduledScans && m_model.scheduledRunFailed());
    const auto& heldBack = m_model.automaticCleanHeldBack();
    const bool showsHeldBack = m_state.scheduledScans && m_state.autoClean && heldBack.has_value();
    // The settings kept locked: the changes not saved to them are named as they stand now.
    const bool settingsLocked = showsHeldBack && heldBack->cause == Scheduler::HeldBack::Cause::busy
        && heldBack->detail == m_model.preferences().defaults->location();
    parts.heldBack->setText(settingsLocked      ? m_model.settingsChanges().busyHeldBackSentence()
                                : showsHeldBack ? Notifier::heldBackBody(*heldBack)
                                                : QString());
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

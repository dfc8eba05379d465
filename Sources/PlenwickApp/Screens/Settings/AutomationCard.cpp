/*
 * Builds the Automation settings card and the setters its controls call. Each switch reads its
 * value from m_state through a member pointer and writes it through a SettingsView setter. That
 * setter updates m_state and hands store() the change with its preferences key, plus, where the
 * schedule or notifications depend on it, a callback told whether the change was taken; it then
 * calls changed(). Every switch row also gets a hidden "not saved" label, filed with the switch in
 * m_parts under the switch's object name. The login switch instead registers with the system and
 * ends on the status the system reports.
 */
#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"
#include "Awaiting.h"
#include "Desktop/LoginItem.h"
#include "Notifier.h"

namespace plenwick {

using namespace SettingsCards;

QWidget* SettingsView::automation()
{
    QVBoxLayout* rows = nullptr;
    CardSurface* surface = card(QStringLiteral("automation"), rows, 0, 0);
    // The switch's object name is the key both its mark and its control are filed under in
    // m_parts, so each name must differ; the row is returned so a caller can keep it or look
    // inside it.
    auto addSwitch = [&](const char* name, const QString& title, const std::optional<QString>& detail, bool first,
                         bool State::*field, void (SettingsView::*set)(bool)) {
        auto* toggle = new SwitchToggle(
            bind([this, field] { return m_state.*field; }, [this, set](bool on) { (this->*set)(on); }));
        toggle->setObjectName(QString::fromUtf8(name));
        RuledRow* row = settingRow(title, detail, first, toggle);
        // A change the file did not take is marked beside the switch, which keeps the user's word.
        auto* mark = new StyledLabel(text("not saved"), Type::numberS, Palette::warn);
        mark->setObjectName(QString::fromUtf8(name) + QStringLiteral(".notSaved"));
        mark->setVisible(false);
        // The mark is inserted before the last item of the row's layout rather than appended after
        // it.
        row->row()->insertWidget(row->row()->count() - 1, mark, 0, Qt::AlignVCenter);
        m_parts->switchMarks.insert(toggle->objectName(), mark);
        m_parts->switchControls.insert(toggle->objectName(), toggle);
        rows->addWidget(row);
        return row;
    };

    RuledRow* schedule = addSwitch("automation.scheduledScans", text("Scan on a schedule"), QString(), true,
                                   &State::scheduledScans, &SettingsView::setScheduledScans);
    // findChild returns null when the row holds no child named "detail".
    m_parts->scheduleDetail = schedule->findChild<StyledLabel*>(QStringLiteral("detail"));

    // 130 wide, or as wide as the longest cadence in the language shown ("Toutes les semaines").
    auto* picker = new PopUpPicker();
    picker->setLeastWidth(130);
    picker->setObjectName(QStringLiteral("automation.cadence"));
    for (SchedulerCadence cadence : allCases<SchedulerCadence>())
        picker->addItem(displayName(cadence), rawValue(cadence));
    // activated follows the user's choice; an item whose stored raw value names no cadence changes
    // nothing.
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        if (const auto cadence = fromRaw<SchedulerCadence>(picker->itemData(index).toString()))
            setCadence(*cadence);
    });
    m_parts->cadence = new PickerSlot(picker, new PopUpStandIn());
    m_parts->cadenceRow = settingRow(text("How often"), std::nullopt, false, m_parts->cadence);
    rows->addWidget(m_parts->cadenceRow);

    m_parts->autoCleanRow = addSwitch("automation.autoClean", text("Clean safe items automatically"),
                                      text("Toolchain caches only — never a project"), false, &State::autoClean,
                                      &SettingsView::setAutoClean);
    addSwitch("automation.lowDiskAlerts", text("Low disk alerts"),
              text("Below 20 GB, checked after scans; at most daily"), false, &State::lowDiskAlerts,
              &SettingsView::setLowDiskAlerts);

    auto* clear = new AccentButton(text("Clear trend"), AccentButtonStyle{false});
    clear->setObjectName(QStringLiteral("automation.clearTrend"));
    connect(clear, &QAbstractButton::clicked, this, &SettingsView::clearTrend);
    rows->addWidget(
        settingRow(text("Storage trends"), text("Daily capacity totals, kept locally for 90 days"), false, clear));

    addSwitch("automation.openAtLogin", text("Open at login"), text("The schedule only runs while Plenwick does"),
              false, &State::launchesAtLogin, &SettingsView::setLaunchesAtLogin);

    // These two break inside a word as well, so a long unbroken run of text still fits the width.
    m_parts->loginError = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->loginError->setObjectName(QStringLiteral("automation.loginError"));
    m_parts->lastRunLabel = wrapping(QString(), Type::bodySmall, Palette::tertiary);
    m_parts->lastRunLabel->setObjectName(QStringLiteral("automation.lastRun"));
    m_parts->runFailed = wrapping(text("The last scheduled run stopped with an error. The next one tries again."),
                                  Type::bodySmall, Palette::warn);
    m_parts->runFailed->setObjectName(QStringLiteral("automation.runFailed"));
    m_parts->heldBack = wrapping(QString(), Type::bodySmall, Palette::warn, {}, Type::Wrap::anywhere);
    m_parts->heldBack->setObjectName(QStringLiteral("automation.heldBack"));
    return section(new SectionLabel(PLENWICK_TEXT("Automation")), surface,
                   {notSavedBlock(QStringLiteral("automation")), m_parts->loginError, m_parts->lastRunLabel,
                    m_parts->runFailed, m_parts->heldBack});
}

void SettingsView::setScheduledScans(bool on)
{
    m_state.scheduledScans = on;
    // Switching the schedule off clears autoClean in m_state only; no separate store call is made
    // for it.
    if (!on)
        m_state.autoClean = false;
    // Switched off and not saved, no scheduled run starts and none cleans until it is saved or
    // dropped; switched on and not saved, the schedule stays as the file has it.
    store(Change::scheduledScans,
          {SettingsLogic::namedSwitch(text("Scan on a schedule"), on), Preferences::scheduledScansKey, QString(), on},
          [this](bool taken) {
              // The schedule changes only as far as the file took the switch.
              if (!taken)
                  return;
              // The restart waits for the permission question; the scheduler reads the stored setting
              // when it starts, so a late answer applies the latest choice.
              AppModel* model = &m_model;
              // Read when the callback runs, not the `on` passed in, so a later toggle made before
              // then is the one applied.
              const bool on = m_state.scheduledScans;
              // Deferred to the event loop and tied to the model's lifetime; the lambda captures
              // the model, not this view.
              QTimer::singleShot(0, model, [model, on] {
                  const auto notifier = model->services().notifier;
                  // With the schedule on and a notifier present, the refresh waits on the
                  // permission request; otherwise it happens at once.
                  if (on && notifier)
                      afterward(notifier->requestPermissionIfNeeded(), model, [model] { model->refreshSchedule(); });
                  else
                      model->refreshSchedule();
              });
          });
    changed();
}

void SettingsView::setCadence(SchedulerCadence cadence)
{
    m_state.cadence = cadence;
    store(Change::cadence,
          {SettingsLogic::namedChange(text("How often"), displayName(cadence)), Preferences::cadenceKey, QString(),
           true, rawValue(cadence)},
          [this](bool taken) {
              // Only a cadence the file took reschedules.
              if (taken)
                  m_model.refreshSchedule();
          });
    changed();
}

void SettingsView::setAutoClean(bool on)
{
    // No callback: nothing reacts to this switch beyond the stored value.
    m_state.autoClean = on;
    // Switched off and not saved, the automatic clean waits until it is saved or dropped.
    store(Change::autoClean,
          {SettingsLogic::namedSwitch(text("Clean safe items automatically"), on), Preferences::autoCleanKey, QString(),
           on});
    changed();
}

void SettingsView::setLowDiskAlerts(bool on)
{
    m_state.lowDiskAlerts = on;
    store(Change::lowDiskAlerts,
          {SettingsLogic::namedSwitch(text("Low disk alerts"), on), Preferences::lowDiskAlertsKey, QString(), on},
          [this](bool taken) {
              AppModel* model = &m_model;
              // Permission is asked only when the change was taken and the alerts are still on
              // when the callback runs.
              if (taken && m_state.lowDiskAlerts)
                  QTimer::singleShot(0, model, [model] {
                      if (const auto notifier = model->services().notifier)
                          notifier->requestPermissionIfNeeded();
                  });
          });
    changed();
}

void SettingsView::clearTrend()
{
    // Acts at once: nothing is recorded in m_state and changed() is not called.
    m_model.clearStorageTrend();
}

void SettingsView::setLaunchesAtLogin(bool on)
{
    m_state.launchesAtLogin = on;
    const std::shared_ptr<LoginItem> loginItem = m_model.loginItem();
    // A success clears any earlier error; a LoginItemError keeps its description in
    // m_state.loginError for display.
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

} // namespace plenwick

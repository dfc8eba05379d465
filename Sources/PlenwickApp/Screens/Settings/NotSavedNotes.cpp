#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"
#include "DateText.h"
#include "Storage/StorageTrend.h"

namespace plenwick {

using namespace SettingsCards;

namespace {

using Standing = SettingsChanges::Standing;

// The automation switches and the setting each changes.
const QList<std::pair<QString, QString>>& automationSwitches()
{
    static const QList<std::pair<QString, QString>> switches{
        {QStringLiteral("automation.scheduledScans"), Preferences::scheduledScansKey},
        {QStringLiteral("automation.autoClean"), Preferences::autoCleanKey},
        {QStringLiteral("automation.lowDiskAlerts"), Preferences::lowDiskAlertsKey},
    };
    return switches;
}

} // namespace

QString SettingsView::cardOf(const QString& key)
{
    if (key == Preferences::disabledModulesKey)
        return QStringLiteral("modules");
    if (key == Preferences::projectRootsKey)
        return QStringLiteral("projectFolders");
    if (key == Preferences::protectedPathsKey || key == SettingsChanges::resumeKey)
        return QStringLiteral("protectedSection");
    if (key == Preferences::languageKey)
        return QStringLiteral("languageSection");
    return QStringLiteral("automation");
}

void SettingsView::readBack(Change kind, const Preferences::Snapshot& preferences)
{
    // What the user gave a control whose change is still on its way stays until it lands.
    if (m_parts->pending.at(size_t(kind)) > 0)
        return;
    // The user's last word on each setting, standing or on its way (a drop undone): what the file
    // holds is shown with it, never one without the other.
    const QList<SettingsChanges::Asked> outstanding = m_model.settingsChanges().outstanding();
    const auto each = [&outstanding](const QString& key,
                                     const std::function<void(const SettingsChanges::Asked&)>& apply) {
        for (const SettingsChanges::Asked& asked : outstanding) {
            if (asked.key == key)
                apply(asked);
        }
    };
    switch (kind) {
    case Change::modules: {
        QSet<ModuleID> disabled = preferences.disabledModules();
        each(Preferences::disabledModulesKey, [&disabled](const SettingsChanges::Asked& asked) {
            if (const auto module = fromRaw<ModuleID>(asked.entry)) {
                if (asked.adds)
                    disabled.insert(*module);
                else
                    disabled.remove(*module);
            }
        });
        m_state.disabled = disabled;
        break;
    }
    case Change::projectRoots: {
        QStringList roots = preferences.projectRoots();
        each(Preferences::projectRootsKey, [&roots](const SettingsChanges::Asked& asked) {
            if (asked.adds)
                roots = SettingsLogic::addingRoot(roots, asked.entry);
        });
        m_state.projectRoots = roots;
        break;
    }
    case Change::protectedPaths: {
        // A path taken out that the file still protects keeps its chip: it is protected still.
        QSet<QString> paths = preferences.protectedPaths();
        each(Preferences::protectedPathsKey, [&paths](const SettingsChanges::Asked& asked) {
            if (asked.adds)
                paths.insert(asked.entry);
        });
        m_state.protectedPaths = SettingsLogic::sortedPaths(paths.values());
        break;
    }
    case Change::scheduledScans: {
        bool on = preferences.scheduledScansEnabled();
        each(Preferences::scheduledScansKey, [&on](const SettingsChanges::Asked& asked) { on = asked.adds; });
        m_state.scheduledScans = on;
        // Switched off, the schedule takes the automatic clean with it.
        if (!on && m_parts->pending.at(size_t(Change::autoClean)) == 0)
            m_state.autoClean = false;
        break;
    }
    case Change::cadence: {
        SchedulerCadence cadence = preferences.cadence();
        each(Preferences::cadenceKey, [&cadence](const SettingsChanges::Asked& asked) {
            cadence = fromRaw<SchedulerCadence>(asked.value).value_or(cadence);
        });
        m_state.cadence = cadence;
        break;
    }
    case Change::autoClean: {
        bool on = preferences.autoCleanEnabled();
        each(Preferences::autoCleanKey, [&on](const SettingsChanges::Asked& asked) { on = asked.adds; });
        m_state.autoClean = on && m_state.scheduledScans;
        break;
    }
    case Change::lowDiskAlerts: {
        bool on = preferences.lowDiskAlertsEnabled();
        each(Preferences::lowDiskAlertsKey, [&on](const SettingsChanges::Asked& asked) { on = asked.adds; });
        m_state.lowDiskAlerts = on;
        break;
    }
    case Change::language: {
        std::optional<QString> language = preferences.preferredLanguage();
        each(Preferences::languageKey, [&language](const SettingsChanges::Asked& asked) {
            language = asked.value.isEmpty() ? std::nullopt : std::optional<QString>(asked.value);
        });
        m_state.language = language;
        break;
    }
    }
}

void SettingsView::readBackAll()
{
    const Preferences::Snapshot preferences = m_model.preferences().read();
    for (int kind = 0; kind < changeKinds; ++kind)
        readBack(Change(kind), preferences);
}

QWidget* SettingsView::notSavedBlock(const QString& card)
{
    auto* block = new QWidget;
    block->setObjectName(card + QStringLiteral(".notSaved"));
    auto* layout = ScreenParts::column(block, 10);
    layout->setContentsMargins(0, 0, 0, 0);
    block->setVisible(false);
    m_parts->notSaved.insert(card, block);
    return block;
}

QWidget* SettingsView::controlOf(const SettingsChanges::Asked& asked) const
{
    const auto usable = [](QWidget* control) {
        return control && control->isVisibleTo(control->window()) && control->isEnabled() ? control : nullptr;
    };
    const auto named = [this](const QString& name) { return findChild<QWidget*>(name); };
    const auto chipOr = [&](const QString& chip, const QString& add) -> QWidget* {
        if (QWidget* found = named(chip))
            if (QWidget* remove = usable(found->findChild<QWidget*>(QStringLiteral("remove"))))
                return remove;
        return usable(named(add));
    };
    if (asked.key == Preferences::disabledModulesKey)
        return usable(named(QStringLiteral("modules.switch.") + asked.entry));
    if (asked.key == Preferences::protectedPathsKey)
        return chipOr(QStringLiteral("protected.chip.") + asked.entry, QStringLiteral("protected.add"));
    if (asked.key == Preferences::projectRootsKey)
        return chipOr(QStringLiteral("projectFolders.chip.") + asked.entry, QStringLiteral("projectFolders.add"));
    if (asked.key == SettingsChanges::resumeKey || asked.key == SettingsChanges::recordKey) {
        if (QWidget* resume = usable(named(QStringLiteral("protected.resume"))))
            return resume;
        return usable(named(QStringLiteral("protected.add")));
    }
    if (asked.key == Preferences::languageKey)
        return usable(named(QStringLiteral("language.picker")));
    if (asked.key == Preferences::cadenceKey)
        return usable(named(QStringLiteral("automation.cadence")));
    if (asked.key == StorageTrend::storageKey)
        return usable(named(QStringLiteral("automation.clearTrend")));
    for (const auto& [name, key] : automationSwitches()) {
        if (key == asked.key)
            return usable(named(name));
    }
    return nullptr;
}

void SettingsView::refreshNotSaved()
{
    SettingsChanges& changes = m_model.settingsChanges();
    QHash<QString, QList<Standing>> byCard;
    for (const Standing& change : changes.standing())
        byCard[cardOf(change.asked.key)].append(change);

    for (auto it = m_parts->notSaved.cbegin(); it != m_parts->notSaved.cend(); ++it) {
        const QString& card = it.key();
        QWidget* block = it.value();
        const QList<Standing> mine = byCard.value(card);
        // The rows shown, by serial, in the order shown.
        QList<QWidget*> rows = block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        const auto serialOf = [](QWidget* row) {
            return row->objectName().mid(QStringLiteral("notSaved.").size()).toULongLong();
        };
        QWidget* focus = QApplication::focusWidget();
        // The keyboard on a button of a change that goes lands on the same button of the change now
        // in its place in this card, else of the one before it, else on the control the change was
        // made with: never far from where the user was.
        QString heldButton;
        qsizetype heldAt = -1;
        std::optional<SettingsChanges::Asked> heldChange;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (focus && rows.at(i)->isAncestorOf(focus)) {
                heldButton = focus->objectName();
                heldAt = i;
                const quint64 serial = serialOf(rows.at(i));
                const auto at = std::find_if(m_parts->notSavedAsked.cbegin(), m_parts->notSavedAsked.cend(),
                                             [serial](const auto& shown) { return shown.first == serial; });
                if (at != m_parts->notSavedAsked.cend())
                    heldChange = at->second;
            }
        }
        QList<QWidget*> gone;
        QList<QWidget*> kept;
        for (QWidget* row : rows) {
            const quint64 serial = serialOf(row);
            if (std::any_of(mine.cbegin(), mine.cend(), [serial](const Standing& s) { return s.serial == serial; }))
                kept.append(row);
            else
                gone.append(row);
        }
        QList<ScreenParts::ToldLine*> told;
        QList<QWidget*> shown;
        auto* layout = static_cast<QVBoxLayout*>(block->layout());
        QWidget* previous = stopBeside(block, -1);
        for (const Standing& change : mine) {
            const quint64 serial = change.serial;
            const QString rowName = QStringLiteral("notSaved.") + QString::number(serial);
            QWidget* row = nullptr;
            for (QWidget* candidate : kept)
                if (candidate->objectName() == rowName)
                    row = candidate;
            if (!row) {
                row = new QWidget;
                row->setObjectName(rowName);
                auto* column = ScreenParts::column(row, 6);
                auto* line = new ScreenParts::ToldLine(Type::bodySmall, Palette::warn, QStringLiteral("sentence"),
                                                       Type::Wrap::anywhere);
                column->addWidget(line);
                auto* status = new ScreenParts::ToldLine(Type::bodySmall, Palette::secondary, QStringLiteral("status"));
                status->setVisible(false);
                column->addWidget(status);
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(8);
                auto* retry = new AccentButton(text("Try again"), AccentButtonStyle{false});
                retry->setObjectName(QStringLiteral("retry"));
                retry->setAccessibleName(text("Try again: %@", {change.asked.name}));
                connect(retry, &QAbstractButton::clicked, this, [this, serial] {
                    m_parts->retried.insert(serial);
                    m_model.settingsChanges().retry(serial);
                });
                // Offered while it is written again too: a drop then stops that write, and what the
                // file took of it before the drop could is written back.
                auto* drop = new AccentButton(text("Drop change"), AccentButtonStyle{false});
                drop->setObjectName(QStringLiteral("drop"));
                drop->setAccessibleName(text("Drop change: %@", {change.asked.name}));
                connect(drop, &QAbstractButton::clicked, this,
                        [this, serial] { m_model.settingsChanges().drop(serial); });
                buttons->addWidget(retry);
                buttons->addWidget(drop);
                buttons->addStretch(1);
                column->addLayout(buttons);
                told.append(line);
            }
            layout->removeWidget(row);
            layout->addWidget(row);
            row->show(); // at once, not a turn of the event loop later
            shown.append(row);
            auto* line = row->findChild<ScreenParts::ToldLine*>(QStringLiteral("sentence"));
            line->setText(changes.cardSentence(change));
            // Whether it is being written again, or when that last failed.
            auto* status = row->findChild<ScreenParts::ToldLine*>(QStringLiteral("status"));
            const bool retrying = changes.isRetrying(serial);
            const QString said = retrying ? text("Trying to save it again…")
                : change.triedAgainAt
                ? text("Tried again at %@: not saved.", {DateText::shortTime(*change.triedAgainAt)})
                : QString();
            const bool news = status->text() != said;
            status->setText(said);
            status->setVisible(!said.isEmpty());
            // The user asked to save it again and it still stands: told so.
            if (news && !retrying && m_parts->retried.contains(serial) && !said.isEmpty())
                told.append(status);
            for (auto* stop : {row->findChild<QWidget*>(QStringLiteral("retry")),
                               row->findChild<QWidget*>(QStringLiteral("drop"))}) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
        block->setVisible(!mine.isEmpty());
        if (!heldButton.isEmpty() && heldAt >= 0 && gone.contains(rows.at(heldAt))) {
            // The change now in the place of the one that went, else the one before it.
            QWidget* landing = nullptr;
            if (!shown.isEmpty()) {
                const qsizetype place =
                    std::min<qsizetype>(heldAt
                                            - std::count_if(rows.cbegin(), rows.cbegin() + heldAt,
                                                            [&gone](QWidget* row) { return gone.contains(row); }),
                                        shown.size() - 1);
                landing = shown.at(std::max<qsizetype>(place, 0))->findChild<QWidget*>(heldButton);
            }
            if (!landing && heldChange)
                landing = controlOf(*heldChange);
            if (!landing) {
                landing = stopBeside(block, -1);
                if (landing && !(landing->isVisibleTo(window()) && landing->isEnabled()))
                    landing = stopBeside(block, 1);
            }
            if (landing)
                landing->setFocus(Qt::TabFocusReason);
        }
        for (QWidget* row : gone) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        m_parts->notSavedAsked.removeIf([&gone, &serialOf](const auto& shownChange) {
            return std::any_of(gone.cbegin(), gone.cend(),
                               [&](QWidget* row) { return serialOf(row) == shownChange.first; });
        });
        for (const Standing& change : mine) {
            if (std::none_of(m_parts->notSavedAsked.cbegin(), m_parts->notSavedAsked.cend(),
                             [&change](const auto& shownChange) { return shownChange.first == change.serial; }))
                m_parts->notSavedAsked.append({change.serial, change.asked});
        }
        for (ScreenParts::ToldLine* line : told)
            line->tell();
    }
    for (const quint64 serial : QSet<quint64>(m_parts->retried)) {
        if (!changes.isRetrying(serial))
            m_parts->retried.remove(serial);
    }

    // The switches whose change the file did not take keep the user's word, marked, and say to a
    // reader which setting holds meanwhile.
    for (const auto& [name, key] : automationSwitches()) {
        StyledLabel* mark = m_parts->switchMarks.value(name);
        if (!mark)
            continue;
        const auto at = std::find_if(changes.standing().cbegin(), changes.standing().cend(),
                                     [&key](const Standing& change) { return change.asked.key == key; });
        const bool notSaved = at != changes.standing().cend();
        mark->setVisible(notSaved);
        if (auto* control = findChild<QWidget*>(name))
            control->setAccessibleDescription(notSaved ? SettingsChanges::markFor(*at) : QString());
    }
}

} // namespace plenwick

#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"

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
    const QList<Standing>& standing = m_model.settingsChanges().standing();
    const auto each = [&standing](const QString& key, const std::function<void(const SettingsChanges::Asked&)>& apply) {
        for (const Standing& change : standing) {
            if (change.asked.key == key)
                apply(change.asked);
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
        QList<std::pair<quint64, bool>> shown;
        for (const Standing& change : mine)
            shown.append({change.serial, change.busy});
        const QList<std::pair<quint64, bool>> before = m_parts->notSavedShown.value(card);
        if (shown == before && m_parts->retried.isEmpty())
            continue;
        QList<ScreenParts::ToldLine*> told;
        if (shown != before) {
            m_parts->notSavedShown.insert(card, shown);
            // The keyboard on a button of a change that stays lands on the same button anew, else on
            // what follows the changes.
            QWidget* focus = QApplication::focusWidget();
            QString heldBy;
            if (focus && block->isAncestorOf(focus))
                heldBy = focus->parentWidget()->objectName() + u'/' + focus->objectName();
            QList<QWidget*> old = block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
            QWidget* previous = stopBeside(block, -1);
            QWidget* landing = nullptr;
            for (const Standing& change : mine) {
                auto* row = new QWidget;
                row->setObjectName(QStringLiteral("notSaved.") + QString::number(change.serial));
                auto* column = ScreenParts::column(row, 6);
                auto* line = new ScreenParts::ToldLine(Type::bodySmall, Palette::warn, QStringLiteral("sentence"),
                                                       Type::Wrap::anywhere);
                line->setText(changes.cardSentence(change));
                column->addWidget(line);
                auto* buttons = new QHBoxLayout;
                buttons->setSpacing(8);
                auto* retry = new AccentButton(text("Try again"), AccentButtonStyle{false});
                retry->setObjectName(QStringLiteral("retry"));
                retry->setAccessibleName(text("Try again: %@", {change.asked.name}));
                const quint64 serial = change.serial;
                connect(retry, &QAbstractButton::clicked, this, [this, serial] {
                    m_parts->retried.insert(serial);
                    m_model.settingsChanges().retry(serial);
                });
                auto* drop = new AccentButton(text("Drop change"), AccentButtonStyle{false});
                drop->setObjectName(QStringLiteral("drop"));
                drop->setAccessibleName(text("Drop change: %@", {change.asked.name}));
                connect(drop, &QAbstractButton::clicked, this,
                        [this, serial] { m_model.settingsChanges().drop(serial); });
                buttons->addWidget(retry);
                buttons->addWidget(drop);
                buttons->addStretch(1);
                column->addLayout(buttons);
                block->layout()->addWidget(row);
                for (QWidget* stop : {static_cast<QWidget*>(retry), static_cast<QWidget*>(drop)}) {
                    if (previous)
                        QWidget::setTabOrder(previous, stop);
                    previous = stop;
                    if (heldBy == row->objectName() + u'/' + stop->objectName())
                        landing = stop;
                }
                const bool isNew = std::none_of(before.cbegin(), before.cend(),
                                                [serial](const auto& was) { return was.first == serial; });
                if (isNew)
                    told.append(line);
            }
            block->setVisible(!mine.isEmpty());
            if (!heldBy.isEmpty()) {
                if (!landing)
                    landing = stopBeside(block, 1);
                if (landing)
                    landing->setFocus(Qt::OtherFocusReason);
            }
            for (QWidget* row : old) {
                row->hide();
                row->setParent(nullptr);
                row->deleteLater();
            }
        }
        // A change the user asked to save again that still stands is told again.
        for (QWidget* row : block->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const quint64 serial = row->objectName().mid(QStringLiteral("notSaved.").size()).toULongLong();
            auto* line = row->findChild<ScreenParts::ToldLine*>(QStringLiteral("sentence"));
            if (line && m_parts->retried.contains(serial) && !changes.isRetrying(serial) && !told.contains(line))
                told.append(line);
        }
        for (ScreenParts::ToldLine* line : told)
            line->tell();
    }
    for (const quint64 serial : QSet<quint64>(m_parts->retried)) {
        if (!changes.isRetrying(serial))
            m_parts->retried.remove(serial);
    }

    // The switches whose change the file did not take keep the user's word, marked.
    for (const auto& [name, key] : automationSwitches()) {
        StyledLabel* mark = m_parts->switchMarks.value(name);
        if (!mark)
            continue;
        const bool notSaved = std::any_of(changes.standing().cbegin(), changes.standing().cend(),
                                          [&key](const Standing& change) { return change.asked.key == key; });
        mark->setVisible(notSaved);
    }
}

} // namespace plenwick

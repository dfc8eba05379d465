#include "Screens/Settings/SettingsCards.h"

#include "AppModel.h"
#include "DateText.h"
#include "Operations/ChangeWrites.h"
#include "DesignSystem/SymbolButton.h"
#include "Storage/StorageTrend.h"

#include <QCursor>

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

// What the row of `change` says now: its sentence, and whether it is being written again, or when
// that last failed.
NotSavedRow::Said saidOf(const SettingsChanges& changes, const SettingsChanges::Standing& change)
{
    const QString status = changes.isRetrying(change.serial) ? text("Trying to save it again…")
        : change.triedAgainAt ? text("Tried again at %@: not saved.", {DateText::shortTime(*change.triedAgainAt)})
                              : QString();
    return {changes.cardSentence(change), status};
}

// Whether `row` saying `said` would move what the pointer is on: it grows or shrinks, and stands
// at or above the pointer (what is below the pointer may move).
bool movesUnderPointer(const NotSavedRow* row, const NotSavedRow::Said& said)
{
    const int width = row->width();
    if (row->heightSaying(said, width) == row->heightForWidth(width))
        return false;
    return row->mapToGlobal(QPoint(0, 0)).y() <= QCursor::pos().y();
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

void SettingsView::readBack(Change kind, const Preferences::Snapshot& preferences,
                            const QList<SettingsChanges::Asked>& outstanding)
{
    // What the user gave a control whose change is still on its way stays until it lands.
    if (m_parts->pending.at(size_t(kind)) > 0)
        return;
    // The user's last word on each setting, standing or on its way (a drop undone): what the file
    // holds is shown with it, never one without the other.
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
        // Most readings find the paths shown already, in their order.
        const QStringList& shown = m_state.protectedPaths;
        if (paths.size() != shown.size() || paths != QSet<QString>(shown.cbegin(), shown.cend()))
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

void SettingsView::readBackAll(const Preferences::Snapshot& preferences)
{
    const QList<SettingsChanges::Asked> outstanding = m_model.settingsChanges().outstanding();
    for (int kind = 0; kind < changeKinds; ++kind)
        readBack(Change(kind), preferences, outstanding);
}

QWidget* SettingsView::notSavedBlock(const QString& card)
{
    auto* list =
        new NotSavedList([this](const NotSavedList::Entry& entry) { return noteRow(entry.serial, entry.asked); });
    list->setObjectName(card + QStringLiteral(".notSaved"));
    m_parts->notSaved.insert(card, list);
    // The changes that stand as the screen is made are named as it is built, untold.
    QList<NotSavedList::Entry> entries;
    for (const Standing& change : m_model.settingsChanges().standing()) {
        if (cardOf(change.asked.key) == card)
            entries.append({change.serial, change.asked});
    }
    list->setVisible(!entries.isEmpty());
    list->setEntries(entries);
    return list;
}

QWidget* SettingsView::controlOf(const SettingsChanges::Asked& asked) const
{
    const auto usable = [](QWidget* control) {
        return control && control->isVisibleTo(control->window()) && control->isEnabled() ? control : nullptr;
    };
    const auto named = [this](const QString& name) { return findChild<QWidget*>(name); };
    // A chip of a long list is made (and brought into view) as the keyboard goes to it.
    const auto chipOr = [&](ChipFlow* flow, const QString& add) -> QWidget* {
        const qsizetype at = flow ? flow->entries().indexOf(asked.entry) : -1;
        if (const PathChip* chip = at >= 0 ? flow->chipFor(at) : nullptr)
            if (QWidget* remove = usable(chip->removeButton()))
                return remove;
        return usable(named(add));
    };
    if (asked.key == Preferences::disabledModulesKey)
        return usable(named(QStringLiteral("modules.switch.") + asked.entry));
    if (asked.key == Preferences::protectedPathsKey)
        return chipOr(m_parts->protectedChips, QStringLiteral("protected.add"));
    if (asked.key == Preferences::projectRootsKey)
        return chipOr(m_parts->projectChips, QStringLiteral("projectFolders.add"));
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

const SettingsChanges::Standing* SettingsView::standingOf(quint64 serial) const
{
    const QList<Standing>& standing = m_model.settingsChanges().standing();
    const auto at = std::find_if(standing.cbegin(), standing.cend(),
                                 [serial](const Standing& change) { return change.serial == serial; });
    return at == standing.cend() ? nullptr : &*at;
}

NotSavedRow* SettingsView::noteRow(quint64 serial, const SettingsChanges::Asked& asked)
{
    auto* row = new NotSavedRow(serial, asked);
    connect(row, &NotSavedRow::retryClicked, this, [this, serial] {
        m_parts->retried.insert(serial);
        m_model.settingsChanges().retry(serial);
        changed();
    });
    connect(row, &NotSavedRow::dropClicked, this, [this, serial] { dropChange(serial); });
    if (const Standing* change = standingOf(serial)) {
        // The record left behind is mended by writing it again only: it offers no drop.
        row->drop()->setVisible(SettingsChanges::droppable(*change));
        row->say(saidOf(m_model.settingsChanges(), *change));
    }
    return row;
}

void SettingsView::dropChange(quint64 serial)
{
    m_parts->dropped.insert(serial);
    if (!m_model.settingsChanges().drop(serial)) {
        // Nothing is known of it any more (the file holds it, stored by another writer, or it was
        // written back already): its row stays, saying it was saved, and tells a reader so.
        m_parts->dropped.remove(serial);
        for (NotSavedList* list : std::as_const(m_parts->notSaved)) {
            const qsizetype at = list->indexOf(serial);
            if (NotSavedRow* row = list->madeRow(serial); row && at >= 0 && list->entries().at(at).saved)
                row->sentence()->tell();
        }
    }
    changed();
}

void SettingsView::refreshNotSaved()
{
    SettingsChanges& changes = m_model.settingsChanges();
    QHash<QString, QList<const Standing*>> byCard;
    for (const Standing& change : changes.standing())
        byCard[cardOf(change.asked.key)].append(&change);
    // Asked only where a row leaves or would move.
    std::optional<bool> holdingNow;
    const auto holding = [this, &holdingNow] {
        if (!holdingNow)
            holdingNow = holdsRows();
        return *holdingNow;
    };

    bool holds = false;

    for (auto it = m_parts->notSaved.cbegin(); it != m_parts->notSaved.cend(); ++it) {
        const QString& card = it.key();
        NotSavedList* list = it.value();
        const QList<const Standing*> mine = byCard.value(card);
        QHash<quint64, const Standing*> standing;
        for (const Standing* change : mine)
            standing.insert(change->serial, change);

        // Each change named stays, stays as saved, or goes.
        QWidget* focus = QApplication::focusWidget();
        const QList<NotSavedList::Entry> rows = list->entries();
        QList<NotSavedList::Entry> next;
        QSet<quint64> gone;
        // The keyboard on a button of a change that goes lands on the same button of the change now
        // in its place in this card, else of the one before it, else on the control the change was
        // made with: never far from where the user was.
        QString heldButton;
        qsizetype heldAt = -1;
        std::optional<SettingsChanges::Asked> heldChange;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            NotSavedList::Entry row = rows.at(i);
            const NotSavedRow* made = list->madeRow(row.serial);
            const bool focused = made && focus && made->isAncestorOf(focus);
            if (standing.contains(row.serial) && !row.saved) {
                next.append(row);
                continue;
            }
            // Stored while the pointer or the keyboard is on it, it stays where it is, saved: a
            // press meant for it lands on it. One the user dropped goes.
            const bool held = !m_parts->dropped.contains(row.serial) && (focused || holding());
            if (held && !row.saved)
                row.saved = ChangeWrites::holds(row.asked, fileReading());
            if (held && row.saved) {
                holds = true;
                next.append(row);
                continue;
            }
            if (focused) {
                heldButton = focus->objectName();
                heldAt = i;
                heldChange = row.asked;
            }
            gone.insert(row.serial);
        }

        // The changes that stand and are not named yet take their places by serial, as asked.
        QSet<quint64> fresh;
        {
            QSet<quint64> shown;
            for (const NotSavedList::Entry& row : std::as_const(next))
                shown.insert(row.serial);
            QList<NotSavedList::Entry> merged;
            merged.reserve(next.size() + mine.size());
            qsizetype at = 0;
            for (const Standing* change : mine) {
                if (shown.contains(change->serial))
                    continue;
                while (at < next.size() && next.at(at).serial < change->serial)
                    merged.append(next.at(at++));
                merged.append({change->serial, change->asked});
                fresh.insert(change->serial);
            }
            while (at < next.size())
                merged.append(next.at(at++));
            next = merged;
        }
        list->setVisible(!next.isEmpty());
        const QList<NotSavedRow*> leaving = list->setEntries(next);

        // What each row made says, drawn anew where it changed: a row made just now says it
        // already.
        QList<ScreenParts::ToldLine*> told;
        for (NotSavedRow* row : list->madeRows()) {
            const quint64 serial = row->serial();
            const Standing* change = standing.value(serial);
            if (!change || row->isSaved())
                continue;
            // A change named for the first time is told to a reader.
            if (fresh.contains(serial))
                told.append(row->sentence());
            const NotSavedRow::Said said = saidOf(changes, *change);
            if (row->said() == said)
                continue;
            // Under the pointer a line that comes, goes or grows (the lock let go: trying again; the
            // record not kept) would move what the pointer is on: it is drawn once the pointer has
            // left, unless the user asked for it there (Try again), or it moves nothing under it.
            if (!m_parts->retried.contains(serial) && holding() && movesUnderPointer(row, said)) {
                holds = true;
                continue;
            }
            const bool news = !row->said() || row->said()->status != said.status;
            row->say(said);
            // The user asked to save it again and it still stands: told so.
            if (news && !changes.isRetrying(serial) && m_parts->retried.contains(serial) && !said.status.isEmpty())
                told.append(row->status());
        }
        list->relayout();

        if (!heldButton.isEmpty()) {
            // The change now in the place of the one that went, else the one before it.
            QWidget* landing = nullptr;
            if (!next.isEmpty()) {
                const qsizetype before = std::count_if(rows.cbegin(), rows.cbegin() + heldAt,
                                                       [&gone](const auto& row) { return gone.contains(row.serial); });
                const qsizetype place = std::min<qsizetype>(heldAt - before, next.size() - 1);
                NotSavedRow* row = list->rowFor(std::max<qsizetype>(place, 0));
                landing = row ? row->findChild<QWidget*>(heldButton) : nullptr;
                if (landing && !(landing->isVisibleTo(window()) && landing->isEnabled()))
                    landing = nullptr;
            }
            if (!landing && heldChange)
                landing = controlOf(*heldChange);
            if (!landing) {
                landing = stopBeside(list, -1);
                if (landing && !(landing->isVisibleTo(window()) && landing->isEnabled()))
                    landing = stopBeside(list, 1);
            }
            if (landing)
                landing->setFocus(Qt::TabFocusReason);
        }
        for (const quint64 serial : std::as_const(gone))
            m_parts->dropped.remove(serial);
        for (NotSavedRow* row : leaving) {
            // Hidden and deleted as the turn ends, where its button may still be on the stack; not
            // taken out of the window first, which walks every widget in it for each row.
            row->hide();
            row->deleteLater();
        }
        for (ScreenParts::ToldLine* line : told)
            line->tell();
    }
    for (const quint64 serial : QSet<quint64>(m_parts->retried)) {
        if (!changes.isRetrying(serial))
            m_parts->retried.remove(serial);
    }
    holdCards(holds);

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
        if (QWidget* control = m_parts->switchControls.value(name))
            control->setAccessibleDescription(notSaved ? SettingsChanges::markFor(*at) : QString());
    }
}

bool SettingsView::holdsRows() const
{
    // The window knows whether the pointer is over it (another window over it takes it away).
    if (!isVisible() || !window()->underMouse())
        return false;
    const QPoint pointer = QCursor::pos();
    for (const NotSavedList* block : std::as_const(m_parts->notSaved)) {
        if (!block->isVisible())
            continue;
        // A pointer a few pixels off the rows, on its way to a button, holds them too.
        const QRect around = QRect(block->mapToGlobal(QPoint(0, 0)), block->size()).adjusted(-8, -8, 8, 8);
        if (around.contains(pointer))
            return true;
    }
    return false;
}

void SettingsView::holdCards(bool hold)
{
    if (hold == m_parts->cardsHeld)
        return;
    m_parts->cardsHeld = hold;
    // A chip or a mark that goes with a change the file took leaves its card as tall as it was.
    for (CardSurface* card : findChildren<CardSurface*>())
        card->setMinimumHeight(hold ? card->height() : 0);
    if (!m_parts->holdWatch) {
        m_parts->holdWatch = new QTimer(this);
        m_parts->holdWatch->setInterval(100);
        connect(m_parts->holdWatch, &QTimer::timeout, this, [this] {
            QWidget* focus = QApplication::focusWidget();
            const bool keyboard =
                std::any_of(m_parts->notSaved.cbegin(), m_parts->notSaved.cend(), [focus](const NotSavedList* list) {
                    const NotSavedRow* row = list->rowHolding(focus);
                    return row && list->entries().at(list->indexOf(row->serial())).saved;
                });
            if (!keyboard && !holdsRows())
                changed();
        });
    }
    if (hold)
        m_parts->holdWatch->start();
    else
        m_parts->holdWatch->stop();
}

} // namespace plenwick

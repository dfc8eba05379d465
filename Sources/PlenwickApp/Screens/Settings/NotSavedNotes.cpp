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
    auto* block = new QWidget;
    block->setObjectName(card + QStringLiteral(".notSaved"));
    auto* layout = ScreenParts::column(block, 10);
    layout->setContentsMargins(0, 0, 0, 0);
    block->setVisible(false);
    m_parts->notSaved.insert(card, block);
    // The changes that stand as the screen is made are named as it is built, so that their
    // buttons stand in the Tab chain in the order made (placed there one by one afterwards, a
    // record of thousands took seconds).
    QList<Parts::NoteRow>& rows = m_parts->notes[card];
    for (const Standing& change : m_model.settingsChanges().standing()) {
        if (cardOf(change.asked.key) != card)
            continue;
        QWidget* row = noteRow(change);
        layout->addWidget(row);
        rows.append({change.serial, row, change.asked});
    }
    return block;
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

QWidget* SettingsView::noteRow(const Standing& change)
{
    const quint64 serial = change.serial;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("notSaved.") + QString::number(serial));
    // The sentence, 6 apart from what it is doing (when it does something), 6 apart from the buttons.
    auto* column = ScreenParts::column(row, 0);
    auto* line =
        new ScreenParts::ToldLine(Type::bodySmall, Palette::warn, QStringLiteral("sentence"), Type::Wrap::anywhere);
    column->addWidget(line);
    auto* status = new ScreenParts::ToldLine(Type::bodySmall, Palette::secondary, QStringLiteral("status"));
    status->setVisible(false);
    column->addWidget(new LineSlot(status, 6));
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* retry = new AccentButton(text("Try again"), AccentButtonStyle{false});
    retry->setObjectName(QStringLiteral("retry"));
    retry->setAccessibleName(text("Try again: %@", {change.asked.name}));
    // Once saved it is gone, and leaves its room: the drop beside it stays where it was.
    QSizePolicy kept = retry->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    retry->setSizePolicy(kept);
    connect(retry, &QAbstractButton::clicked, this, [this, serial] {
        m_parts->retried.insert(serial);
        m_model.settingsChanges().retry(serial);
        changed();
    });
    // Offered while it is written again too: a drop then stops that write, and what the file took
    // of it before the drop could is written back; so it is once the file took it, while the row
    // stays shown as saved.
    auto* drop = new AccentButton(text("Drop change"), AccentButtonStyle{false});
    drop->setObjectName(QStringLiteral("drop"));
    drop->setAccessibleName(text("Drop change: %@", {change.asked.name}));
    connect(drop, &QAbstractButton::clicked, this, [this, serial] { dropChange(serial); });
    buttons->addWidget(retry);
    buttons->addWidget(drop);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return row;
}

void SettingsView::dropChange(quint64 serial)
{
    m_parts->dropped.insert(serial);
    if (!m_model.settingsChanges().drop(serial)) {
        // Nothing is known of it any more (the file holds it, stored by another writer, or it was
        // written back already): its row stays, saying it was saved, and tells a reader so.
        m_parts->dropped.remove(serial);
        for (const QList<Parts::NoteRow>& rows : std::as_const(m_parts->notes)) {
            for (const Parts::NoteRow& row : rows) {
                if (row.serial == serial && row.saved)
                    row.widget->findChild<ScreenParts::ToldLine*>(QStringLiteral("sentence"))->tell();
            }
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
    // Every line says whether the record keeps the change for the next start.
    const bool redraw = std::exchange(m_parts->recordNotKeptDrawn, changes.recordNotKept()) != changes.recordNotKept();
    // Asked only where a row leaves.
    std::optional<bool> holdingNow;
    const auto holding = [this, &holdingNow] {
        if (!holdingNow)
            holdingNow = holdsRows();
        return *holdingNow;
    };

    bool holds = false;

    for (auto it = m_parts->notSaved.cbegin(); it != m_parts->notSaved.cend(); ++it) {
        const QString& card = it.key();
        QWidget* block = it.value();
        const QList<const Standing*> mine = byCard.value(card);
        QList<Parts::NoteRow>& rows = m_parts->notes[card];
        QHash<quint64, const Standing*> standing;
        for (const Standing* change : mine)
            standing.insert(change->serial, change);

        // Each row shown stays, stays as saved, or goes.
        QWidget* focus = QApplication::focusWidget();
        QList<Parts::NoteRow> next;
        QList<Parts::NoteRow> gone;
        // The keyboard on a button of a change that goes lands on the same button of the change now
        // in its place in this card, else of the one before it, else on the control the change was
        // made with: never far from where the user was.
        QString heldButton;
        qsizetype heldAt = -1;
        std::optional<SettingsChanges::Asked> heldChange;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            Parts::NoteRow& row = rows[i];
            const bool focused = focus && row.widget->isAncestorOf(focus);
            if (standing.contains(row.serial) && !row.saved) {
                next.append(row);
                continue;
            }
            // Stored while the pointer or the keyboard is on it, it stays where it is, saved: a
            // press meant for it lands on it. One the user dropped goes.
            const bool held = !m_parts->dropped.contains(row.serial) && (focused || holding());
            if (held && !row.saved) {
                row.saved = ChangeWrites::holds(row.asked, fileReading());
                if (row.saved)
                    showSaved(row.widget, row.asked);
            }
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
            gone.append(row);
        }

        // The changes that stand and are not shown yet take their places by serial, as asked.
        QList<ScreenParts::ToldLine*> told;
        {
            QSet<quint64> shown;
            for (const Parts::NoteRow& row : next)
                shown.insert(row.serial);
            QList<Parts::NoteRow> merged;
            merged.reserve(next.size() + mine.size());
            qsizetype at = 0;
            for (const Standing* change : mine) {
                if (shown.contains(change->serial))
                    continue;
                while (at < next.size() && next.at(at).serial < change->serial)
                    merged.append(next.at(at++));
                merged.append({change->serial, noteRow(*change), change->asked});
            }
            while (at < next.size())
                merged.append(next.at(at++));
            next = merged;
        }

        // Placed in the card's column in that order, and in the Tab chain likewise: what is new,
        // after what was there, or all anew where the order moved.
        auto* layout = static_cast<QVBoxLayout*>(block->layout());
        for (const Parts::NoteRow& row : gone)
            layout->removeWidget(row.widget);
        bool appended = layout->count() <= next.size();
        for (int i = 0; appended && i < layout->count(); ++i)
            appended = layout->itemAt(i)->widget() == next.at(i).widget;
        const qsizetype from = appended ? layout->count() : 0;
        if (!appended) {
            while (QLayoutItem* item = layout->takeAt(0))
                delete item;
        }
        for (qsizetype i = from; i < next.size(); ++i) {
            QWidget* row = next.at(i).widget;
            layout->addWidget(row);
            row->show(); // at once, not a turn of the event loop later
            QWidget* previous =
                i == 0 ? stopBeside(block, -1) : next.at(i - 1).widget->findChild<QWidget*>(QStringLiteral("drop"));
            for (auto* stop : {row->findChild<QWidget*>(QStringLiteral("retry")),
                               row->findChild<QWidget*>(QStringLiteral("drop"))}) {
                if (previous)
                    QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }

        // What each says, drawn anew only where it changed.
        for (Parts::NoteRow& row : next) {
            const Standing* change = standing.value(row.serial);
            if (row.saved || !change)
                continue;
            const bool retrying = changes.isRetrying(row.serial);
            if (!redraw && row.drawn == *change && retrying == row.retrying)
                continue;
            // Under the pointer a line that comes, goes or grows (the lock let go: trying again)
            // would move what the pointer is on: it is drawn once the pointer has left, unless
            // the user asked for it there (Try again).
            if (row.drawn && !m_parts->retried.contains(row.serial) && holding()) {
                holds = true;
                continue;
            }
            auto* line = row.widget->findChild<ScreenParts::ToldLine*>(QStringLiteral("sentence"));
            // A change named for the first time is told to a reader.
            if (!row.drawn)
                told.append(line);
            row.drawn = *change;
            row.retrying = retrying;
            line->setText(changes.cardSentence(*change));
            // Whether it is being written again, or when that last failed.
            auto* status = row.widget->findChild<ScreenParts::ToldLine*>(QStringLiteral("status"));
            const QString said = row.retrying ? text("Trying to save it again…")
                : change->triedAgainAt
                ? text("Tried again at %@: not saved.", {DateText::shortTime(*change->triedAgainAt)})
                : QString();
            const bool news = status->text() != said;
            status->setText(said);
            status->setVisible(!said.isEmpty());
            // The user asked to save it again and it still stands: told so.
            if (news && !row.retrying && m_parts->retried.contains(row.serial) && !said.isEmpty())
                told.append(status);
        }
        block->setVisible(!next.isEmpty());

        if (!heldButton.isEmpty()) {
            // The change now in the place of the one that went, else the one before it.
            QWidget* landing = nullptr;
            if (!next.isEmpty()) {
                const qsizetype before = std::count_if(rows.cbegin(), rows.cbegin() + heldAt, [&gone](const auto& row) {
                    return std::any_of(gone.cbegin(), gone.cend(),
                                       [&row](const auto& going) { return going.serial == row.serial; });
                });
                const qsizetype place = std::min<qsizetype>(heldAt - before, next.size() - 1);
                landing = next.at(std::max<qsizetype>(place, 0)).widget->findChild<QWidget*>(heldButton);
                if (landing && !(landing->isVisibleTo(window()) && landing->isEnabled()))
                    landing = nullptr;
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
        for (const Parts::NoteRow& row : gone) {
            m_parts->dropped.remove(row.serial);
            // Hidden and deleted as the turn ends, where its button may still be on the stack; not
            // taken out of the window first, which walks every widget in it for each row.
            row.widget->hide();
            row.widget->deleteLater();
        }
        rows = next;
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

void SettingsView::showSaved(QWidget* row, const SettingsChanges::Asked& asked)
{
    auto* line = row->findChild<ScreenParts::ToldLine*>(QStringLiteral("sentence"));
    auto* status = row->findChild<ScreenParts::ToldLine*>(QStringLiteral("status"));
    auto* retry = row->findChild<QWidget*>(QStringLiteral("retry"));
    auto* drop = row->findChild<QWidget*>(QStringLiteral("drop"));
    // Nothing in it moves: its lines keep their heights (what it says now is shorter than what
    // it said), and the drop its place.
    line->setFixedHeight(line->height());
    status->parentWidget()->setFixedHeight(status->parentWidget()->height());
    line->setText(text("%@ was saved.", {asked.name}));
    line->setColor(Palette::secondary);
    status->setText(QString());
    if (retry->hasFocus())
        drop->setFocus(Qt::OtherFocusReason);
    retry->hide();
}

bool SettingsView::holdsRows() const
{
    // The window knows whether the pointer is over it (another window over it takes it away).
    if (!isVisible() || !window()->underMouse())
        return false;
    const QPoint pointer = QCursor::pos();
    for (QWidget* block : std::as_const(m_parts->notSaved)) {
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
                focus && std::any_of(m_parts->notes.cbegin(), m_parts->notes.cend(), [focus](const auto& rows) {
                    return std::any_of(rows.cbegin(), rows.cend(), [focus](const Parts::NoteRow& row) {
                        return row.saved && row.widget->isAncestorOf(focus);
                    });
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

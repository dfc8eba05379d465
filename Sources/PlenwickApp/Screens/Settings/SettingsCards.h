#pragma once
// What the settings screen's section cards share, for the files of this folder only: the widgets
// the refresh keeps in step with the state (SettingsView::Parts) and the small builders of a
// card. Each card's builder, its actions and what it reads back live in a file of their own
// (ModulesCard, ProjectFoldersCard, ProtectedPathsCard, PermissionsCard, AutomationCard,
// UpdatesCard, LanguageCard, PrivacyCard); SettingsView.cpp keeps the frame and the refresh. GUI
// thread only.

#include "Screens/Settings/SettingsView.h"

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
#include "InterfaceText.h"
#include "Route.h"
#include "Screens/ScreenParts.h"
#include "Screens/Frame/ScreenScaffold.h"
#include "Screens/Settings/SettingsLogic.h"
#include "Screens/Settings/SettingsParts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace plenwick {

namespace SettingsCards {

using ScreenParts::wrapping;

// A card of radius 13 around a column with `spacing` and `inset` on every side.
inline CardSurface* card(const QString& name, QVBoxLayout*& column, int spacing, int inset)
{
    auto* surface = new CardSurface(13);
    surface->setObjectName(name);
    column = ScreenParts::column(surface, spacing, inset);
    return surface;
}

inline QWidget* boxOf(QLayout* layout)
{
    auto* box = new QWidget;
    layout->setContentsMargins(0, 0, 0, 0);
    box->setLayout(layout);
    return box;
}

// The nearest stop of the Tab chain before (`step` -1) or after (1) `holder`, outside it; after it,
// only one that can take the keyboard now.
inline QWidget* stopBeside(QWidget* holder, int step)
{
    for (QWidget* w = step < 0 ? holder->previousInFocusChain() : holder->nextInFocusChain();
         w && w != holder->window(); w = step < 0 ? w->previousInFocusChain() : w->nextInFocusChain()) {
        if (holder->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (step < 0 || (w->isVisibleTo(w->window()) && w->isEnabled()))
            return w;
    }
    return nullptr;
}

// Brings the chips `holder`'s flow shows to those named `wanted` (their objectNames), in that
// order, hiding the holder when none is wanted, and answers them in that order: a chip shown
// already stays as it is, one no longer wanted goes and only one not shown yet is made (`make`,
// given its place in `wanted`), so that a change of a long list makes one chip, not every one.
// The remove buttons of the chips made stand in the Tab order where their chips stand (a widget
// made later would otherwise come after everything else in its window), and the keyboard on a
// chip that goes lands on the chip now in its place, else the last one, else on what follows them.
inline QList<PathChip*> syncChips(QWidget* holder, const QStringList& wanted,
                                  const std::function<PathChip*(qsizetype)>& make)
{
    QLayout* flow = holder->layout();
    QList<PathChip*> shown;
    QHash<QString, PathChip*> byName;
    for (int i = 0; i < flow->count(); ++i) {
        if (auto* chip = qobject_cast<PathChip*>(flow->itemAt(i)->widget())) {
            shown.append(chip);
            byName.insert(chip->objectName(), chip);
        }
    }
    QList<PathChip*> next;
    next.reserve(wanted.size());
    QList<qsizetype> made;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        PathChip* chip = byName.take(wanted.at(i));
        if (!chip) {
            chip = make(i);
            made.append(i);
        }
        next.append(chip);
    }
    holder->setVisible(!next.isEmpty());
    if (next == shown)
        return next;

    const QSet<PathChip*> gone(byName.cbegin(), byName.cend());
    // The keyboard on a chip that goes.
    QWidget* focus = QApplication::focusWidget();
    qsizetype place = -1;
    for (qsizetype i = 0; focus && i < shown.size(); ++i) {
        if (gone.contains(shown.at(i)) && shown.at(i)->isAncestorOf(focus))
            place = i;
    }
    // The flow takes the chips anew in their order; those it had keep their items (and the sizes
    // those keep).
    QHash<QWidget*, QLayoutItem*> items;
    while (flow->count() > 0) {
        QLayoutItem* item = flow->takeAt(flow->count() - 1);
        auto* chip = qobject_cast<PathChip*>(item->widget());
        if (chip && !gone.contains(chip))
            items.insert(chip, item);
        else
            delete item;
    }
    for (PathChip* chip : next) {
        if (QLayoutItem* item = items.take(chip))
            flow->addItem(item);
        else
            flow->addWidget(chip);
    }
    for (const qsizetype i : made)
        next.at(i)->show(); // at once, not a turn of the event loop later
    // The chips kept keep their order, and their places in the Tab chain, unless the list moved
    // them.
    QList<PathChip*> keptBefore = shown;
    keptBefore.removeIf([&gone](PathChip* chip) { return gone.contains(chip); });
    QList<PathChip*> keptAfter = next;
    for (auto at = made.crbegin(); at != made.crend(); ++at)
        keptAfter.removeAt(*at);
    const bool reordered = keptBefore != keptAfter;
    for (qsizetype i = 0, m = 0; i < next.size(); ++i) {
        const bool isNew = m < made.size() && made.at(m) == i;
        m += isNew ? 1 : 0;
        if (!isNew && !reordered)
            continue;
        QWidget* previous = i == 0 ? stopBeside(holder, -1) : next.at(i - 1)->removeButton();
        if (QWidget* remove = next.at(i)->removeButton(); remove && previous)
            QWidget::setTabOrder(previous, remove);
    }
    if (place >= 0) {
        // Moved before the old chips go, so that their going moves it nowhere else.
        QWidget* landing = next.isEmpty() ? stopBeside(holder, 1)
                                          : next.at(std::min<qsizetype>(place, next.size() - 1))->removeButton();
        if (landing && !landing->hasFocus())
            landing->setFocus(Qt::OtherFocusReason);
    }
    for (PathChip* chip : gone) {
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    return next;
}

// A list of path chips (the project folders, the protected paths): where they stand, and what they
// show now: the entries, each one's mark of a change not saved, and each one's chip.
struct ChipList {
    // The chips' flow (spacing 6, line spacing 6, from the leading edge), hidden while it has none.
    QWidget* holder = []() {
        auto* flow = new QWidget;
        flow->setLayout(new FlowLayout(6, 6, Qt::AlignLeft));
        flow->layout()->setContentsMargins(0, 0, 0, 0);
        return flow;
    }();
    std::optional<QStringList> shown;
    QHash<QString, QString> marks;
    QHash<QString, PathChip*> chipOf;
};

// Shows `entries` as `list`'s chips (objectName `prefix` and the entry; `make` makes one), each
// marked as the standing changes of the list's setting `key` say (what a reader hears, "not saved,
// protected all the same", worked out once a kind of change). Most changes move neither the list
// nor its marks; one that moves only marks draws those chips again, and one that moves the list
// makes and takes away only its own chips (syncChips).
inline void showChips(ChipList& list, const QStringList& entries, const QList<SettingsChanges::Standing>& standing,
                      const QString& key, const QString& prefix, const std::function<PathChip*(const QString&)>& make)
{
    QHash<QString, QString> marks;
    std::optional<QString> adds;
    std::optional<QString> takes;
    for (const SettingsChanges::Standing& change : standing) {
        if (change.asked.key != key)
            continue;
        std::optional<QString>& mark = change.asked.adds ? adds : takes;
        if (!mark)
            mark = SettingsChanges::markFor(change);
        marks.insert(change.asked.entry, *mark);
    }
    if (entries == list.shown) {
        for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
            if (PathChip* chip = list.chipOf.value(it.key()); chip && list.marks.value(it.key()) != it.value())
                chip->setNotSaved(it.value());
        }
        for (auto it = list.marks.cbegin(); it != list.marks.cend(); ++it) {
            if (PathChip* chip = list.chipOf.value(it.key()); chip && !marks.contains(it.key()))
                chip->setNotSaved(QString());
        }
        list.marks = marks;
        return;
    }
    QStringList names;
    names.reserve(entries.size());
    for (const QString& entry : entries)
        names.append(prefix + entry);
    const QList<PathChip*> chips =
        syncChips(list.holder, names, [&make, &entries](qsizetype i) { return make(entries.at(i)); });
    list.shown = entries;
    list.marks = marks;
    list.chipOf.clear();
    for (qsizetype i = 0; i < chips.size(); ++i) {
        list.chipOf.insert(entries.at(i), chips.at(i));
        chips.at(i)->setNotSaved(marks.value(entries.at(i)));
    }
}

} // namespace SettingsCards

// The widgets the refresh keeps in step with the state.
struct SettingsView::Parts {
    struct ModuleRow {
        ModuleID id;
        StyledLabel* status;
        // "not saved", under the name.
        StyledLabel* mark;
        SwitchToggle* toggle;
    };
    QList<ModuleRow> moduleRows;
    SectionLabel* moduleCount = nullptr;
    // The modules without a place here whose folders this home holds, read as the card is made.
    QSet<ModuleID> modulesFoundHere;

    SettingsCards::ChipList projectChips;
    StyledLabel* noProjectFolders = nullptr;
    StyledLabel* rootError = nullptr;

    SettingsCards::ChipList protectedChips;
    StyledLabel* protectedError = nullptr;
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
    StyledLabel* lastRunLabel = nullptr;
    // When the last scheduled run ran, as last read.
    std::optional<QDateTime> lastRun;
    StyledLabel* runFailed = nullptr;
    StyledLabel* heldBack = nullptr;

    StyledLabel* lastCheck = nullptr;
    AccentButton* checkNow = nullptr;

    PickerSlot* language = nullptr;
    QWidget* restartNote = nullptr;

    WhyDisclosure* privacyMore = nullptr;
    QList<SwitchToggle*> switches;

    // Each card's changes not saved, by the card's objectName: where they are named, and the rows
    // named there now, in the order shown (by serial).
    QHash<QString, QWidget*> notSaved;
    struct NoteRow {
        quint64 serial = 0;
        QWidget* widget = nullptr;
        SettingsChanges::Asked asked;
        // The change as its row was last drawn, and whether it was being written again.
        std::optional<SettingsChanges::Standing> drawn = std::nullopt;
        bool retrying = false;
        // The file took it while the row was held: it stays, shown as saved, until let go.
        bool saved = false;
    };
    QHash<QString, QList<NoteRow>> notes;
    // The changes dropped here whose rows have not gone yet: they never stay as saved.
    QSet<quint64> dropped;
    // Why the record of changes not saved could not be written, as the rows say it.
    std::optional<QString> recordNotKeptDrawn;
    // Rows are held: the cards keep their heights, and the pointer and the keyboard are watched
    // for leaving.
    bool cardsHeld = false;
    QTimer* holdWatch = nullptr;
    // The changes the user asked to save again: told again once that ended, if they still stand.
    QSet<quint64> retried;
    // The automation switches and their marks of a change not saved, by the switch's objectName.
    QHash<QString, QWidget*> switchControls;
    QHash<QString, StyledLabel*> switchMarks;

    // Per kind of change (SettingsView::Change): how many were asked for and have not landed,
    // and whether one of them was not taken since the last one landed.
    std::array<int, SettingsView::changeKinds> pending{};
    std::array<bool, SettingsView::changeKinds> refused{};

    // What the screen has still to draw (SettingsView::later): something, the controls read again,
    // and whether the drawing is already asked for the end of this turn; and whether it is being
    // drawn now.
    bool dirty = false;
    bool readAgain = false;
    bool queued = false;
    bool flushing = false;
    // Since the screen was last drawn.
    QElapsedTimer sinceDrawn;
};

} // namespace plenwick

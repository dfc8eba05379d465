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
#include "Screens/Settings/ChipFlow.h"
#include "Screens/Settings/NotSavedList.h"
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

// Shows `entries` as `flow`'s chips, each marked as the standing changes of the list's setting
// `key` say (what a reader hears, "not saved, protected all the same", worked out once a kind of
// change). Most changes move neither the list nor its marks; one that moves only marks draws those
// chips again, and one that moves the list makes and takes away only its own chips (ChipFlow).
inline void showChips(ChipFlow& flow, const QStringList& entries, const QList<SettingsChanges::Standing>& standing,
                      const QString& key)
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
    flow.setEntries(entries, marks);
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

    ChipFlow* projectChips = nullptr;
    StyledLabel* noProjectFolders = nullptr;
    StyledLabel* rootError = nullptr;

    ChipFlow* protectedChips = nullptr;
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

    // Each card's changes not saved, by the card's objectName: where they are named.
    QHash<QString, NotSavedList*> notSaved;
    // The changes dropped here whose rows have not gone yet: they never stay as saved.
    QSet<quint64> dropped;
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

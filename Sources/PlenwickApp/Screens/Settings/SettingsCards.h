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
#include <QHBoxLayout>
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

// Puts `chips` in place of the chips `holder`'s flow held, hiding the holder when there are none.
// Their remove buttons stand in the Tab order where the holder stands (a widget made later would
// otherwise come after everything else in its window), and the keyboard on a chip that goes lands
// on the chip now in its place, else the last one, else on what follows them.
inline void replaceChips(QWidget* holder, const QList<PathChip*>& chips)
{
    QLayout* flow = holder->layout();
    QWidget* focus = QApplication::focusWidget();
    const bool hadKeyboard = focus && holder->isAncestorOf(focus);
    QList<QWidget*> old;
    int place = -1;
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* chip = item->widget()) {
            if (hadKeyboard && chip->isAncestorOf(focus))
                place = int(old.size());
            old.append(chip);
        }
        delete item;
    }
    QWidget* previous = stopBeside(holder, -1);
    for (PathChip* chip : chips) {
        flow->addWidget(chip);
        chip->show(); // at once, not a turn of the event loop later
        if (QWidget* remove = chip->removeButton(); remove && previous) {
            QWidget::setTabOrder(previous, remove);
            previous = remove;
        }
    }
    holder->setVisible(!chips.isEmpty());
    if (hadKeyboard) {
        // Moved before the old chips go, so that their going moves it nowhere else.
        QWidget* next = chips.isEmpty()
            ? stopBeside(holder, 1)
            : chips.at(std::min<qsizetype>(std::max(place, 0), chips.size() - 1))->removeButton();
        if (next)
            next->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* chip : old) {
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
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

    QWidget* projectChips = nullptr;
    std::optional<QStringList> projectChipsShown;
    StyledLabel* noProjectFolders = nullptr;
    StyledLabel* rootError = nullptr;

    QWidget* protectedChips = nullptr;
    std::optional<QStringList> protectedChipsShown;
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
    StyledLabel* lastRun = nullptr;
    StyledLabel* runFailed = nullptr;
    StyledLabel* heldBack = nullptr;

    StyledLabel* lastCheck = nullptr;
    AccentButton* checkNow = nullptr;

    PickerSlot* language = nullptr;
    QWidget* restartNote = nullptr;

    WhyDisclosure* privacyMore = nullptr;
    QList<SwitchToggle*> switches;

    // Each card's changes not saved, by the card's objectName: where they are named; and the
    // changes named there now, by serial.
    QHash<QString, QWidget*> notSaved;
    QList<std::pair<quint64, SettingsChanges::Asked>> notSavedAsked;
    // The changes the user asked to save again: told again once that ended, if they still stand.
    QSet<quint64> retried;
    // The automation switches' marks of a change not saved, by the switch's objectName.
    QHash<QString, StyledLabel*> switchMarks;

    // Per kind of change (SettingsView::Change): how many were asked for and have not landed,
    // and whether one of them was not taken since the last one landed.
    std::array<int, SettingsView::changeKinds> pending{};
    std::array<bool, SettingsView::changeKinds> refused{};
};

} // namespace plenwick

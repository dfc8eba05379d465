#pragma once
// The rules of the clean-up screen that need no drawing: which findings are visible, which one
// the inspector explains, the note on selected findings the list hides, the order of a group's
// rows and its header amount, the selection bar's colour and enabling, and everything the
// inspector card shows of one finding. Pure functions of their arguments (and the interface
// language); the screen calls them on the GUI thread and only draws what they answer.

#include "DesignSystem/Palette.h"
#include "Model/CleanupFilter.h"
#include "Model/CleanupItem.h"
#include "Model/ModuleResult.h"
#include "Model/ScanReport.h"
#include "Model/SearchQuery.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace plenwick::CleanupLogic {

// The report's installed modules, each holding only its findings that pass `filter` and the
// search text, in stored order; groups left empty are dropped. Empty without a report.
QList<ModuleResult> visibleModules(const std::optional<ScanReport>& report, CleanupFilter filter,
                                   const QString& searchText);
// The same, matching the search against `texts`, the report's findings folded once (a finding
// they do not hold is folded on the spot).
QList<ModuleResult> visibleModules(const std::optional<ScanReport>& report, CleanupFilter filter,
                                   const QString& searchText, const ReportSearchTexts& texts);

// The visible findings, group by group, each group in stored order.
QList<CleanupItem> visibleItems(const QList<ModuleResult>& visible);

// The finding the inspector holds after a filter, search or report change: none when nothing
// is visible; the visible finding with the inspected identifier (the current report's copy);
// else the largest visible finding whose displayed title equals the search text (so pointing
// at "api" never explains a larger "api-gateway"); else the largest visible finding. Of equal
// sizes the earliest in visible order wins.
std::optional<CleanupItem> updateInspector(const QList<ModuleResult>& visible,
                                           const std::optional<CleanupItem>& inspected, const QString& searchText);

// What the inspector shows: the inspected finding, or while none is held the largest visible.
std::optional<CleanupItem> shownFinding(const QList<ModuleResult>& visible,
                                        const std::optional<CleanupItem>& inspected);

// The identifiers of the visible findings.
QSet<QString> visibleIDs(const QList<ModuleResult>& visible);
// Selected findings of the report (`selectedItems`, stale identifiers already left out) that
// the list does not show.
int hiddenSelectionCount(const QList<CleanupItem>& selectedItems, const QSet<QString>& visibleIDs);
// The note above the list, or empty for a count of 0.
QString hiddenSelectionNote(int count);

// A group's findings as its rows stand: largest first, equal sizes in the group's own order.
QList<CleanupItem> rowOrder(const ModuleResult& group);
// Allocated bytes of the group's findings that are selected and can go from here.
quint64 selectedBytes(const ModuleResult& group, const QSet<QString>& selection);
// "nothing to reclaim" for a group of protected findings only, else "<selected> of
// <reclaimable> selected", both over the group's visible findings.
QString headerSummary(const ModuleResult& group, const QSet<QString>& selection);
// The same from the two sums: `selected` bytes of the `reclaimable` ones.
QString headerSummary(quint64 selected, quint64 reclaimable);

// The selection bar's amount: accent while nothing but safe findings is selected.
DynamicColor amountColour(const QList<CleanupItem>& selectedItems);
// "Clean" needs something of the report selected and the engine free.
bool cleanEnabled(const QList<CleanupItem>& selectedItems, bool canScan);

// How the selection bar shares its width (inside its insets) among the selected amount, the
// "selected of … reclaimable" phrase and the three buttons, 14 apart (the amount and the phrase
// 7). The amount is the figure the screen exists for: it keeps its whole width first. While
// everything fits the buttons keep their padding and the phrase its one line; else the buttons
// give up padding, the same on each, down to kMinimumButtonPadding beside their text; only then
// does the phrase wrap, in what is left.
struct SelectionBarLayout {
    static constexpr qreal kSpacing = 14;
    static constexpr qreal kAmountSpacing = 7;
    static constexpr qreal kButtonPadding = 16;
    static constexpr qreal kMinimumButtonPadding = 8;

    qreal phraseWidth = 0;    // the room the phrase is laid out in: its own width while it fits
    bool phraseWraps = false; // narrower than the phrase: it takes more than one line
    qreal buttonPadding = kButtonPadding;
    bool operator==(const SelectionBarLayout&) const = default;
};
SelectionBarLayout selectionBarLayout(qreal width, qreal amount, qreal phrase, const QList<qreal>& buttonTexts);

// Why a finding is held back (CleanupItem::isHeldBack), as the scan found it, escaped for
// display: what its rows and tile tell a reader and its row and inspector show; none for a
// finding that is not held back.
std::optional<QString> heldBackReason(const CleanupItem& item);

// The second line of a finding's row: its detail, or, for one held back, why (in the warning
// colour), so the row says so before anything is confirmed.
struct RowDetail {
    QString text; // escaped for display
    bool warns = false;
    bool operator==(const RowDetail&) const = default;
};
RowDetail rowDetail(const CleanupItem& item);

// The scanned project a project finding belongs to.
std::optional<Project> project(const CleanupItem& item, const std::optional<ScanReport>& report);

// Paths and command lines as one visible line each: control characters and the characters that
// reorder text are written as escapes ("\n", "\t", "\u202E"), and a backslash that would read
// as one is doubled; line feeds between the entries of `lines` stay line feeds. Display only.
QString escapedForDisplay(const QString& text);
QString escapedLines(const QStringList& lines);

// Everything the inspector card shows of one finding, block by block; a block that does not
// apply is empty or absent.
struct Inspection {
    // Header.
    ModuleID module = ModuleID::xcode;
    QString moduleName;
    QString title;
    QString size;
    DynamicColor sizeColour;
    QString whatItIs;
    // Detail box (escaped).
    QString detail;
    // Classification box: the class, or held back (with a dashed edge, as the size map draws it).
    QString classHeadline;
    DynamicColor classDot;
    DynamicColor classText;
    DynamicColor classFill;
    std::optional<DynamicColor> classDashedEdge;
    // Project safety (compact): only when the finding's project was audited.
    std::optional<ProjectSafety> safety;
    // What happens next: symbol and sentence only for a removable finding; the command line
    // (escaped) only for a command.
    QString consequenceSymbol;
    QString consequence;
    std::optional<QString> commandLine;
    // Only for a finding held back: what that means for the finding (an interface text,
    // localised) and the scan's reason (escaped), shown under its headline.
    std::optional<QString> toolNote;
    std::optional<QString> toolReason;
    QString whatHappensNext;
    // How it comes back.
    std::optional<Regeneration> regeneration;
    DynamicColor regenerationFill;
    // The disclosure and its evidence.
    QString disclosureTitleKey; // an interface key: "Details" or "Why?"
    std::optional<QString> whySuggested;
    QList<SafetySignal> reassuring;
    QList<Fact> facts;
    QString measurement;
    QString activity;
    // Only for a finding removed by deleting paths: its paths (escaped), or its detail.
    std::optional<QString> paths;
};
Inspection inspection(const CleanupItem& item, const std::optional<ScanReport>& report);

// The consequence of removing one finding, as the inspector and the confirm sheet word it:
// a command first, then review (Trash), else deleted outright. Interface keys, localised.
QString consequenceSentence(const CleanupItem& item);
QString consequenceSymbol(const CleanupItem& item);

} // namespace plenwick::CleanupLogic

/*
 * Implements the clean-up screen's rules as free functions over the report, filter, search text
 * and selection; none of them keeps state between calls. visibleModules narrows the report to what
 * the list shows, and visibleItems, updateInspector and shownFinding choose the explained finding
 * from that result, using largest as the shared search that breaks ties by order. The selection
 * helpers sum, colour and enable what is selected, and selectionBarLayout divides the bar's width.
 * inspection gathers every field the inspector card draws, passing details, paths and command
 * lines through escapedForDisplay so invisible or reordering characters become visible escapes.
 */
#include "Screens/Cleanup/CleanupLogic.h"

#include "DesignSystem/FindingStanding.h"
#include "InterfaceText.h"
#include "Model/ScanReport.h"
#include "Model/SearchQuery.h"
#include "DateText.h"
#include "Screens/ScreenParts.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/TextMarker.h"

#include <algorithm>

namespace plenwick::CleanupLogic {

namespace {

// The largest of `items` that `accept` lets through; the earliest of equal sizes.
template <typename Accept>
std::optional<CleanupItem> largest(const QList<CleanupItem>& items, Accept accept)
{
    // The strict comparison keeps the first of equal sizes: for sizes 5, 8, 8 the item at index 1
    // wins.
    const CleanupItem* best = nullptr;
    for (const CleanupItem& item : items) {
        if (accept(item) && (!best || item.measurement.allocatedBytes > best->measurement.allocatedBytes))
            best = &item;
    }
    // The pointer points into items, so the winner is copied out before returning.
    return best ? std::optional<CleanupItem>(*best) : std::nullopt;
}

// Characters that change how the text around them is ordered or joined, invisible themselves.
bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString hex4(uint code)
{
    return QStringLiteral("\\u") + QString::number(code, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

QList<ModuleResult> visibleModules(const std::optional<ScanReport>& report, CleanupFilter filter,
                                   const QString& searchText)
{
    // Passes a default-constructed ReportSearchTexts, so any finding it does not hold is matched
    // directly against the item.
    return visibleModules(report, filter, searchText, ReportSearchTexts());
}

QList<ModuleResult> visibleModules(const std::optional<ScanReport>& report, CleanupFilter filter,
                                   const QString& searchText, const ReportSearchTexts& texts)
{
    QList<ModuleResult> visible;
    if (!report)
        return visible;
    const SearchQuery query(searchText);
    // With no search words, every finding passes the text test and no folded text is looked up.
    const bool everyText = query.words.isEmpty();
    // Index loops rather than range loops, because folded texts are looked up by module and item
    // position in the report.
    for (qsizetype m = 0; m < report->modules.size(); ++m) {
        const ModuleResult& module = report->modules[m];
        if (!ScanReport::isInstalled(module))
            continue;
        QList<CleanupItem> kept;
        for (qsizetype i = 0; i < module.items.size(); ++i) {
            const CleanupItem& item = module.items[i];
            if (!includes(filter, item.classification))
                continue;
            const SearchText* folded = everyText ? nullptr : texts.find(m, i);
            if (everyText || (folded ? query.matches(*folded) : query.matches(item)))
                kept.append(item);
        }
        if (!kept.isEmpty())
            visible.append(ModuleResult(module.moduleID, kept, module.unreachable, module.isToolchainInstalled));
    }
    return visible;
}

QList<CleanupItem> visibleItems(const QList<ModuleResult>& visible)
{
    QList<CleanupItem> items;
    for (const ModuleResult& group : visible)
        items.append(group.items);
    return items;
}

std::optional<CleanupItem> updateInspector(const QList<ModuleResult>& visible,
                                           const std::optional<CleanupItem>& inspected, const QString& searchText)
{
    // Priority order: nothing visible gives none, then the inspected identifier, then an exact
    // title match, then the largest finding.
    const QList<CleanupItem> items = visibleItems(visible);
    if (items.isEmpty())
        return std::nullopt;
    if (inspected) {
        // Returns the visible copy, not inspected, so a new report's measurement replaces the old
        // one.
        for (const CleanupItem& item : items) {
            if (item.id == inspected->id)
                return item;
        }
    }
    // Trimmed exact equality: a search of " api " points at a finding titled "api" and never at
    // "api-gateway".
    const QString pointedAt = searchText.trimmed();
    if (!pointedAt.isEmpty()) {
        if (auto titled = largest(items, [&](const CleanupItem& item) { return item.title() == pointedAt; }))
            return titled;
    }
    return largest(items, [](const CleanupItem&) { return true; });
}

std::optional<CleanupItem> shownFinding(const QList<ModuleResult>& visible, const std::optional<CleanupItem>& inspected)
{
    // The inspected finding is returned as it stands, without checking that it is still visible.
    if (inspected)
        return inspected;
    return largest(visibleItems(visible), [](const CleanupItem&) { return true; });
}

QSet<QString> visibleIDs(const QList<ModuleResult>& visible)
{
    QSet<QString> ids;
    for (const ModuleResult& group : visible) {
        for (const CleanupItem& item : group.items)
            ids.insert(item.id);
    }
    return ids;
}

int hiddenSelectionCount(const QList<CleanupItem>& selectedItems, const QSet<QString>& visibleIDs)
{
    int hidden = 0;
    for (const CleanupItem& item : selectedItems) {
        // Compares by identifier, so a selected finding counts as hidden whenever the current
        // filter or search leaves it out.
        if (!visibleIDs.contains(item.id))
            ++hidden;
    }
    return hidden;
}

QString hiddenSelectionNote(int count)
{
    // Zero, and any negative count, give the empty string, so no note is shown.
    if (count < 1)
        return {};
    return plenwick::text("Clean also includes what is selected outside this filter: %@.", {Plural::items(count)});
}

QList<CleanupItem> rowOrder(const ModuleResult& group)
{
    return ScanReport::largestFirst(group.items);
}

quint64 selectedBytes(const ModuleResult& group, const QSet<QString>& selection)
{
    quint64 total = 0;
    for (const CleanupItem& item : group.items) {
        // A selected identifier counts only if the item is also selectable; a held-back finding
        // adds nothing even while its identifier is in the selection.
        if (item.isSelectable() && selection.contains(item.id))
            total += item.measurement.allocatedBytes;
    }
    return total;
}

QString headerSummary(const ModuleResult& group, const QSet<QString>& selection)
{
    return headerSummary(selectedBytes(group, selection), group.reclaimableBytes());
}

QString headerSummary(quint64 selected, quint64 reclaimable)
{
    // A reclaimable total of 0 answers "nothing to reclaim" regardless of the selected figure.
    if (reclaimable == 0)
        return engineText("nothing to reclaim");
    return engineText("%@ of %@ selected", {ByteFormat::short_(selected), ByteFormat::short_(reclaimable)});
}

DynamicColor amountColour(const QList<CleanupItem>& selectedItems)
{
    // all_of is true for an empty list, so an empty selection also gets the accent.
    const bool onlySafe = std::all_of(selectedItems.begin(), selectedItems.end(), [](const CleanupItem& item) {
        return item.classification == Classification::safe;
    });
    return onlySafe ? Palette::accent : Palette::primary;
}

bool cleanEnabled(const QList<CleanupItem>& selectedItems, bool canScan)
{
    return !selectedItems.isEmpty() && canScan;
}

SelectionBarLayout selectionBarLayout(qreal width, qreal amount, qreal phrase, const QList<qreal>& buttonTexts)
{
    using L = SelectionBarLayout;
    qreal texts = 0;
    for (const qreal text : buttonTexts)
        texts += text;
    // Two paddings per button, left and right. Example: button texts 40, 50 and 60 give texts 150,
    // paddings 6 and gaps 42.
    const qreal paddings = 2 * qreal(buttonTexts.size());
    const qreal gaps = L::kSpacing * qreal(buttonTexts.size());
    // What the buttons leave the amount and the phrase at a given padding.
    const auto left = [&](qreal padding) {
        // Continuing the example with width 500 and amount 80: left(p) = 500 − 150 − 6p − 42 − 80
        // − 7 = 221 − 6p, so left(16) = 125 and left(8) = 173.
        return width - texts - paddings * padding - gaps - amount - L::kAmountSpacing;
    };
    L layout;
    // A phrase of 100 fits within 125: full padding and one line.
    if (phrase <= left(L::kButtonPadding)) {
        layout.phraseWidth = phrase;
        return layout;
    }
    // Requires buttons, both because padding cannot shrink without them and because paddings is
    // the divisor below. A phrase of 150 falls in this case.
    if (paddings > 0 && phrase <= left(L::kMinimumButtonPadding)) {
        // The padding that just fits the phrase, in whole pixels so the buttons stay crisp.
        const qreal deficit = phrase - left(L::kButtonPadding);
        // For the phrase of 150: deficit 25, ceil(25 / 6) = 5, padding 16 − 5 = 11, and left(11) =
        // 155 holds the phrase.
        layout.buttonPadding = std::max(L::kMinimumButtonPadding, L::kButtonPadding - std::ceil(deficit / paddings));
        layout.phraseWidth = phrase;
        return layout;
    }
    layout.buttonPadding = paddings > 0 ? L::kMinimumButtonPadding : L::kButtonPadding;
    // A phrase of 200 exceeds 173: padding 8, and the phrase wraps in floor(173) = 173. The result
    // is clamped at 0 when the amount and buttons already overflow the width.
    layout.phraseWidth = std::max<qreal>(0, std::floor(left(layout.buttonPadding)));
    layout.phraseWraps = true;
    return layout;
}

std::optional<Project> project(const CleanupItem& item, const std::optional<ScanReport>& report)
{
    // Findings without a project path, or a missing report, have no project.
    if (!item.projectPath || !report)
        return std::nullopt;
    for (const Project& candidate : report->projects) {
        // The first project whose path equals the finding's project path.
        if (candidate.path == *item.projectPath)
            return candidate;
    }
    return std::nullopt;
}

QString escapedForDisplay(const QString& text)
{
    QString out;
    // Escapes only lengthen the text, so the original size is a lower bound for the reservation.
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        // Named escapes come first. The backslash is doubled so that a literal "\n" in a path
        // reads "\\n" and cannot be taken for an escaped line feed.
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || isBidiControl(c))
            out += hex4(c);
        else
            out += qc;
    }
    return out;
}

QString escapedLines(const QStringList& lines)
{
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString& line : lines)
        escaped.append(escapedForDisplay(line));
    // Each entry is escaped on its own, then the entries are joined with real line feeds, so one
    // path shows per line.
    return escaped.join(u'\n');
}

QString consequenceSentence(const CleanupItem& item)
{
    // The command check comes first, so a command removal of a review finding is still worded as
    // permanent.
    if (item.removal.isCommand())
        return plenwick::text("Permanent removal through the tool; no Trash undo");
    if (item.classification == Classification::review)
        return plenwick::text("Move to Trash");
    return plenwick::text("Delete permanently");
}

QString consequenceSymbol(const CleanupItem& item)
{
    if (item.removal.isCommand())
        return QStringLiteral("terminal");
    if (item.classification == Classification::review)
        return QStringLiteral("trash");
    return QStringLiteral("xmark.bin");
}

std::optional<QString> heldBackReason(const CleanupItem& item)
{
    if (!item.isHeldBack())
        return std::nullopt;
    // The scan's text for why the tool is unavailable, escaped.
    return escapedForDisplay(*item.toolUnavailable);
}

RowDetail rowDetail(const CleanupItem& item)
{
    // For a held-back finding the reason replaces the detail and the row warns.
    if (const std::optional<QString> reason = heldBackReason(item))
        return RowDetail{*reason, true};
    return RowDetail{escapedForDisplay(item.detail()), false};
}

Inspection inspection(const CleanupItem& item, const std::optional<ScanReport>& report)
{
    Inspection result;
    result.module = item.moduleID;
    result.moduleName = displayName(item.moduleID);
    result.title = item.title();
    result.size = ByteFormat::short_(item.measurement.allocatedBytes);
    result.whatItIs = item.explanation.whatItIs();
    result.detail = escapedForDisplay(item.detail());

    // The standing's colour (size and dot), headline and box fill: a finding held back wears the
    // look the size map gives it, not its class's, which it cannot act on from here.
    struct Look {
        DynamicColor colour;
        QString headline;
        DynamicColor fill;
    };
    const Standing standing = FindingStanding::of(item);
    // Held back outranks the class. After it come safe, then review; any other class falls through
    // to "Never removed".
    const Look look = standing == Standing::heldBack
        ? Look{FindingStanding::heldBackColour(), engineText("Held back"), FindingStanding::fill(standing)}
        : item.classification == Classification::safe
        ? Look{Palette::accent, engineText("Safe to remove"), Palette::accentSoft}
        : item.classification == Classification::review
        ? Look{Palette::warn, engineText("Decide for yourself"), Palette::warnSoft}
        : Look{Palette::strong, engineText("Never removed"), Palette::hover};
    // The dot may be a quiet grey; the size is text, and reads as text must.
    result.sizeColour = standing == Standing::safe || standing == Standing::review
        ? look.colour
        : FindingStanding::textColour(standing);
    result.classDot = look.colour;
    result.classHeadline = look.headline;
    result.classFill = look.fill;
    // The headline's text colour always comes from the standing, never from the class.
    result.classText = FindingStanding::textColour(standing);
    // Only the held-back standing sets the dashed edge, the note and the reason.
    if (standing == Standing::heldBack) {
        result.classDashedEdge = FindingStanding::heldBackColour();
        // True of every cause: the tool is missing, found where another account can change it,
        // or it would act where Plenwick did not measure.
        result.toolNote = plenwick::text("Plenwick will not run the command that removes it here, so it cannot be "
                                         "selected and an automatic clean-up passes it over.");
        result.toolReason = heldBackReason(item);
    }

    const std::optional<Project> owner = project(item, report);
    // Safety and its reassuring signals come only when the owning project is found and was
    // audited.
    if (owner && owner->safety) {
        result.safety = owner->safety;
        result.reassuring = owner->safety->reassuring();
    }

    // A protected finding gets no consequence and no command line, so its next-step block holds
    // only the label and the sentence.
    if (item.classification != Classification::protected_) {
        result.consequenceSymbol = consequenceSymbol(item);
        result.consequence = consequenceSentence(item);
        if (item.removal.isCommand())
            result.commandLine = escapedForDisplay(item.removal.description());
    }
    result.whatHappensNext = item.explanation.whatHappensNext();

    result.regeneration = item.explanation.regeneratedBy;
    // A regeneration by command gets the accent-soft fill; any other, or none, gets sunken.
    result.regenerationFill =
        result.regeneration && result.regeneration->isCommand() ? Palette::accentSoft : Palette::sunken;

    result.disclosureTitleKey =
        item.classification == Classification::protected_ ? PLENWICK_TEXT("Details") : PLENWICK_TEXT("Why?");
    result.whySuggested = item.explanation.whySuggested();
    result.facts = item.explanation.facts;
    const DirectoryMeasurement& m = item.measurement;
    // Always filled: allocated and logical sizes, then the measurement's provenance.
    result.measurement = engineText(
        "Allocated: %@ · Logical: %@ — %@. Shared hard links counted once within the measurement; savings can "
        "differ.",
        {ByteFormat::short_(m.allocatedBytes), ByteFormat::short_(m.logicalBytes), m.provenance()});
    // One of two sentences, depending on whether a newest-modification time was recorded.
    result.activity = m.newestModified
        ? engineText("Latest filesystem modification: %@. This does not prove the item is unused.",
                     {DateText::numericDateShortTime(*m.newestModified)})
        : engineText("No filesystem activity timestamp is available. In-use status is unknown.");
    // Paths appear only for deletions. An empty path list falls back to the escaped detail;
    // otherwise each path is escaped on its own line.
    if (const auto* deletion = item.removal.asDeletePaths())
        result.paths = deletion->paths.isEmpty() ? escapedForDisplay(item.detail()) : escapedLines(deletion->paths);
    return result;
}

} // namespace plenwick::CleanupLogic

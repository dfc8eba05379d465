/*
 * Turns a ScanReport and a few settings into the overview's texts, figures and panel choices, with
 * no widget involved. amounts fixes the four byte figures that segments, legendEntries and the
 * title, subtitle and button texts are built from. removable orders the findings, and listing cuts
 * any list into shown rows plus a rest whose bytes are summed apart for held-back findings;
 * protectedLines reuses listing for the rail. content and footnote decide what the discovery panel
 * shows for a mode and scope, and trend turns storage samples into a forecast and the newest rows.
 */
#include "Screens/Overview/OverviewLogic.h"

#include "DesignSystem/FindingStanding.h"
#include "DesignSystem/Palette.h"
#include "DateText.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Support/ByteFormat.h"
#include "Support/Plural.h"
#include "Support/Saturating.h"

#include <algorithm>
#include <cmath>

namespace plenwick::OverviewLogic {

Amounts amounts(const ScanReport& report)
{
    // Each of the four figures is a separate query on the report: safe and review from their
    // reclaimable bytes, held back from its own total, protected from its class total.
    return {report.reclaimableBytes(Classification::safe), report.reclaimableBytes(Classification::review),
            report.heldBackBytes(), report.bytes(Classification::protected_)};
}

QString heldBackNote(quint64 heldBack, qsizetype tools)
{
    return FindingStanding::heldBackNote(heldBack, tools);
}

qint64 fileCount(const ScanReport& report)
{
    qint64 count = 0;
    // Every module and every item counts, protected and zero-byte findings included.
    for (const ModuleResult& module : report.modules)
        for (const CleanupItem& item : module.items)
            count += item.measurement.fileCount;
    return count;
}

QString scanLine(const ScanReport& report, const QDateTime& now)
{
    const QString when = DateText::relative(report.finishedAt, now);
    const QString took = ByteFormat::seconds(report.duration);
    const qint64 files = fileCount(report);
    // With no counted files the sentence drops the count, e.g. "Scanned 5 minutes ago · took
    // 2.5s".
    if (files > 0)
        return text("Scanned %@ · %@ in %@", {when, Plural::files(files), took});
    return text("Scanned %@ · took %@", {when, took});
}

QString title(quint64 safe, quint64 review)
{
    // Safe bytes decide the headline first; review bytes only matter when nothing is safe, and
    // with both at 0 the plainest sentence remains.
    if (safe > 0)
        return text("%@ can go now", {ByteFormat::short_(safe)});
    if (review > 0)
        return text("Nothing is safe to remove right now");
    return text("Nothing to clean right now");
}

QString subtitle(quint64 safe, quint64 review)
{
    // Four cases by which amounts are above 0: both, safe only, review only, neither.
    if (safe > 0 && review > 0)
        return text("Your tools rebuild all of it when they need it. Another %@ is worth reviewing first.",
                    {ByteFormat::short_(review)});
    if (safe > 0)
        return text("Your tools rebuild all of it when they need it.");
    if (review > 0)
        return text("%@ can go once you have reviewed it.", {ByteFormat::short_(review)});
    return text("This scan found nothing that can be removed. Protected data always stays.");
}

Actions actions(quint64 safe, quint64 review)
{
    Actions result;
    // A button's text stays nullopt when its amount is 0, so with nothing found neither button
    // exists.
    if (review > 0)
        result.review = text("Review %@", {ByteFormat::short_(review)});
    if (safe > 0)
        result.clean = text("Clean the safe %@", {ByteFormat::short_(safe)});
    return result;
}

DynamicColor classColour(Classification classification)
{
    // The return after the switch is reached only by a value outside the three enumerators.
    switch (classification) {
    case Classification::safe:
        return Palette::accent;
    case Classification::review:
        return Palette::warn;
    case Classification::protected_:
        return Palette::strong;
    }
    return Palette::strong;
}

DynamicColor heldBackColour()
{
    return FindingStanding::heldBackColour();
}

QList<Ribbon::Segment> segments(const ScanReport& report)
{
    const Amounts a = amounts(report);
    // The order here is the ribbon's order; held back has no classification, so its segment is
    // keyed by the literal "heldBack".
    const QList<Ribbon::Segment> all{{rawValue(Classification::safe), a.safe, classColour(Classification::safe), false},
                                     {rawValue(Classification::review), a.review, classColour(Classification::review),
                                      false},
                                     {QStringLiteral("heldBack"), a.heldBack, heldBackColour(), false},
                                     {rawValue(Classification::protected_), a.protected_,
                                      classColour(Classification::protected_), false}};
    QList<Ribbon::Segment> result;
    // Zero-byte amounts are dropped, so a report holding only protected data yields a single
    // segment.
    for (const Ribbon::Segment& segment : all)
        if (segment.bytes > 0)
            result.append(segment);
    return result;
}

QString classLegendLabel(Classification classification)
{
    switch (classification) {
    case Classification::safe:
        return text("safe");
    case Classification::review:
        return text("to review");
    case Classification::protected_:
        return text("protected");
    }
    return {};
}

QList<LegendEntry> legendEntries(const ScanReport& report)
{
    const Amounts a = amounts(report);
    const auto entry = [](Classification classification, quint64 bytes) {
        return LegendEntry{classification, ByteFormat::short_(bytes), classLegendLabel(classification)};
    };
    // Safe and review always get an entry, even at 0 B; held back is added only when above 0 and
    // sits between review and protected.
    QList<LegendEntry> result{entry(Classification::safe, a.safe), entry(Classification::review, a.review)};
    if (a.heldBack > 0)
        result.append({std::nullopt, ByteFormat::short_(a.heldBack), text("held back")});
    result.append(entry(Classification::protected_, a.protected_));
    return result;
}

QString totalLine(const ScanReport& report)
{
    return text("%@ of developer data on this Mac", {ByteFormat::short_(report.developerBytes())});
}

QList<CleanupItem> removable(const ScanReport& report)
{
    // Held-back findings are not protected, so they stay in this list; only protected and
    // zero-byte findings are left out.
    return report.largestFirst(
        [](const CleanupItem& item) { return item.classification != Classification::protected_ && item.bytes() > 0; });
}

QString smallerItemsLine(int count, quint64 bytes, quint64 heldBack)
{
    // The held-back bytes are not part of `bytes`; listing sums them apart, so the two amounts
    // never overlap.
    QString line = Plural::smallerItems(count) + QStringLiteral(" · ") + ByteFormat::short_(bytes);
    // Read as the legend reads it: the amount, then what it is.
    if (heldBack > 0)
        line += QStringLiteral(" · ") + ByteFormat::short_(heldBack) + u' ' + text("held back");
    return line;
}

QString Listing::summary() const
{
    // An empty string when every item was shown, so the caller can hide the line.
    return restCount > 0 ? smallerItemsLine(restCount, restBytes, restHeldBackBytes) : QString();
}

Listing listing(const QList<CleanupItem>& items, int shown)
{
    Listing result;
    // With 12 items and shown 10, items 0 to 9 are shown and items 10 and 11 go to the rest; if
    // shown is at least the size, the rest stays empty, and if shown is 0 or less, everything goes
    // to the rest.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i < shown) {
            result.shown.append(items[i]);
        } else {
            ++result.restCount;
            // The reference picks which sum this item's bytes go to, by whether it is held back.
            quint64& rest = items[i].isHeldBack() ? result.restHeldBackBytes : result.restBytes;
            rest = addSaturating(rest, items[i].bytes());
        }
    }
    return result;
}

Listing protectedLines(const QList<CleanupItem>& protectedItems)
{
    QList<CleanupItem> sized;
    // Zero-byte findings are removed before the cut, so they neither take one of the three lines
    // nor count in the rest.
    for (const CleanupItem& item : protectedItems)
        if (item.bytes() > 0)
            sized.append(item);
    return listing(sized, kProtectedLines);
}

QString rowAccessibleName(const CleanupItem& item)
{
    return FindingStanding::accessibleName(item);
}

QStringList modes()
{
    return {Mode::sizeMap, Mode::ageMap, Mode::largestItems, Mode::trend};
}

QString scopeLabel(SizeMap::Scope scope)
{
    return scope == SizeMap::Scope::removable ? text("Removable only") : text("Everything");
}

Content content(const QString& mode, SizeMap::Scope scope, const QList<CleanupItem>& listed)
{
    // Trend mode wins whatever is listed; an empty list then tells the two scopes apart, and both
    // map modes fall to Content::map.
    if (mode == Mode::trend)
        return Content::trend;
    if (listed.isEmpty())
        return scope == SizeMap::Scope::removable ? Content::nothingRemovable : Content::nothing;
    return mode == Mode::largestItems ? Content::largest : Content::map;
}

QList<Classification> legendClasses(const QList<CleanupItem>& listed)
{
    QList<Classification> result;
    // Walking allCases keeps the result in class order; a class whose only listed findings are
    // held back is left out.
    for (Classification classification : allCases<Classification>())
        if (std::any_of(listed.begin(), listed.end(), [&](const CleanupItem& item) {
                return item.classification == classification && !item.isHeldBack();
            }))
            result.append(classification);
    return result;
}

QList<SizeMap::AgeStep> legendAges(const QList<CleanupItem>& listed, const QDateTime& finishedAt)
{
    QSet<SizeMap::AgeStep> present;
    // The bands found are collected first and then emitted in allAgeSteps order, so the legend's
    // order never depends on the list's.
    for (const CleanupItem& item : listed)
        present.insert(SizeMap::ageStep(item.measurement.newestModified, finishedAt));
    QList<SizeMap::AgeStep> result;
    for (SizeMap::AgeStep step : SizeMap::allAgeSteps())
        if (present.contains(step))
            result.append(step);
    return result;
}

QString ageWord(SizeMap::AgeStep step)
{
    switch (step) {
    case SizeMap::AgeStep::recent:
        return text("Under 30 days");
    case SizeMap::AgeStep::months:
        return text("30–90 days");
    case SizeMap::AgeStep::old:
        return text("Over 90 days");
    case SizeMap::AgeStep::unknown:
        return text("Age unknown");
    }
    return {};
}

std::optional<Footnote> footnote(const QString& mode, SizeMap::Scope scope, const QList<CleanupItem>& listed,
                                 const ScanReport& report)
{
    if (mode == Mode::trend)
        return std::nullopt;
    Footnote note;
    // With nothing listed the legend stays none and selectLine empty, but the scope sentence is
    // still set below; largest-items mode gets no legend either.
    if (!listed.isEmpty()) {
        if (mode == Mode::sizeMap) {
            note.legend = Footnote::Legend::classes;
            note.classes = legendClasses(listed);
            note.heldBack =
                std::any_of(listed.begin(), listed.end(), [](const CleanupItem& item) { return item.isHeldBack(); });
        } else if (mode == Mode::ageMap) {
            note.legend = Footnote::Legend::ages;
            note.ages = legendAges(listed, report.finishedAt);
            note.ageCaveat = true;
        }
    }
    const quint64 protectedBytes = report.bytes(Classification::protected_);
    // What the scope leaves out is named as the composition names it: what is held back (its
    // tool cannot run here, so it cannot go from here) and what is protected.
    const quint64 heldBack = report.heldBackBytes();
    // In removable scope the sentence names what is left out, e.g. nothing held back and 5 GB
    // protected gives "… 5 GB of protected data is left out."
    if (scope == SizeMap::Scope::everything)
        note.scopeSentence = text("Shows everything measured, protected data included.");
    else if (heldBack > 0 && protectedBytes > 0)
        note.scopeSentence = text("Shows only what can be removed. %@ held back and %@ of protected data are left out.",
                                  {ByteFormat::short_(heldBack), ByteFormat::short_(protectedBytes)});
    else if (heldBack > 0)
        note.scopeSentence =
            text("Shows only what can be removed. %@ held back is left out.", {ByteFormat::short_(heldBack)});
    else if (protectedBytes > 0)
        note.scopeSentence = text("Shows only what can be removed. %@ of protected data is left out.",
                                  {ByteFormat::short_(protectedBytes)});
    else
        note.scopeSentence = text("Shows only what can be removed.");
    // The largest-items list draws no areas, so only the map modes carry the caveat about
    // allocated bytes.
    if (!listed.isEmpty())
        note.selectLine = mode == Mode::largestItems
            ? text("Select an item to inspect its evidence.")
            : text("Select an item to inspect its evidence. Areas are allocated bytes, not "
                   "guaranteed savings.");
    return note;
}

QString tileHelp(const CleanupItem& item)
{
    const QString help = text("%@: %@", {item.title(), ByteFormat::short_(item.bytes())});
    // When there is a held-back reason it goes on a second line, under the title and size.
    const std::optional<QString> reason = CleanupLogic::heldBackReason(item);
    return reason ? help + u'\n' + *reason : help;
}

QString tileAccessibleName(const CleanupItem& item)
{
    return FindingStanding::accessibleName(item);
}

qint64 forecastDays(double days)
{
    // The cap applies before truncation: 12.9 gives 12, 50000 gives 36500, and -0.5 gives 0.
    return qint64(std::trunc(std::min(days, double(kLongestForecast))));
}

TrendDisplay trend(const QList<StorageSample>& samples, quint64 threshold)
{
    TrendDisplay display;
    // A forecast sentence exists only when daysUntilLowSpace returns a value; otherwise the note
    // explains why there is none.
    if (const std::optional<double> days = StorageTrend::daysUntilLowSpace(samples, threshold)) {
        display.forecast =
            text("At the observed rate, available space could reach the low-space threshold in about %@.",
                 {Plural::days(forecastDays(*days))});
        display.note = text("Estimate from the first and latest samples. Builds, cleanup and purgeable storage can "
                            "change the trend.");
    } else {
        display.note = text("No declining trend established. A forecast needs at least three daily samples spanning "
                            "a week on the same capacity volume.");
    }
    // With 20 samples and kTrendRows 14 the rows start at index 6; with 5 samples they start at 0.
    // Rows keep the samples' order.
    const qsizetype first = std::max<qsizetype>(0, samples.size() - kTrendRows);
    for (qsizetype i = first; i < samples.size(); ++i)
        display.rows.append({DateText::abbreviatedDate(samples[i].date),
                             text("%@ available", {ByteFormat::short_(samples[i].freeBytes)})});
    return display;
}

} // namespace plenwick::OverviewLogic

#pragma once
// What the overview screen and its storage discovery panel say, decided without widgets: the
// header's scan line, the headline and its buttons, the composition's segments and legend, the
// list of what can go with its summary, the rail's protected lines, the panel's content and
// footnote for each mode and scope, and the free-space trend. Texts come back localised (the
// interface's catalogues, the engine's for class names and counted phrases); finding titles and
// byte amounts verbatim. Pure functions of their arguments and the text settings; GUI thread
// (the interface language is written there), though nothing here touches a widget.

#include "DesignSystem/Ribbon.h"
#include "Model/CleanupItem.h"
#include "Model/ScanReport.h"
#include "Screens/Overview/SizeMap.h"
#include "Support/TextMarker.h"
#include "Storage/StorageTrend.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace plenwick::OverviewLogic {

// How many removable findings the list names one by one.
inline constexpr int kListed = 10;
// How many protected findings the rail names.
inline constexpr int kProtectedLines = 3;
// How many rows the largest-items list shows.
inline constexpr int kLargestRows = 20;
// How many samples the trend lists.
inline constexpr int kTrendRows = 14;
// The longest forecast the trend names, in days.
inline constexpr qint64 kLongestForecast = 36500;

// --- What the figures count ----------------------------------------------------------------
// The report's bytes as every figure of the screen counts them: what can go from here, by class;
// what is held back (removable by class, but its tool cannot run here); and what is protected.
// The four add up to the report's developer data.
struct Amounts {
    quint64 safe = 0;
    quint64 review = 0;
    quint64 heldBack = 0;
    quint64 protected_ = 0;
    bool operator==(const Amounts&) const = default;
};
Amounts amounts(const ScanReport& report);
// "217.1 KB is held back: Plenwick will not run the command that removes it here.", for the
// number of `tools` it waits for, or empty when nothing is (FindingStanding::heldBackNote).
QString heldBackNote(quint64 heldBack, qsizetype tools);

// --- Header and hero ------------------------------------------------------------------------
// Every finding's counted files, protected and empty findings included.
qint64 fileCount(const ScanReport& report);
// "Scanned 5 minutes ago · 1,204 files in 2.5s", or "Scanned … · took 2.5s" without files.
QString scanLine(const ScanReport& report, const QDateTime& now);
QString title(quint64 safe, quint64 review);
QString subtitle(quint64 safe, quint64 review);

struct Actions {
    std::optional<QString> review; // the review button's text, when there is one
    std::optional<QString> clean;  // the clean button's text, when there is one
    bool operator==(const Actions&) const = default;
};
Actions actions(quint64 safe, quint64 review);

// --- Composition ----------------------------------------------------------------------------
DynamicColor classColour(Classification classification);
// The colour of what is held back, in the ribbon and its legend.
DynamicColor heldBackColour();
// The ribbon's segments, one for each amount above 0 bytes: safe, review, held back ("heldBack"),
// protected.
QList<Ribbon::Segment> segments(const ScanReport& report);

struct LegendEntry {
    std::optional<Classification> classification; // none: what is held back
    QString amount;                               // verbatim
    QString label;                                // localised
    bool operator==(const LegendEntry&) const = default;
};
// One entry per class, 0 B included, and one for what is held back after review when there is
// any.
QList<LegendEntry> legendEntries(const ScanReport& report);
QString totalLine(const ScanReport& report);

// --- What can go and the rail ---------------------------------------------------------------
// Not protected, above 0 bytes, largest first; equal sizes keep report order.
QList<CleanupItem> removable(const ScanReport& report);

// The first `shown` of a list and one line for the rest.
struct Listing {
    QList<CleanupItem> shown;
    int restCount = 0;
    quint64 restBytes = 0;         // the rest that is not held back
    quint64 restHeldBackBytes = 0; // the rest that is
    // "3 smaller items · 1.2 GB", "… · 1.2 GB · 217.1 KB held back", or empty when nothing is
    // left out.
    QString summary() const;
    bool operator==(const Listing&) const = default;
};
Listing listing(const QList<CleanupItem>& items, int shown);
// "%d smaller items · <amount>", and " · <amount> held back" when some are, shown verbatim.
QString smallerItemsLine(int count, quint64 bytes, quint64 heldBack = 0);
// The rail's protected findings: largest first (the model's order), without those of 0 bytes.
Listing protectedLines(const QList<CleanupItem>& protectedItems);
// A row's accessible name: title, size and the word of its standing ("held back" for one held
// back), as every surface names a finding.
QString rowAccessibleName(const CleanupItem& item);

// --- Storage discovery ----------------------------------------------------------------------
namespace Mode {
inline const QString sizeMap = PLENWICK_TEXT("Size map");
inline const QString ageMap = PLENWICK_TEXT("Age map");
inline const QString largestItems = PLENWICK_TEXT("Largest items");
inline const QString trend = PLENWICK_TEXT("Trend");
} // namespace Mode
// The panel's modes, in button order (their English names are their keys).
QStringList modes();
QString scopeLabel(SizeMap::Scope scope);

enum class Content { trend, nothingRemovable, nothing, largest, map };
Content content(const QString& mode, SizeMap::Scope scope, const QList<CleanupItem>& listed);

struct Footnote {
    enum class Legend { none, classes, ages };
    Legend legend = Legend::none;
    QList<Classification> classes; // the classes that occur, in class order, held back aside
    bool heldBack = false;         // the map draws findings held back: their entry after review
    QList<SizeMap::AgeStep> ages;  // the bands that occur, in band order
    bool ageCaveat = false;        // "Modification age is not last use …"
    QString scopeSentence;
    QString selectLine; // empty when nothing is listed
    bool operator==(const Footnote&) const = default;
};
// None in trend mode.
std::optional<Footnote> footnote(const QString& mode, SizeMap::Scope scope, const QList<CleanupItem>& listed,
                                 const ScanReport& report);
// The classes of the listed findings that the map colours by class: a finding held back wears
// its own look, not its class's.
QList<Classification> legendClasses(const QList<CleanupItem>& listed);
QList<SizeMap::AgeStep> legendAges(const QList<CleanupItem>& listed, const QDateTime& finishedAt);
QString classLegendLabel(Classification classification);
QString ageWord(SizeMap::AgeStep step);

// The map's texts of a finding: named as its rows are; the tooltip of one held back says why
// below its size.
QString tileHelp(const CleanupItem& item);
QString tileAccessibleName(const CleanupItem& item);

// --- Trend ----------------------------------------------------------------------------------
// A forecast in whole days: at most 36,500, cut towards zero.
qint64 forecastDays(double days);

struct TrendDisplay {
    struct Row {
        QString date;
        QString available;
        bool operator==(const Row&) const = default;
    };
    std::optional<QString> forecast; // the sentence, when there is a forecast
    QString note;                    // the no-trend sentence, or the caveat under a forecast
    QList<Row> rows;                 // the newest samples, oldest first
    bool operator==(const TrendDisplay&) const = default;
};
TrendDisplay trend(const QList<StorageSample>& samples, quint64 threshold);

} // namespace plenwick::OverviewLogic

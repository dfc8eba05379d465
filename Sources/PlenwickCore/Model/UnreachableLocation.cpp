/*
 * Keeps each reason a location went uncovered in one table, with its raw value, its label, its
 * default remedy and whether the scan skipped the location on purpose. Every per-reason lookup
 * reads that table. A location's stored remedy is localised on every read.
 */
#include "Model/UnreachableLocation.h"

#include "Support/CoreStrings.h"
#include "Support/TextMarker.h"

#include <array>

namespace plenwick {

namespace {

using Reason = UnreachableLocation::Reason;

// One row per reason; `raw` is the ASCII identifier, and `deliberate` marks a reason the scan
// applies by its own rule.
struct ReasonRow {
    Reason reason;
    const char* raw;
    QString label;
    QString remedy;
    bool deliberate;
};

// Declaration order; the labels and remedies are the lookup keys of their translations.
const std::array<ReasonRow, 5> kReasons{{
    {Reason::permissionDenied, "permissionDenied", PLENWICK_TEXT("could not read"),
     PLENWICK_TEXT("Check folder permissions or grant Full Disk Access, then scan again."), false},
    {Reason::toolchainNotRunning, "toolchainNotRunning", PLENWICK_TEXT("tool not running"),
     PLENWICK_TEXT("Start the tool and scan again."), false},
    {Reason::missing, "missing", PLENWICK_TEXT("no longer there"),
     PLENWICK_TEXT("It was there when the scan started and is gone now. Scan again."), false},
    {Reason::differentVolume, "differentVolume", PLENWICK_TEXT("on another volume"),
     PLENWICK_TEXT(
         "Plenwick measures one volume at a time, so this was left alone deliberately. Nothing here is counted or "
         "cleaned."),
     true},
    {Reason::searchDepth, "searchDepth", PLENWICK_TEXT("beyond the search depth"),
     PLENWICK_TEXT(
         "Project discovery stops at a fixed depth. Add this folder as a project root in Settings to include it."),
     true},
}};

// The enum's integer value is used as the index, so the rows must stay in declaration order. at()
// throws std::out_of_range for a value past the fifth row.
const ReasonRow& row(Reason reason)
{
    return kReasons.at(size_t(reason));
}

} // namespace

QString UnreachableLocation::remedy() const
{
    // The stored text goes through localisation on each read; an English key gets translated,
    // while text with no translation comes back unchanged.
    return CoreStrings::localized(storedRemedy);
}

QString rawValue(UnreachableLocation::Reason reason)
{
    // The raw identifiers are ASCII literals, so Latin-1 decoding reproduces them exactly.
    return QString::fromLatin1(row(reason).raw);
}

template <>
std::optional<UnreachableLocation::Reason> fromRaw<UnreachableLocation::Reason>(const QString& raw)
{
    // A linear search over the five rows; a string that matches no row gives no value.
    for (const ReasonRow& r : kReasons) {
        if (raw == QLatin1String(r.raw))
            return r.reason;
    }
    return std::nullopt;
}

template <>
QList<UnreachableLocation::Reason> allCases<UnreachableLocation::Reason>()
{
    // The cases come out in table order, which is also declaration order.
    QList<Reason> cases;
    for (const ReasonRow& r : kReasons)
        cases.append(r.reason);
    return cases;
}

QString label(UnreachableLocation::Reason reason)
{
    return CoreStrings::localized(row(reason).label);
}

QString defaultRemedy(UnreachableLocation::Reason reason)
{
    return CoreStrings::localized(row(reason).remedy);
}

bool isDeliberate(UnreachableLocation::Reason reason)
{
    // Only differentVolume and searchDepth are marked true in the table.
    return row(reason).deliberate;
}

} // namespace plenwick

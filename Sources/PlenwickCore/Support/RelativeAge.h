#pragma once
// The age of a date in words, from a whole number of calendar days: "today", "yesterday",
// "5 days ago", "last month", "3 months ago", "over a year ago", or "unknown" without a count.
// The one wording of ages shared by the scan context and the project records. Localised on
// every call; safe from any thread.

#include <QString>
#include <optional>

namespace plenwick::RelativeAge {

QString phrase(std::optional<qint64> days);

} // namespace plenwick::RelativeAge

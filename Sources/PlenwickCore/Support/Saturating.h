#pragma once
// Byte totals that stop at the largest amount instead of wrapping round to a small one.
// Real disks never come near the limit, but sizes a tool reports are outside input: a
// wrapped total would understate a finding and misorder the report.

#include <QtGlobal>
#include <limits>

namespace plenwick {

inline quint64 addSaturating(quint64 a, quint64 b)
{
    quint64 sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<quint64>::max() : sum;
}

} // namespace plenwick

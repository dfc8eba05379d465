/*
 * Maps a navigation key and a stop's place in a column to the stop it reaches, clamped at either
 * end rather than wrapping round.
 */
#include "DesignSystem/KeyboardColumn.h"

#include <QtCore/qnamespace.h>
#include <algorithm>

namespace plenwick::KeyboardColumn {

std::optional<qsizetype> target(int key, qsizetype here, qsizetype count)
{
    // An empty column (count 0) fails here, so End never answers -1.
    if (here < 0 || here >= count)
        return std::nullopt;
    switch (key) {
    case Qt::Key_Up:
        return std::max<qsizetype>(0, here - 1);
    case Qt::Key_Down:
        return std::min(count - 1, here + 1);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return count - 1;
    default:
        return std::nullopt;
    }
}

} // namespace plenwick::KeyboardColumn

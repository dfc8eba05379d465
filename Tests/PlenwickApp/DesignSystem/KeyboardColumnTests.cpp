/*
 * Checks KeyboardColumn::target against a table of cases: the arrows move one stop and stay put at
 * either end, Home and End jump to the first and last stops, and the result is empty for other
 * keys, for a position outside 0 to count minus one, or for an empty column.
 */
#include "DesignSystem/KeyboardColumn.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

TEST(KeyboardColumn, WalksOneStopAtATimeAndStopsAtEitherEnd)
{
    struct Case {
        const char* name;
        int key;
        qsizetype here;
        qsizetype count;
        // The expected stop, or std::nullopt where target should leave the key unhandled.
        std::optional<qsizetype> target;
    };
    const Case cases[] = {
        {"down", Qt::Key_Down, 1, 4, 2},
        {"down at the end stays", Qt::Key_Down, 3, 4, 3},
        {"up", Qt::Key_Up, 2, 4, 1},
        {"up at the start stays", Qt::Key_Up, 0, 4, 0},
        {"home", Qt::Key_Home, 2, 4, 0},
        {"end", Qt::Key_End, 1, 4, 3},
        {"a single stop", Qt::Key_Down, 0, 1, 0},
        {"another key", Qt::Key_Space, 1, 4, std::nullopt},
        {"tab is Qt's", Qt::Key_Tab, 1, 4, std::nullopt},
        {"not a stop of the column", Qt::Key_Down, -1, 4, std::nullopt},
        {"past the column", Qt::Key_Up, 4, 4, std::nullopt},
        {"an empty column", Qt::Key_Home, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // All cases share one EXPECT_EQ, so the trace names the case that fails.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeyboardColumn::target(c.key, c.here, c.count), c.target);
    }
}

} // namespace
} // namespace plenwick

// Paths broken into lines: after a "/" where the next name no longer fits, inside a name only
// where it alone outruns a line, never at a hyphen, a dot or a space; a line break ends a line.
// Characters one unit wide, so each case reads as columns.
#include "DesignSystem/PathLines.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

// Collects the text of each line. With `CharacterAdvances(1)`, a line's width in units is its
// count of characters.
QStringList shown(const QString& text, qreal width)
{
    QStringList lines;
    for (const PathLines::Line& line : PathLines::lines(text, width, CharacterAdvances(1)))
        lines.append(text.mid(line.start, line.length));
    return lines;
}

// Each case gives the text, the line width in characters, and the lines expected. At width 20,
// "/home/user/Projects/" fills its line exactly. At width 24, "app-" would still fit but is not
// split off.
TEST(PathLinesBreak, AfterAFolderAndInsideANameOnlyWhereItOutrunsALine)
{
    struct Case {
        const char* name;
        QString text;
        qreal width;
        QStringList lines;
    };
    // At width 4, "/abcdefghij/k" gives "/" first. The ten-letter name, longer than a line, is
    // then cut into "abcd" and "efgh". Its rest, "ij", shares a line with "/k". At width 0.5,
    // every character gets a line of its own.
    const Case cases[] = {
        {"fits", QStringLiteral("/a/bb/ccc"), 9, {QStringLiteral("/a/bb/ccc")}},
        {"a folder fills its line",
         QStringLiteral("/home/user/Projects/app-release.apk"),
         20,
         {QStringLiteral("/home/user/Projects/"), QStringLiteral("app-release.apk")}},
        // Where the hyphen would end the line ("…/Projects/app-" / "release.apk"), the name moves on.
        {"never at a hyphen",
         QStringLiteral("/home/user/Projects/app-release.apk"),
         24,
         {QStringLiteral("/home/user/Projects/"), QStringLiteral("app-release.apk")}},
        {"never at a space or a dot",
         QStringLiteral("/My Documents/app release.v2.apk"),
         18,
         {QStringLiteral("/My Documents/"), QStringLiteral("app release.v2.apk")}},
        {"a name longer than a line, where the line is full",
         QStringLiteral("/x/abcdefghijklmnop"),
         8,
         {QStringLiteral("/x/"), QStringLiteral("abcdefgh"), QStringLiteral("ijklmnop")}},
        {"what follows a long name goes on its last line",
         QStringLiteral("/abcdefghij/k"),
         4,
         {QStringLiteral("/"), QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij/k")}},
        {"a line break ends the line",
         QStringLiteral("/a/b\n/c/d"),
         10,
         {QStringLiteral("/a/b"), QStringLiteral("/c/d")}},
        {"an empty text is one empty line", QString(), 10, {QString()}},
        {"narrower than a character: one each",
         QStringLiteral("/ab"),
         0.5,
         {QStringLiteral("/"), QStringLiteral("a"), QStringLiteral("b")}},
        {"a letter keeps its mark",
         QStringLiteral("/e\u0301f"),
         1,
         {QStringLiteral("/"), QStringLiteral("e\u0301"), QStringLiteral("f")}},
        {"a character beyond the first plane stays whole",
         QStringLiteral("/\U0001F600a"),
         1,
         {QStringLiteral("/"), QStringLiteral("\U0001F600"), QStringLiteral("a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.text, c.width), c.lines);
        // `count` must agree with the number of lines that `lines` produces for the same text and
        // width.
        EXPECT_EQ(PathLines::count(c.text, c.width, CharacterAdvances(1)), c.lines.size());
    }
}

// However a path breaks, its lines hold it whole, each within the width but for a character
// wider than the width alone, and never fewer than its estimate says.
TEST(PathLinesBreak, LinesHoldThePathWholeAndNeverFewerThanItsEstimate)
{
    const QStringList names{QStringLiteral("home"),
                            QStringLiteral("user"),
                            QStringLiteral("orbit-android-release-candidate"),
                            QStringLiteral("app"),
                            QStringLiteral("build"),
                            QStringLiteral("outputs"),
                            QStringLiteral("app-release.apk"),
                            QStringLiteral("Übergabe"),
                            QStringLiteral("manylinux2014_x86_64.whl")};
    const CharacterAdvances advances(1);
    // Sixty generated paths, each of 1 to 7 names. Names are picked at index (seed × 7 + part × 3)
    // mod 9. Seed 8, for example, picks indices 2 and 5:
    // "/orbit-android-release-candidate/outputs".
    for (int seed = 0; seed < 60; ++seed) {
        QString path;
        for (int part = 0; part <= seed % 7; ++part)
            path += u'/' + names.at((seed * 7 + part * 3) % names.size());
        for (const qreal width : {5.0, 12.0, 31.0, 80.0}) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(path).arg(width).toStdString());
            const QList<PathLines::Line> lines = PathLines::lines(path, width, advances);
            QString joined;
            qsizetype next = 0;
            for (const PathLines::Line& line : lines) {
                // The lines tile the path: each starts where the previous one ended, with nothing
                // skipped or repeated.
                EXPECT_EQ(line.start, next);
                joined += path.mid(line.start, line.length);
                next = line.start + line.length;
                // A line may exceed the width only when it is a single character.
                EXPECT_TRUE(line.width <= width || line.length == 1) << line.width;
                // With unit advances, each line's reported width must equal its length.
                EXPECT_EQ(line.width, qreal(line.length));
            }
            EXPECT_EQ(joined, path);
            // The estimate is a lower bound on the true line count, whatever the breaks.
            EXPECT_GE(lines.size(), PathLines::estimate(path.size(), 1, width));
        }
    }
}

TEST(PathLinesEstimate, AsManyLinesAsTheCharactersFill)
{
    struct Case {
        qsizetype length;
        qreal cell;
        qreal width;
        int lines;
    };
    // The estimate is characters per line times lines. At width 546 and cell 6.6, 82 characters
    // fit in a line (6.6 × 83 = 547.8), so 83 need two lines. At width 10, 11 cells of 1 need two
    // lines. A cell wider than the width gives one line per character. An empty text, or a cell of
    // 0, gives one line.
    const Case cases[] = {{0, 6.6, 100, 1}, {10, 1, 10, 1},    {11, 1, 10, 2},    {23, 1, 12, 2},
                          {5, 2, 1, 5},     {82, 6.6, 546, 1}, {83, 6.6, 546, 2}, {10, 0, 5, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(PathLines::estimate(c.length, c.cell, c.width), c.lines)
            << c.length << " in " << c.width << " by " << c.cell;
}

} // namespace
} // namespace plenwick

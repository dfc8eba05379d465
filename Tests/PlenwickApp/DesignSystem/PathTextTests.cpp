// A path shown whole: as tall as its lines at every width, the same measured with or without a
// widget; selected by the pointer and the keyboard and copied whole; read as read-only text
// named by the path, whose characters a reader can ask for.
#include "DesignSystem/PathText.h"

#include "DesignSystem/Type.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class PathTexts : public testkit::WidgetTest {};

TEST_F(PathTexts, IsAsTallAsItsLinesAtEveryWidth)
{
    const QString path =
        QStringLiteral("/home/user/Projects/orbit-android/app/build/outputs/apk/release/app-release.apk");
    PathText text(path);
    // The widget's line height is the path style's line height rounded up to a whole pixel.
    const int line = int(std::ceil(Type::lineHeight(Type::path)));
    EXPECT_EQ(PathText::lineHeight(), line);
    // Path text is monospaced, so one cell width stands for every character's advance.
    const qreal cell = PathText::advances().cell();
    for (const int columns : {200, 80, 40, 20, 5}) {
        SCOPED_TRACE(columns);
        // Rounding up ensures the given number of columns fits in the width. Five columns force
        // many breaks; 200 columns fit the whole path.
        const int width = int(std::ceil(columns * cell));
        const int lines = PathLines::count(path, width, PathText::advances());
        EXPECT_EQ(text.heightForWidth(width), lines * line);
        EXPECT_EQ(PathText::heightFor(path, width), lines * line);
        // The length-only estimate may undershoot the height but never overshoot it.
        EXPECT_LE(PathText::estimatedHeight(path.size(), width), lines * line);
        // After resizing, the widget's own lines should be the ones counted at that width.
        text.resize(width, text.heightForWidth(width));
        QStringList shown;
        for (const PathLines::Line& each : text.lines())
            shown.append(path.mid(each.start, each.length));
        // Joined without separators, the lines must give back the path: the breaks insert no
        // characters.
        EXPECT_EQ(shown.join(QString()), path);
        EXPECT_EQ(shown.size(), lines);
    }
    // The path has fewer than 200 characters, so at 200 columns it needs a single line.
    EXPECT_EQ(PathText::heightFor(path, int(std::ceil(200 * cell))), line) << "a path that fits: one line";
}

TEST_F(PathTexts, IsSelectedByThePointerAndTheKeysAndCopiedWhole)
{
    const QString path = QStringLiteral("/home/user/Exports/app-release.apk");
    PathText text(path);
    // A width of 20 columns breaks this path over several lines, so selection and copying cross
    // line breaks.
    text.resize(int(std::ceil(20 * PathText::advances().cell())), 200);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    text.setFocus();

    // Ctrl+A should select the entire path.
    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(text.selectedText(), path);
    // The clipboard is cleared first, so the check below can only pass by this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(&text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), path) << "the breaks add nothing";

    // The keys select from the caret: Home, then Shift+Right twice.
    text.setSelection(0, 0);
    // Ctrl+End puts the caret after the last character.
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text.cursorPosition(), path.size());
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&text, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&text, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(text.selectedText(), QStringLiteral("/h"));

    // A drag from one character to another.
    text.setSelection(0, 0);
    // Clicking 1 and 2 pixels inside a character's top-left corner lands on that character.
    // Dragging from character 1 to character 5 selects "home".
    QTest::mousePress(&text, Qt::LeftButton, {}, text.characterRect(1).topLeft().toPoint() + QPoint(1, 2));
    QTest::mouseMove(&text, text.characterRect(5).topLeft().toPoint() + QPoint(1, 2));
    QTest::mouseRelease(&text, Qt::LeftButton, {}, text.characterRect(5).topLeft().toPoint() + QPoint(1, 2));
    EXPECT_EQ(text.selectedText(), QStringLiteral("home"));
    // A double click takes the name under the pointer, between its slashes; a third click all.
    const qsizetype name = path.indexOf(QStringLiteral("app-release"));
    // This is the centre of a character inside "app-release".
    const QPoint at = text.characterRect(name + 5).center().toPoint();
    QTest::mouseDClick(&text, Qt::LeftButton, {}, at);
    // The double click takes the whole name between the slashes, including its hyphen and its
    // ".apk".
    EXPECT_EQ(text.selectedText(), QStringLiteral("app-release.apk"));
    // A press right after the double click counts as a third click and selects the entire path.
    QTest::mousePress(&text, Qt::LeftButton, {}, at);
    QTest::mouseRelease(&text, Qt::LeftButton, {}, at);
    EXPECT_EQ(text.selectedText(), path);
}

TEST_F(PathTexts, AReaderMeetsReadOnlyTextNamedByThePath)
{
    const QString path = QStringLiteral("/home/user/Exports/App.ipa");
    PathText text(path);
    text.resize(400, 40);
    text.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&text));
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&text);
    ASSERT_NE(reader, nullptr);
    // The path reads as editable text marked read-only and focusable, so a reader can move through
    // its characters.
    EXPECT_EQ(reader->role(), QAccessible::EditableText);
    EXPECT_EQ(reader->text(QAccessible::Name), path);
    EXPECT_TRUE(reader->state().readOnly);
    EXPECT_TRUE(reader->state().focusable);
    QAccessibleTextInterface* characters = reader->textInterface();
    ASSERT_NE(characters, nullptr);
    EXPECT_EQ(characters->characterCount(), path.size());
    // Offsets 6 to 10 of "/home/user/…" are "user", with the end offset exclusive.
    EXPECT_EQ(characters->text(6, 10), QStringLiteral("user"));
    // A selection set by the reader from 1 to 5 becomes the widget's own selection, "home".
    characters->setSelection(0, 1, 5);
    EXPECT_EQ(text.selectedText(), QStringLiteral("home"));
    const QRect fifth = characters->characterRect(5);
    // A point at a character's centre maps back to that character's offset.
    EXPECT_EQ(characters->offsetAtPoint(fifth.center()), 5);
    // The accessible name follows the text when it changes.
    text.setText(QStringLiteral("/home/user/Exports/Other.ipa"));
    EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("/home/user/Exports/Other.ipa"));
}

} // namespace
} // namespace plenwick

/*
 * Tests two adaptive design-system views. ViewThatFits::choose is checked as a rule over a list of
 * ideal widths and an available width. A ViewThatFits holding three Arrangement widgets is then
 * resized step by step: only the chosen arrangement may be visible, it must fill the view, and a
 * changed ideal size must make the view choose again. ContentUnavailableView is checked for its
 * named children and for showing its action row only once actions are added. Its heightForWidth
 * must grow as the width shrinks, so its texts wrap rather than being cut.
 */
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/ContentUnavailableView.h"
#include "DesignSystem/ViewThatFits.h"
#include "Support/WidgetTestKit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace plenwick {
namespace {

class AdaptiveViews : public testkit::WidgetTest {};

// choose returns the index of the first ideal no wider than the width, the last index when none
// is, and -1 for an empty list. For example, {300, 200, 100} at 150 skips 300 and 200 and picks
// index 2.
TEST(ViewThatFitsRule, TheFirstArrangementThatFitsElseTheLast)
{
    struct Case {
        QList<int> ideals;
        int width;
        int chosen;
    };
    const Case cases[] = {
        {{}, 500, -1},
        {{300}, 10, 0},
        {{300, 200, 100}, 500, 0},
        {{300, 200, 100}, 300, 0}, // exactly the ideal width fits
        {{300, 200, 100}, 299, 1},
        {{300, 200, 100}, 150, 2},
        {{300, 200, 100}, 0, 2}, // none fits: the last
        {{100, 300}, 200, 0},    // order decides, not size
        {{300, 300, 100}, 300, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width);
        EXPECT_EQ(ViewThatFits::choose(c.ideals, c.width), c.chosen);
    }
}

// An arrangement with a given ideal size.
class Arrangement : public QWidget {
public:
    // Reports the ideal as both hints, so the view sees one fixed size per arrangement.
    Arrangement(const QString& name, QSize ideal) : m_ideal(ideal) { setObjectName(name); }
    QSize sizeHint() const override { return m_ideal; }
    QSize minimumSizeHint() const override { return m_ideal; }
    // updateGeometry tells the layout system that the hints changed; this is what lets the view
    // notice the new ideal.
    void setIdeal(QSize ideal)
    {
        m_ideal = ideal;
        updateGeometry();
    }

private:
    QSize m_ideal;
};

TEST_F(AdaptiveViews, TheViewThatFitsChoosesAgainOnEveryResizeAndWhenAnIdealChanges)
{
    auto* wide = new Arrangement(QStringLiteral("wide"), QSize(400, 40));
    auto* stacked = new Arrangement(QStringLiteral("stacked"), QSize(240, 90));
    auto* narrow = new Arrangement(QStringLiteral("narrow"), QSize(120, 160));
    // The view takes its size hint from the first arrangement and its minimum width from the
    // narrowest. heightForWidth gives the height of the arrangement that choose would pick: at
    // 300, wide (400) does not fit and stacked gives 90.
    ViewThatFits view({wide, stacked, narrow});
    EXPECT_EQ(view.sizeHint(), QSize(400, 40));
    EXPECT_EQ(view.minimumSizeHint().width(), 120);
    EXPECT_EQ(view.heightForWidth(500), 40);
    EXPECT_EQ(view.heightForWidth(300), 90);
    EXPECT_EQ(view.heightForWidth(100), 160);

    view.resize(500, 200);
    view.show();
    struct Step {
        int width;
        QWidget* chosen;
    };
    // The last step widens back to 400, exactly wide's ideal, so growing again must return to the
    // first arrangement.
    for (const Step& step : {Step{500, wide}, Step{300, stacked}, Step{100, narrow}, Step{400, wide}}) {
        SCOPED_TRACE(step.width);
        view.resize(step.width, 200);
        // Lets the resize reach the view before its choice is read.
        QApplication::processEvents();
        EXPECT_EQ(view.chosen(), step.chosen);
        for (QWidget* arrangement : view.arrangements())
            EXPECT_EQ(arrangement->isVisible(), arrangement == step.chosen) << qPrintable(arrangement->objectName());
        // The chosen arrangement is laid over the whole view.
        EXPECT_EQ(step.chosen->geometry(), view.rect());
    }

    // New content makes the wide arrangement too wide for the same width.
    wide->setIdeal(QSize(460, 40));
    // The new ideal is noticed only on a later layout pass, so the test waits up to two seconds.
    // At the view's width of 400, a 460-wide ideal no longer fits and stacked is chosen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.chosen() == stacked; }, 2000));
    EXPECT_TRUE(stacked->isVisible());
    EXPECT_FALSE(wide->isVisible());
}

TEST_F(AdaptiveViews, TheEmptyStateShowsItsTextsAndActionsAndIsAsTallAsItsWidthNeeds)
{
    // The view is built from a symbol name, a title and a description; its parts are then found by
    // object name.
    ContentUnavailableView view(QStringLiteral("doc.on.doc"), QStringLiteral("No duplicates yet"),
                                QStringLiteral(
                                    "Choose a folder to compare its files. Copies that are byte for byte the "
                                    "same are listed here, grouped, with the space they take twice."));
    auto* title = view.findChild<QWidget*>(QStringLiteral("unavailableTitle"));
    auto* description = view.findChild<QWidget*>(QStringLiteral("unavailableDescription"));
    auto* actions = view.findChild<QWidget*>(QStringLiteral("unavailableActions"));
    ASSERT_TRUE(title && description && actions && view.findChild<QWidget*>(QStringLiteral("unavailableSymbol")));
    EXPECT_EQ(view.title(), QStringLiteral("No duplicates yet"));
    // With no actions added yet, the action row stays hidden.
    EXPECT_TRUE(actions->isHidden());

    auto* choose = new AccentButton(QStringLiteral("Choose Folder…"));
    choose->setObjectName(QStringLiteral("chooseFolderButton"));
    auto* again = new AccentButton(QStringLiteral("Compare Again"));
    again->setObjectName(QStringLiteral("compareAgainButton"));
    view.addAction(choose);
    view.addAction(again);
    EXPECT_FALSE(actions->isHidden());

    // Narrower means more lines, never a cut.
    const int wideHeight = view.heightForWidth(800);
    const int narrowHeight = view.heightForWidth(260);
    EXPECT_GT(narrowHeight, wideHeight);
    // At each width the view gets exactly its heightForWidth. Every part must lie inside it and be
    // at least as tall as its own heightForWidth, so no line is cut.
    for (const int width : {800, 260}) {
        SCOPED_TRACE(width);
        view.resize(width, view.heightForWidth(width));
        view.show();
        QApplication::processEvents();
        for (QWidget* part : {title, description, actions}) {
            EXPECT_TRUE(view.rect().contains(part->geometry())) << qPrintable(part->objectName());
            EXPECT_GE(part->height(), part->heightForWidth(part->width())) << qPrintable(part->objectName());
        }
        EXPECT_LE(description->width(), ContentUnavailableView::kDescriptionWidth);
        EXPECT_LE(std::abs(description->geometry().center().x() - view.rect().center().x()), 1);
        EXPECT_LE(std::abs(actions->geometry().center().x() - view.rect().center().x()), 1);
        EXPECT_EQ(choose->geometry().top(), again->geometry().top()); // one row
        // QRect::right() is left + width - 1, so subtracting right() + 1 from the next left gives
        // the gap between the buttons: 8 pixels.
        EXPECT_EQ(again->geometry().left() - choose->geometry().right() - 1, 8);
        EXPECT_LT(title->geometry().bottom(), description->geometry().top());
        EXPECT_LT(description->geometry().bottom(), actions->geometry().top());
    }

    // Without a description only the title stays, and the view gets shorter.
    const int withDescription = view.heightForWidth(400);
    // An empty description hides its label and takes its height out of heightForWidth.
    view.setDescription(QString());
    EXPECT_TRUE(description->isHidden());
    EXPECT_EQ(view.description(), QString());
    EXPECT_LT(view.heightForWidth(400), withDescription);
    view.setTitle(QStringLiteral("Nothing here"));
    EXPECT_EQ(view.title(), QStringLiteral("Nothing here"));
}

} // namespace
} // namespace plenwick

// The chips of a list of paths in Settings, on a page of their own in a scroll area as the screen
// has them: every chip stands where a flow of them would place it, a long list makes the chips
// near the view alone (a reader meets those), a short one every chip; Tab and Shift+Tab walk every
// chip, making each as they reach it; and the keyboard on a chip that goes lands on the chip now in
// its place, every other chip made staying the very widget it was.
#include "Screens/Settings/ChipFlow.h"

#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/SymbolButton.h"
#include "Screens/Settings/SettingsParts.h"
#include "Support/WidgetTestKit.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace plenwick {
namespace {

class ChipFlows : public testkit::WidgetTest {
protected:
    void TearDown() override { area.reset(); }

    // Paths of a few lengths, as a home's folders have them.
    static QStringList paths(int count)
    {
        QStringList made;
        for (int i = 0; i < count; ++i)
            made.append(QStringLiteral("/home/u/Kept/%1folder-%2")
                            .arg(QString(QStringLiteral("deeper/")).repeated(i % 4))
                            .arg(i, 4, 10, QLatin1Char('0')));
        return made;
    }
    static QString shown(const QString& path) { return QStringLiteral("~") + path.mid(7); }

    // The flow under 200 pixels of something else in a scroll area 600 by 500, showing `entries`.
    ChipFlow& page(const QStringList& entries)
    {
        area = std::make_unique<QScrollArea>();
        area->setWidgetResizable(true);
        area->resize(600, 500);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // What stands before the list takes the keyboard as the window shows.
        auto* above = new QPushButton(QStringLiteral("Above"));
        above->setMinimumHeight(200);
        column->addWidget(above);
        flow = new ChipFlow(
            [this](const QString& path) {
                auto* chip = new PathChip(shown(path), QStringLiteral("lock"), Palette::tertiary,
                                          QStringLiteral("Stop protecting ") + shown(path),
                                          [this, path] { removed.append(path); });
                chip->setObjectName(QStringLiteral("protected.chip.") + path);
                return chip;
            },
            &ChipFlows::shown, true);
        column->addWidget(flow);
        column->addStretch(1);
        area->setWidget(content);
        flow->setEntries(entries, {});
        area->show();
        QCoreApplication::processEvents();
        return *flow;
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
    // The turn of the event loop ends: the chips let go are gone.
    static void turnEnds()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QRect view() const { return QRect(flow->mapFrom(area->viewport(), QPoint()), area->viewport()->size()); }
    QList<PathChip*> made() const
    {
        QList<PathChip*> chips;
        for (PathChip* chip : flow->findChildren<PathChip*>(QString(), Qt::FindDirectChildrenOnly))
            if (chip->isVisibleTo(flow))
                chips.append(chip);
        return chips;
    }
    qsizetype indexOf(const QWidget* widget) const
    {
        for (const QWidget* up = widget; up; up = up->parentWidget())
            if (up->parentWidget() == flow)
                return flow->entries().indexOf(up->objectName().mid(QStringLiteral("protected.chip.").size()));
        return -1;
    }

    std::unique_ptr<QScrollArea> area;
    ChipFlow* flow = nullptr;
    QStringList removed;
};

// 3,000 paths: each chip made stands where a flow of all of them would place it, and only those of
// the lines near the view are made; a reader meets those, through the flow. Scrolled to the middle,
// the chips there are made and the first ones go.
TEST_F(ChipFlows, ALongListPlacesEachChipAsAFlowWouldAndMakesOnlyThoseNearTheView)
{
    const QStringList entries = paths(3000);
    page(entries);
    QList<QSizeF> sizes;
    for (const QString& path : entries)
        sizes.append(QSizeF(PathChip::sizeFor(Type::width(Type::path, shown(path)), true, true)));
    const QList<QPointF> places =
        FlowLayout::positions(sizes, flow->width(), ChipFlow::kSpacing, ChipFlow::kSpacing, false);
    EXPECT_EQ(flow->height(),
              int(std::ceil(
                  FlowLayout::fittingSize(sizes, flow->width(), ChipFlow::kSpacing, ChipFlow::kSpacing).height())));
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        const QList<PathChip*> chips = made();
        ASSERT_FALSE(chips.isEmpty());
        EXPECT_LT(chips.size(), 200);
        const QRect near = view().adjusted(0, -ChipFlow::kOverscan - 40, 0, ChipFlow::kOverscan + 40);
        for (PathChip* chip : chips) {
            const qsizetype i = indexOf(chip);
            ASSERT_GE(i, 0);
            EXPECT_EQ(chip->geometry().topLeft(), places.at(i).toPoint()) << i;
            EXPECT_EQ(chip->size(), chip->sizeHint());
            EXPECT_TRUE(chip->geometry().intersects(near)) << i;
        }
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(flow);
        ASSERT_NE(element, nullptr);
        ASSERT_EQ(element->childCount(), chips.size());
        for (int i = 0; i < element->childCount(); ++i)
            EXPECT_TRUE(chips.contains(element->child(i)->object()));
    };
    check("at the top");
    EXPECT_NE(flow->madeChip(entries.first()), nullptr);

    bar()->setValue(bar()->maximum() / 2);
    turnEnds();
    check("in the middle");
    EXPECT_EQ(flow->madeChip(entries.first()), nullptr) << "the first chip went";
}

// A list of kMadeWhole chips or fewer makes every chip, in view or not.
TEST_F(ChipFlows, AShortListMakesEveryChip)
{
    page(paths(int(ChipFlow::kMadeWhole)));
    EXPECT_EQ(made().size(), ChipFlow::kMadeWhole);
}

// Tab from a chip's remove button goes on to the next chip's, made and scrolled into view as it is
// reached, far past the chips made at first; Shift+Tab comes back; before the first chip the
// keyboard leaves the list.
TEST_F(ChipFlows, TabAndShiftTabWalkEveryChipMakingEachAsTheyReachIt)
{
    const QStringList entries = paths(3000);
    page(entries);
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    const qsizetype madeAtFirst = made().size();
    flow->madeChip(entries.first())->removeButton()->setFocus(Qt::TabFocusReason);
    const auto focused = [] { return QApplication::focusWidget(); };
    const auto inView = [this](QWidget* widget) {
        return view().contains(QRect(widget->mapTo(flow, QPoint()), widget->size()));
    };
    const int steps = int(madeAtFirst + 30);
    for (int step = 1; step <= steps; ++step) {
        QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_EQ(indexOf(focused()), step) << step;
        ASSERT_EQ(focused(), flow->madeChip(entries.at(step))->removeButton());
        ASSERT_TRUE(inView(focused())) << step;
    }
    for (int step = steps - 1; step >= 0; --step) {
        QTest::keyClick(focused(), Qt::Key_Backtab);
        ASSERT_EQ(indexOf(focused()), step) << step;
        ASSERT_TRUE(inView(focused())) << step;
    }
    QTest::keyClick(focused(), Qt::Key_Backtab);
    EXPECT_EQ(indexOf(focused()), -1) << "the keyboard leaves the list before its first chip";
}

// The chip the keyboard is on stays made wherever the user scrolls, and Tab from it there goes on
// to the next chip, made and brought into view, not to the chips the view holds.
TEST_F(ChipFlows, TheKeyboardsChipStaysMadeAndTabGoesOnFromItWhereverTheUserScrolls)
{
    const QStringList entries = paths(3000);
    page(entries);
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    PathChip* chip = flow->madeChip(entries.at(3));
    ASSERT_NE(chip, nullptr);
    chip->removeButton()->setFocus(Qt::TabFocusReason);
    bar()->setValue(bar()->maximum() / 2);
    turnEnds();
    EXPECT_EQ(flow->madeChip(entries.at(3)), chip);
    EXPECT_TRUE(chip->removeButton()->hasFocus());
    EXPECT_EQ(flow->madeChip(entries.at(4)), nullptr);
    QTest::keyClick(chip->removeButton(), Qt::Key_Tab);
    EXPECT_EQ(indexOf(QApplication::focusWidget()), 4);
    EXPECT_TRUE(view().contains(QApplication::focusWidget()->parentWidget()->geometry()));
}

// The keyboard on a chip far down the list that goes (its path no longer protected) lands on the
// chip now in its place; the chip it was on goes, and every other chip made stays the very widget
// it was.
TEST_F(ChipFlows, TheKeyboardOnAChipThatGoesLandsOnTheChipNowInItsPlace)
{
    QStringList entries = paths(3000);
    page(entries);
    area->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(area.get()));
    PathChip* chip = flow->chipFor(1500);
    ASSERT_NE(chip, nullptr);
    chip->removeButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip->removeButton(), Qt::Key_Space);
    ASSERT_EQ(removed, QStringList{entries.at(1500)});
    QHash<QString, PathChip*> before;
    for (PathChip* kept : made())
        before.insert(kept->objectName(), kept);
    entries.removeAt(1500);
    flow->setEntries(entries, {});
    turnEnds();
    EXPECT_EQ(indexOf(QApplication::focusWidget()), 1500);
    EXPECT_EQ(QApplication::focusWidget(), flow->madeChip(entries.at(1500))->removeButton());
    EXPECT_EQ(flow->madeChip(removed.first()), nullptr);
    for (PathChip* kept : made())
        if (before.contains(kept->objectName()))
            EXPECT_EQ(before.value(kept->objectName()), kept) << kept->objectName().toStdString() << " was made again";
}

} // namespace
} // namespace plenwick

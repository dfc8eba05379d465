// The overview as assistive technologies walk it: every row once, whichever arrangement the
// width chose (the hidden ones are not in the tree), and the size map's tiles as buttons that
// point at their finding.
#include "Screens/Overview/OverviewView.h"

#include "DesignSystem/ViewThatFits.h"
#include "OverviewFixture.h"
#include "Screens/Overview/OverviewLogic.h"
#include "Screens/Overview/SizeMapView.h"
#include "Screens/Overview/StorageDiscovery.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QSet>
#include <QTest>

namespace plenwick {
namespace {

using testkit::finding;
using testkit::reportOf;

constexpr quint64 GB = 1'000'000'000ULL;

// Every element under `root`, depth first, as a reader walking the tree meets them.
void walk(QAccessibleInterface* root, QList<QAccessibleInterface*>& met, QSet<QAccessibleInterface*>& seen)
{
    if (!root || seen.contains(root))
        return;
    seen.insert(root);
    met.append(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), met, seen);
}

QList<QAccessibleInterface*> tree(QWidget* root)
{
    QList<QAccessibleInterface*> met;
    QSet<QAccessibleInterface*> seen;
    walk(QAccessible::queryAccessibleInterface(root), met, seen);
    return met;
}

class OverviewAccessibility : public testkit::OverviewFixture {
protected:
    OverviewView& show(int width)
    {
        QList<CleanupItem> items{finding("Derived data", ModuleID::xcode, Classification::safe, 40 * GB),
                                 finding("Simulator runtimes", ModuleID::xcode, Classification::review, 20 * GB),
                                 finding("Docker volumes", ModuleID::docker, Classification::protected_, 12 * GB)};
        for (int i = 0; i < 4; ++i)
            items.append(finding(QStringLiteral("npm cache %1").arg(i), ModuleID::node, Classification::safe,
                                 quint64(9 - i) * GB));
        return OverviewFixture::show(reportOf(items), width);
    }
};

TEST_F(OverviewAccessibility, EveryRowIsInTheTreeOnceWhicheverArrangementShows)
{
    // Wide, the list and the rail stand side by side; narrow, one above the other.
    for (const int width : {1044, 640}) {
        SCOPED_TRACE(width);
        OverviewView& overview = show(width);
        const QList<QAccessibleInterface*> met = tree(&overview);

        // Each container of arrangements exposes the one it shows, and only that one.
        const QList<ViewThatFits*> containers = overview.findChildren<ViewThatFits*>();
        ASSERT_FALSE(containers.isEmpty());
        bool someHide = false;
        for (ViewThatFits* fits : containers) {
            QAccessibleInterface* element = QAccessible::queryAccessibleInterface(fits);
            ASSERT_EQ(element->childCount(), 1) << fits->objectName().toStdString();
            EXPECT_EQ(element->child(0)->object(), fits->chosen());
            EXPECT_EQ(element->indexOfChild(element->child(0)), 0);
            for (QWidget* other : fits->arrangements()) {
                if (other == fits->chosen())
                    continue;
                someHide = true;
                for (QAccessibleInterface* e : met)
                    EXPECT_NE(e->object(), other) << other->objectName().toStdString() << " is hidden";
            }
        }
        EXPECT_TRUE(someHide);

        // The rows of "What can go": each in the tree once. (The size map's tiles carry the
        // same names, so the rows are told by their widgets.)
        QStringList rowsMet;
        for (QAccessibleInterface* e : met) {
            if (e->object() && e->object()->objectName().startsWith(QStringLiteral("removableRow.")))
                rowsMet.append(e->object()->objectName());
        }
        rowsMet.sort();
        QStringList expected;
        for (int i = 0; i < 4; ++i)
            expected.append(QStringLiteral("removableRow.npm cache %1").arg(i));
        expected += {QStringLiteral("removableRow.Derived data"), QStringLiteral("removableRow.Simulator runtimes")};
        expected.sort();
        EXPECT_EQ(rowsMet, expected);
        view.reset();
        model.reset();
    }
}

TEST_F(OverviewAccessibility, TheSizeMapsTilesAreButtonsThatPointAtTheirFinding)
{
    OverviewView& overview = show(1044);
    SizeMapView* map = overview.discovery()->map();
    ASSERT_NE(map, nullptr);
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(map);
    EXPECT_EQ(element->role(), QAccessible::Grouping);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Size map"));
    // The tiles, then the key's footer, not shown while the key is whole.
    ASSERT_EQ(element->childCount(), int(map->items().size()) + 1);
    EXPECT_TRUE(map->keyRect(map->layout().footerIndex()).isEmpty());
    EXPECT_TRUE(element->child(int(map->items().size()))->state().invisible);
    for (int i = 0; i < int(map->items().size()); ++i) {
        QAccessibleInterface* tile = element->child(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(tile->role(), QAccessible::Button);
        EXPECT_EQ(tile->text(QAccessible::Name), OverviewLogic::tileAccessibleName(map->items().at(i)));
        EXPECT_EQ(tile->rect().size(), map->tileRect(i).toAlignedRect().size());
        EXPECT_EQ(element->childAt(tile->rect().center().x(), tile->rect().center().y()), tile);
    }
    element->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->searchQuery(), map->items().at(1).title());
    EXPECT_EQ(model->route(), Route::cleanup);
}

// A key too long for its rows ends in a footer that a reader meets as a named button, reached
// by the arrow keys after the entries, which shows the largest items when pressed.
TEST_F(OverviewAccessibility, TheCutKeysFooterIsANamedButtonThatShowsTheRest)
{
    QList<CleanupItem> items{finding("Huge", ModuleID::xcode, Classification::safe, 1'000 * GB)};
    for (int i = 0; i < 60; ++i)
        items.append(finding(QStringLiteral("a rather small cache number %1").arg(i), ModuleID::node,
                             Classification::review, GB / 100));
    OverviewView& overview = OverviewFixture::show(reportOf(items), 1044);
    SizeMapView* map = overview.discovery()->map();
    ASSERT_NE(map, nullptr);
    const QRect footerRect = map->keyRect(map->layout().footerIndex()).toAlignedRect();
    ASSERT_FALSE(footerRect.isEmpty()) << "the key is not cut";

    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(map);
    ASSERT_EQ(element->childCount(), int(items.size()) + 1);
    QAccessibleInterface* footer = element->child(int(items.size()));
    EXPECT_EQ(footer->role(), QAccessible::Button);
    EXPECT_EQ(footer->text(QAccessible::Name), QStringLiteral("See the rest in Largest items"));
    EXPECT_FALSE(footer->state().invisible);
    EXPECT_EQ(footer->rect().size(), footerRect.size());
    const QPoint centre = map->mapToGlobal(footerRect.center());
    EXPECT_EQ(element->childAt(centre.x(), centre.y()), footer);

    // The arrow keys end on the footer, and the reader is told it has the focus.
    map->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->hasFocus(); }, 2000));
    for (int i = 0; i < int(map->focusOrder().size()); ++i)
        QTest::keyClick(map, Qt::Key_Right);
    EXPECT_EQ(map->focusOrder().value(map->focusPosition()).kind, SizeMapView::Hit::Kind::footer);
    EXPECT_TRUE(footer->state().focused);

    footer->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents();
    EXPECT_EQ(overview.discovery()->mode(), OverviewLogic::Mode::largestItems);
    EXPECT_EQ(model->route(), Route::overview);
}

// The ring of the keyboard's tile stays whole where the tile meets the map's edge (the first tile
// stands at its top-left corner): the ring is drawn inside the map, as on every tile.
TEST_F(OverviewAccessibility, TheKeyboardsTileWearsAWholeRingAtTheMapsEdge)
{
    QList<CleanupItem> items;
    for (int i = 0; i < 6; ++i)
        items.append(finding(QStringLiteral("cache %1").arg(i), ModuleID::node, Classification::safe, (6 - i) * GB));
    OverviewView& overview = OverviewFixture::show(reportOf(items), 1044);
    SizeMapView* map = overview.discovery()->map();
    ASSERT_NE(map, nullptr);
    map->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return map->hasFocus(); }, 2000));
    QTest::keyClick(map, Qt::Key_Home);
    ASSERT_EQ(map->focusPosition(), 0);
    const QRectF tile = map->tileRect(0);
    ASSERT_LE(tile.left(), 2.5) << "the first tile stands away from the map's edge";
    const QRectF ring = map->keyboardRing();
    ASSERT_FALSE(ring.isEmpty());
    EXPECT_TRUE(QRectF(map->rect()).contains(ring)) << "the ring runs past the map, which cuts it";
    EXPECT_TRUE(ring.contains(tile.intersected(QRectF(map->rect()))));
}

} // namespace
} // namespace plenwick

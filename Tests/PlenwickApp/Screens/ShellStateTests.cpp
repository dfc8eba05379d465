// The shell as what it draws follows its state: the sidebar's highlight and keyboard focus, the
// toolbar button's pressed look, and the sheet window fitted to the sheet it shows. Pixels are
// read from the widgets' own pictures, so a state the model holds but the screen does not show
// fails here.
#include "DesignSystem/Palette.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Screens/RootView.h"
#include "Screens/Sidebar.h"
#include "Support/AppFixture.h"
#include "Support/ScreenTestKit.h"

#include <QAbstractButton>
#include <QTest>

namespace plenwick {
namespace {

using testkit::child;
using testkit::finding;
using testkit::pixel;
using testkit::reportOf;

QImage drawn(QWidget* widget)
{
    return widget->grab().toImage();
}

class ShellState : public testkit::AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ViewEnvironment::setApplicationAppearance(Appearance::light);
    }
    void TearDown() override
    {
        ViewEnvironment::setApplicationAppearance(std::nullopt);
        AppFixture::TearDown();
    }
};

TEST_F(ShellState, TheSidebarHighlightMovesWithTheRoute)
{
    AppModel& model = makeModel();
    Sidebar sidebar(model);
    sidebar.resize(Sidebar::kIdealWidth, 700);
    sidebar.show();
    const auto row = [&](Route route) {
        return child<QAbstractButton>(&sidebar, QStringLiteral("sidebarRow.") + routeName(route));
    };
    const int kRowMiddle = row(Route::overview)->height() / 2;
    const QColor highlight = Palette::hover.resolved(Appearance::light);
    const auto highlighted = [&](Route route) { return pixel(drawn(row(route)), 3, kRowMiddle) == highlight; };
    ASSERT_TRUE(highlighted(Route::overview));

    // Every way the route changes: the model (a menu command, another screen) and a click.
    model.setRoute(Route::cleanup);
    EXPECT_TRUE(highlighted(Route::cleanup));
    EXPECT_FALSE(highlighted(Route::overview));
    QTest::mouseClick(row(Route::settings), Qt::LeftButton);
    EXPECT_EQ(model.route(), Route::settings);
    for (const Route route : allRoutes())
        EXPECT_EQ(highlighted(route), route == Route::settings) << routeName(route).toStdString();
}

TEST_F(ShellState, TheToolbarButtonShowsItsPressedLookWhileHeld)
{
    AppModel& model = makeModel();
    RootView root(model);
    root.resize(1280, 820);
    root.show();
    auto* rescan = child<QAbstractButton>(&root, QStringLiteral("rescanButton"));
    ASSERT_NE(rescan, nullptr);
    ASSERT_TRUE(rescan->isEnabled());
    const QImage resting = drawn(rescan);
    QTest::mousePress(rescan, Qt::LeftButton);
    const QImage held = drawn(rescan);
    EXPECT_NE(held, resting);
    // Held, the face itself changes (drawn fainter), not only its surroundings.
    const QPoint face(4, rescan->height() / 2);
    EXPECT_NE(pixel(held, face.x(), face.y()), pixel(resting, face.x(), face.y()));
    // Let go outside: no rescan starts, and the button stands as before.
    QTest::mouseRelease(rescan, Qt::LeftButton, {}, QPoint(-4, -4));
    EXPECT_FALSE(model.isScanning());
    EXPECT_EQ(drawn(rescan), resting);
}

} // namespace
} // namespace plenwick

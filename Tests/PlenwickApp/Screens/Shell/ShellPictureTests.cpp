// Each of the shell's views drawn in both appearances at twice the density into
// build/test-pictures/shell/, for people to look at, with their sizes checked.
#include "Demo/DemoReport.h"
#include "Screens/CleanFlow/CleaningSheet.h"
#include "Screens/MenuBar/MenuBar.h"
#include "Screens/Overview/OverviewParts.h"
#include "Screens/Frame/PartialScanChip.h"
#include "Screens/Shell/RootView.h"
#include "Screens/Shell/Sidebar.h"
#include "Support/AppFixture.h"
#include "ViewPicture.h"

#include <QDir>

namespace plenwick {
namespace {

class ShellPictures : public testkit::AppFixture {};

TEST_F(ShellPictures, EveryViewIsDrawnInBothAppearances)
{
    struct Picture {
        const char* name;
        int width;
        std::optional<int> height;
        std::function<void(testkit::StagedModel&)> arrange;
        std::function<QWidget*(testkit::StagedModel&)> make;
        // A still picture, every row whole; the window is drawn as it stands on the screen, its
        // page scrolled to the top, since no fixed window shows a page's every row.
        bool still = true;
    };
    const auto sample = [](testkit::StagedModel& m) { m.setReport(DemoReport::report()); };
    const auto nothing = [](testkit::StagedModel&) {};
    const Picture pictures[] = {
        {"window", 1280, 820, sample, [](testkit::StagedModel& m) { return new RootView(m); }, false},
        {"sidebar", Sidebar::startWidth(), 760, sample, [](testkit::StagedModel& m) { return new Sidebar(m); }},
        {"scanningPanel", 1044, std::nullopt, nothing,
         [](testkit::StagedModel& m) { return RootView::makeScreen(Route::projects, m); }},
        {"cleanupStandIn", 1044, std::nullopt, sample,
         [](testkit::StagedModel& m) { return RootView::makeScreen(Route::cleanup, m); }},
        {"partialDetails", PartialScanChip::kPopoverWidth, std::nullopt, nothing,
         [](testkit::StagedModel&) { return new PartialScanDetails(DemoReport::report(), DemoReport::home()); }},
        {"trayPanel", MenuBarPopover::kWidth, std::nullopt, sample,
         [](testkit::StagedModel& m) { return new MenuBarPopover(m, {}); }},
        {"trayLabel", 0, std::nullopt, sample, [](testkit::StagedModel& m) { return new MenuBarLabel(m); }},
        {"cleaningSheet", 0, std::nullopt, nothing,
         [](testkit::StagedModel&) {
             return new CleaningSheet(CleanProgress{2, 5, QStringLiteral("Derived data"), 4'000'000'000ULL});
         }},
    };
    const QDir folder(QStringLiteral(PLENWICK_TEST_PICTURES "/shell"));
    ASSERT_TRUE(QDir().mkpath(folder.path()));
    for (const Picture& p : pictures) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            SCOPED_TRACE(std::string(p.name) + (appearance == Appearance::dark ? " dark" : " light"));
            testkit::StagedModel& model = makeModel();
            p.arrange(model);
            std::unique_ptr<QWidget> view(p.make(model));
            const QImage image = ViewPicture::render(*view, {appearance, p.width, p.height, 2.0, p.still});
            ASSERT_FALSE(image.isNull());
            if (p.width > 0) {
                EXPECT_EQ(image.width(), 2 * p.width);
            }
            if (p.height) {
                EXPECT_EQ(image.height(), 2 * *p.height);
            }
            EXPECT_GT(image.height(), 20);
            // Nothing of the window is squeezed into its height: each of What can go's rows has
            // the height it asks for, where a still picture of the window drew them over one
            // another.
            int rows = 0;
            for (const RemovableRow* row : view->findChildren<RemovableRow*>()) {
                if (!row->isVisibleTo(view.get()))
                    continue;
                ++rows;
                EXPECT_GE(row->height(), row->sizeHint().height()) << row->objectName().toStdString();
            }
            if (std::string(p.name) == "window") {
                EXPECT_EQ(rows, 10);
            }
            const QString file = folder.filePath(
                QStringLiteral("%1-%2.png")
                    .arg(QString::fromLatin1(p.name),
                         appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light")));
            EXPECT_TRUE(image.save(file));
            view.reset();
            this->model.reset();
        }
    }
    // Snapshotting, the scanning panel is at least 640 high under the margins.
    testkit::StagedModel& model = makeModel();
    std::unique_ptr<QWidget> projects(RootView::makeScreen(Route::projects, model));
    const QImage panel = ViewPicture::render(*projects, {Appearance::light, 1044, std::nullopt, 1.0, true});
    EXPECT_EQ(panel.height(), 640 + 44);
}

} // namespace
} // namespace plenwick

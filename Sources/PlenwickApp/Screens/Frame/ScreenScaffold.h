#pragma once
// The frame every main screen puts around its content: the canvas colour behind everything, a
// vertically scrolling column with 26 pixels of margin left and right and 22 above and below,
// and two behaviours that follow the model's last report:
//   - a screen that `requiresReport` shows the scanning panel (ScanningPanel) instead of its
//     content for as long as the model has no report, centred in the visible height less the
//     margins (at least 420 pixels; at least 640 while snapshotting);
//   - a screen that requires a report and `showsPartialChip` carries the partial-scan chip, and
//     16 pixels below it, above its content while the report is partial.
// While snapshotting there is no scroll area: the whole column is drawn, and the scaffold's
// height for a width is the column's. Nothing is copied from the model; the scaffold follows its
// report signal. GUI thread only.
//
// A screen wraps its own content in it, with its route's two flags:
//
//     ProjectsView::ProjectsView(AppModel& model, QWidget* parent) : QWidget(parent)
//     {
//         setObjectName(routeName(Route::projects));
//         auto* layout = new QVBoxLayout(this);
//         layout->setContentsMargins(0, 0, 0, 0);
//         layout->addWidget(new ScreenScaffold(model, true, true, makeContent(model)));
//     }
//
// The content should lay out by heightForWidth (wrapping texts, FlowLayout, ViewThatFits) so
// that a snapshot can draw it whole. The scaffold owns it.
//
// Children by objectName: "ScreenScaffold", "scrollArea" (absent while snapshotting),
// "screenColumn", "ScanningState", "PartialScanChip".

#include "DesignSystem/PaintedView.h"
#include "Screens/Frame/FrameLogic.h"

#include <functional>

class QVBoxLayout;

namespace plenwick {

class AppModel;
class PartialScanChip;
class ScanningPanel;
class ScrollIfNeeded;

class ScreenScaffold : public PaintedView {
    Q_OBJECT
public:
    static constexpr int kHorizontalMargin = 26;
    static constexpr int kVerticalMargin = FrameLogic::kVerticalMargin;
    static constexpr int kChipSpacing = 16;
    static constexpr int kPanelMinimumHeight = FrameLogic::kPanelMinimumHeight;
    static constexpr int kSnapshotPanelMinimumHeight = FrameLogic::kSnapshotPanelMinimumHeight;

    // Takes over `content`.
    ScreenScaffold(AppModel& model, bool requiresReport, bool showsPartialChip, QWidget* content,
                   QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // What a reader hears the page called when the keyboard stops on it to scroll: the screen's
    // title.
    void setPageName(const QString& name);
    // Gives the keyboard to the page (its scroll area), where a reader hears the screen's name;
    // false while snapshotting, with no page to take it.
    bool takeKeyboard();
    // The page the keyboard stops on to scroll the screen (its scroll area), or nullptr while
    // snapshotting.
    QWidget* page() const;
    // The width the content gets once shown, when at a width it is as tall as
    // `contentHeightForWidth` says: the column's less its margins, and less the scroll bar when
    // the page will scroll. A screen that makes its next content ahead lays it out at it.
    int contentWidth(const std::function<int(int)>& contentHeightForWidth) const;
    ScanningPanel* scanningPanel() const { return m_panel; }
    PartialScanChip* chip() const { return m_chip; }
    bool requiresReport() const { return m_requiresReport; }
    bool showsPartialChip() const { return m_showsPartialChip; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override;

private:
    void refresh();
    void sizePanel();

    AppModel& m_model;
    bool m_requiresReport;
    bool m_showsPartialChip;
    QWidget* m_content;
    QWidget* m_column;
    QVBoxLayout* m_columnLayout;
    ScrollIfNeeded* m_scroll;
    ScanningPanel* m_panel = nullptr;
    PartialScanChip* m_chip = nullptr;
    QWidget* m_chipSpace = nullptr;
};

} // namespace plenwick

#pragma once
// The arrangement the screens with a list and a detail pane share. GUI thread only.
//
// Children by objectName: "listAndDetail".

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace plenwick {

// A screen's list and the pane that details its chosen entry (the projects' detail, the clean-up
// inspector), side by side when the width allows, the list taking the width beyond the pane's,
// else the pane below the list at the full width. Decided again at every width it is given; its
// height for a width is the chosen arrangement's. A layout of its own, so that a change deep in
// either pane reaches the page above it, shown or not.
//
// Beside the list, the pane stays in view as the page scrolls down the list: pinned kPinMargin
// below the view's top, within the arrangement's height (a pane taller than the view moves with
// the page until its far edge shows, then stays, so every part of it can be read). A row chosen
// far down the list is thus explained beside it, where moving the page to the pane would take the
// row, and the keyboard on it, out of view. Below the list, an entry chosen by the pointer brings
// the pane into view (revealDetail()): it would otherwise change where the user cannot see it.
class ListAndDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 520;
    static constexpr int kDetailWidth = 320;
    static constexpr int kSpacing = 20;
    static constexpr int kSideBySideWidth = kListWidth + kSpacing + kDetailWidth;
    // Room kept between the revealed pane and the edges of the view.
    static constexpr int kRevealMargin = 8;
    // Between the view's edge and the pane pinned to it: as far as a page's first line stands
    // from the top of the page.
    static constexpr int kPinMargin = 22;

    static bool isSideBySide(int width) { return width >= kSideBySideWidth; }

    // Takes over both.
    ListAndDetail(QWidget* list, QWidget* detail, QWidget* parent = nullptr);

    bool sideBySide() const { return isSideBySide(width()); }
    QWidget* detail() const { return m_detail; }

    // Below the list: scrolls the page the arrangement stands in so that the pane's top shows,
    // with as much of the pane as fits, unless it shows already. Beside it: the pane's top comes
    // to the view's top where the pane stands pinned, and the page stays. The keyboard stays
    // where it is.
    void revealDetail();
    // How far below the arrangement's top the pane stands beside the list (0: level with the
    // list's top).
    int pinnedOffset() const { return m_pinned; }
    // Where a page scrolled to `value`, `view` tall, goes to show a pane spanning `top` to
    // `bottom` (page coordinates): unchanged while the pane's top shows with a third of the view
    // of it (all of a shorter pane) below; else the least move that shows the whole pane when it
    // fits the view, else the pane's top at the view's top; `margin` clear of the view's edges.
    static int detailScroll(int value, int view, int top, int bottom, int margin);
    // Where a pane `paneHeight` tall stands beside a list in an arrangement `height` tall (its top,
    // from the arrangement's top) while the view shows the arrangement from `viewTop` (may be
    // negative: the arrangement starts below the view's top) over `viewHeight`, having stood at
    // `previous`: its top `margin` below the view's top when it fits the view, else where it stood
    // as far as it still covers the view, its near edge pinned `margin` from the view's edge it
    // would leave; never above the arrangement's top nor below its end.
    static int pinnedTop(int previous, int viewTop, int viewHeight, int paneHeight, int height, int margin);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scrollToDetail();
    // Places the pane beside the list for the page's scroll now; `showTop`: its top at the view's
    // top, as far as it can stand there.
    void repin(bool showTop = false);
    void watchScrollArea();

    QWidget* m_detail;
    QPointer<QScrollArea> m_area;
    int m_pinned = 0;
};

} // namespace plenwick

#pragma once
// The arrangement the screens with a list and a detail pane share. GUI thread only.
//
// Children by objectName: "listAndDetail".

#include <QWidget>

namespace plenwick {

// A screen's list and the pane that details its chosen entry (the projects' detail, the clean-up
// inspector), side by side when the width allows, the list taking the width beyond the pane's,
// else the pane below the list at the full width. Decided again at every width it is given; its
// height for a width is the chosen arrangement's. A layout of its own, so that a change deep in
// either pane reaches the page above it, shown or not. An entry chosen by the pointer brings the
// pane into view (revealDetail()): below a long list, or scrolled away above a row chosen far
// down it, the pane would otherwise change where the user cannot see it.
class ListAndDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListWidth = 520;
    static constexpr int kDetailWidth = 320;
    static constexpr int kSpacing = 20;
    static constexpr int kSideBySideWidth = kListWidth + kSpacing + kDetailWidth;
    // Room kept between the revealed pane and the edges of the view.
    static constexpr int kRevealMargin = 8;

    static bool isSideBySide(int width) { return width >= kSideBySideWidth; }

    // Takes over both.
    ListAndDetail(QWidget* list, QWidget* detail, QWidget* parent = nullptr);

    bool sideBySide() const { return isSideBySide(width()); }
    QWidget* detail() const { return m_detail; }

    // Scrolls the page the arrangement stands in so that the pane's top shows, with as much of
    // the pane as fits, unless it shows already. The keyboard stays where it is.
    void revealDetail();
    // Where a page scrolled to `value`, `view` tall, goes to show a pane spanning `top` to
    // `bottom` (page coordinates): unchanged while the pane's top shows with a third of the view
    // of it (all of a shorter pane) below; else the least move that shows the whole pane when it
    // fits the view, else the pane's top at the view's top; `margin` clear of the view's edges.
    static int detailScroll(int value, int view, int top, int bottom, int margin);

private:
    void scrollToDetail();

    QWidget* m_detail;
};

} // namespace plenwick

#pragma once
// A list that paints its rows itself: one widget, however many rows, drawing only the rows the
// paint is asked for, so a list of ten thousand rows in a screen's scroll area costs what the
// rows in view cost. The widget does what every such list does the same way (finding the row
// under a point, painting the exposed rows and the keyboard's focus ring, moving through the rows
// from the keyboard and scrolling the row reached into view, telling clicks, tooltips and
// assistive technologies which row they are about) and asks the row delegate, its subclass, what
// differs: how many rows there are and where each stands, how one is painted, which of its parts a
// point hits, what a row says to assistive technologies and what activating it does.
//
// Every list takes the keyboard and the pointer the same way. Up and Down step to the neighbouring
// row that takes the keyboard (Down with no keyboard row goes to the first, Up to the last; a step
// past an end stays), Home and End go to the first and last, Page Up and Page Down a view's height
// of rows less one; the row reached becomes the keyboard's row and is scrolled into view with a
// margin. Return activates the keyboard's row, and so does Space, unless the rows carry check
// boxes, which Space toggles; a key held down activates once. The keyboard's row wears the focus
// ring (FocusRing) while the list has the focus, and the list itself, along the part of it in
// view, while it has the focus and no keyboard row. A click is a press and a release on the same
// part of the same row, as a button's; a click that brings the keyboard into the list tells a
// reader the row it lands on, once, not the list and then the row. A tooltip stays while the pointer stays on its row.
// Keys the list cannot use (all of them while no row takes the keyboard) go on to the parent, the screen's scroll area.
// What a list's shape changes is its Shape: a card under the rows, check boxes, or rows that are not controls
// themselves but hold child widgets taking their own clicks and keys (the list then takes no focus and leaves presses
// and keys to its parent).
//
// The subclass keeps its rows' geometry (it may lay them out lazily) and answers rowFrame(), top
// to bottom without gaps. Rows that cannot take the keyboard (a group's heading) are skipped by
// the arrows. A list is one element with a row element per row for assistive technologies
// (AccessibleList), each row's rectangle its frame. A list whose rows carry live controls (child
// widgets placed over the rows in view, see viewedRect() and viewChanged()) is made with the role
// QAccessible::NoRole instead: it reads as an ordinary widget, through those controls. GUI
// thread only.
//
//     class Receipts : public PaintedList {
//         int rowCount() const override;
//         QRectF rowFrame(int row) const override;
//         void paintRow(QPainter&, int row, const QRectF& frame, Appearance) const override;
//         AccessibleElement describeRow(int row) const override;
//         QString accessibleRowKey(int row) const override;
//         void activateRow(int row, int part, Activation how) override;
//         int focusRow() const override;
//         void setKeyboardRow(int row) override;
//     };

#include "DesignSystem/AccessibleList.h"
#include "Desktop/Appearance.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;
class QScrollArea;

namespace plenwick {

class PaintedList : public QWidget, public AccessibleList {
    Q_OBJECT
public:
    // What brought a row's activation about.
    enum class Activation { mouse, keyboard, accessibility };

    // What a list's shape changes in how it is drawn and used.
    struct Shape {
        // The rows sit on a card of this radius, painted with them; none: the rows alone.
        std::optional<qreal> cardRadius;
        // A row that takes the keyboard carries a check box as its part 0: Space toggles it
        // (activates that part), Return activates the row.
        bool checkBoxes = false;
        // The rows are the list's controls. A list whose rows hold child widgets that take their
        // own clicks and keys says false: it takes no focus and no press, and activates nothing.
        bool rowsActivate = true;
    };

    // The margin kept around a row the keyboard reaches, scrolled into view.
    static constexpr int kRevealMargin = 8;

    explicit PaintedList(QWidget* parent = nullptr);
    PaintedList(QWidget* parent, Shape shape, QAccessible::Role role = QAccessible::List);

    // The row under `point` (this widget's coordinates), or -1.
    int rowAt(const QPointF& point) const;
    // Row `row`'s rectangle, empty when there is no such row.
    QRect rowRect(int row) const;
    // How many rows the last paint drew.
    int paintedRows() const { return m_paintedRows; }
    // Scrolls the screen's scroll area so that row `row` shows.
    void revealRow(int row);
    // The part of this list the user can see in the screen's scroll area, `overscan` more above
    // and below; all of it outside a scroll area or in a picture, none while it is hidden.
    QRect viewedRect(int overscan = 0) const;

    int accessibleRowCount() const final { return rowCount(); }
    AccessibleElement accessibleRow(int row) const final;
    void doAccessibleAction(int row, int part, const QString& action) final;
    int accessibleFocusRow() const final { return focusRow(); }
    int accessibleRowAt(const QPoint& point) const override { return rowAt(point); }

protected:
    // The row delegate.
    virtual int rowCount() const = 0;
    // Where row `row` stands, full width, rows top to bottom without gaps.
    virtual QRectF rowFrame(int row) const = 0;
    virtual void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance) = 0;
    // The part of row `row` (a check box, say) at `point`, or -1 for the row itself.
    virtual int partAt(int row, const QPointF& point) const;
    // What row `row` says to assistive technologies; its rectangle is filled in.
    virtual AccessibleElement describeRow(int row) const = 0;
    // Does what a click, the keyboard or an assistive technology asks of row `row` (of its
    // `part` when >= 0).
    virtual void activateRow(int row, int part, Activation how) = 0;
    // The row the keyboard is on, or -1.
    virtual int focusRow() const { return -1; }
    // Can the keyboard stand on row `row`?
    virtual bool rowTakesFocus(int) const { return true; }
    // The keyboard reached row `row`: make it the keyboard's row (in a list whose keyboard row is
    // its selection, select it). The list then scrolls it into view.
    virtual void setKeyboardRow(int row) = 0;
    // The whole texts of row `row` that it shows cut, for a tooltip; empty: none.
    virtual QString rowToolTip(int, const QPoint&) const { return {}; }
    // What the user sees of the list may have changed (a scroll, a resize, a move, the list shown,
    // another environment): for rows that place child widgets over the rows in view.
    virtual void viewChanged() {}

    // The last row whose top is at or above `y` (the first row above them all), or -1 without rows.
    int rowFrom(qreal y) const;

    // Tells assistive technologies that the keyboard's row is now `row`, while the list has the
    // focus; true when it told them.
    bool announceKeyboardRow(int row);

    // For a list whose rows place widgets of their own, made only near the view: Tab (`next`) or
    // Shift+Tab from `focus`, one of `here`, the stops of row `at` (made), on to the stop beside it
    // in that row, else to the first (the last) stop of the next (the one before) of the `count` rows
    // that has any, each row reached through `stopsOf` (which makes it and brings it into view, and
    // answers its stops, or none while the list can show no such row), so that the walk goes
    // through every row, not only those made now. False where it walks past the last row (before
    // the first), `focus` is no stop of row `at`, or a row could not be reached: the keyboard then
    // leaves the list as it leaves a short one.
    using RowStops = std::function<std::optional<QList<QWidget*>>(qsizetype row)>;
    bool stepThroughRows(QWidget* focus, const QList<QWidget*>& here, qsizetype at, qsizetype count, bool next,
                         const RowStops& stopsOf);

    // An element for a row that can be selected, takes the keyboard and is pressed to activate.
    static AccessibleElement selectableRow(const QString& name, bool selected);
    void updateRow(int row);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The row a navigation key reaches from the keyboard's row; nullopt for another key.
    std::optional<int> navigationTarget(int key) const;
    // The first row from `from` on (by `step`) that takes the keyboard, or -1.
    int focusableFrom(int from, int step) const;

    // Follows the scroll area the list stands in, which moves its content, not this widget.
    void watchScrollArea();

    // Tells readers the list itself took the keyboard (a click that took it on no row).
    void tellListTookKeyboard();

    // A click took the keyboard into the list: readers are told what it took it to once, the row
    // as the click ends (or the list, for a click on no row), not the list first.
    enum class ClickTell { none, atPress, atRelease };
    ClickTell m_clickTell = ClickTell::none;
    // How many times the keyboard's row was told; a click that told none tells its row itself.
    int m_rowsTold = 0;
    int m_rowsToldAtPress = 0;
    // The row and part a press stands on, until its release.
    int m_pressedRow = -1;
    int m_pressedPart = -1;
    int m_paintedRows = 0;
    QPointer<QScrollArea> m_scrollArea;
    const Shape m_shape;
};

} // namespace plenwick

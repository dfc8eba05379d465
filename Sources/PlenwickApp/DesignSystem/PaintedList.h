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
//     };

#include "DesignSystem/AccessibleList.h"
#include "Desktop/Appearance.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QPainter;
class QScrollArea;

namespace plenwick {

class PaintedList : public QWidget, public AccessibleList {
    Q_OBJECT
public:
    // What brought a row's activation about.
    enum class Activation { mouse, keyboard, accessibility };

    // How the list takes the keyboard and the pointer; each list keeps the ways it had.
    struct Behaviour {
        // The rows sit on a card of this radius, painted with them; none: the rows alone.
        std::optional<qreal> cardRadius;
        // The keyboard's row wears a ring while the list has the focus.
        bool focusRing = false;
        // Home and End go to the first and last row; Page Up and Page Down move by a page.
        bool homeEnd = false;
        bool pages = false;
        // Up with no keyboard row goes to the last row (else the first).
        bool upStartsAtEnd = true;
        // Without rows the arrows go on to the parent (else the list keeps them).
        bool passKeysWithoutRows = true;
        // A click is a press and a release on the same row (else the press activates).
        bool clickOnRelease = false;
        // A press on a row activates it; else presses go on to the parent (rows whose controls
        // are child widgets, which take their own clicks).
        bool clicksActivate = true;
        // A tooltip stays while the pointer stays on its row.
        bool toolTipKeepsToRow = false;
        // The margin kept around a row scrolled into view.
        int revealMargin = 8;
    };

    explicit PaintedList(QWidget* parent = nullptr, QAccessible::Role role = QAccessible::List);

    // The row under `point` (this widget's coordinates), or -1.
    int rowAt(const QPointF& point) const;
    // Row `row`'s rectangle, empty when there is no such row.
    QRect rowRect(int row) const;
    // How many rows the last paint drew.
    int paintedRows() const { return m_paintedRows; }
    // Scrolls the screen's scroll area so that row `row` shows.
    void revealRow(int row);
    // The part of this list the user can see in the screen's scroll area, `overscan` more above
    // and below; all of it outside a scroll area, before it is first shown, or in a picture.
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
    // The arrows (Home, End, the pages) reached row `row`: make it the keyboard's row and
    // reveal it, in the order the list needs.
    virtual void moveToRow(int row) = 0;
    // A key the navigation does not take, with the keyboard on `row` (-1: none); true when used.
    virtual bool rowKeyPressed(QKeyEvent*, int) { return false; }
    // The whole texts of row `row` that it shows cut, for a tooltip; empty: none.
    virtual QString rowToolTip(int, const QPoint&) const { return {}; }
    // What the user sees of the list may have changed (a scroll, a resize, a move, the list shown,
    // another environment): for rows that place child widgets over the rows in view.
    virtual void viewChanged() {}

    // The last row whose top is at or above `y` (the first row above them all), or -1 without rows.
    int rowFrom(qreal y) const;

    // An element for a row that can be selected, takes the keyboard and is pressed to activate.
    static AccessibleElement selectableRow(const QString& name, bool selected);
    void updateRow(int row);

    Behaviour m_behaviour;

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

    int m_pressed = -1;
    int m_paintedRows = 0;
    QPointer<QScrollArea> m_scrollArea;
};

} // namespace plenwick

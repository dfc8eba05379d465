#pragma once
// A column of rows made of widgets (a confirmation's findings, the copies a question lists, the
// commands that bring things back) that the keyboard meets as one stop and walks row by row, as
// a reader walks a list. Tab and Shift+Tab reach the row last walked to (the first at the start)
// and leave the list from it; Up and Down step to the neighbouring row (a step past an end
// stays), Home and End go to the first and the last, Page Up and Page Down a view's height of
// rows. The row reached takes the keyboard, wears the focus ring along its inside and is
// scrolled wholly into view in the scroll area the list stands in; a row taller than the view
// shows its top, and the arrows and the page keys then scroll through it before they leave it.
// Ctrl+C copies the row's text to copy (a path, a command), which its own text may not let the
// keyboard select. A click on a row makes it the keyboard's row too. Keys the list does not use
// (Return, Escape) go on to the window it stands in.
//
// A reader meets a list, named by setAccessibleName(), with a list item per row named and
// described as the row was added; the row with the keyboard reads as focused and is told as the
// keyboard moves, so a reader hears which one it is on. The rows' own widgets stay readable
// inside their items.
//
// A long list (a confirmation of thousands of findings, a question listing thousands of copies)
// is given its rows by setRows() instead: past a hundred rows, each row's widget is made only while
// the row is in or near the view of its scroll area, or holds the keyboard, and measured then; the
// others are estimated, and measured as they come near, the view held where it stood. The keys walk every
// row all the same, and a reader is told each row the keyboard reaches; the list's items are the
// rows made. GUI thread only.
//
//     auto* list = new KeyboardList;
//     list->setAccessibleName(text("What goes"));
//     list->addRow(row, item.title(), item.removal.description(), item.removal.description());
//     auto* scroll = new ScrollIfNeeded(list, 200);
//
// Children by objectName: "listRow" (one per row, holding the widget added).

#include "DesignSystem/FocusRing.h"

#include <QList>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace plenwick {

class KeyboardList : public QWidget {
    Q_OBJECT
public:
    // The corner radius of the ring a row wears.
    static constexpr qreal kRingRadius = 6;

    // Rows are made this far beyond the view too, so that a small scroll finds them in place.
    static constexpr int kOverscan = 240;
    // A list given this many rows or fewer by setRows() makes them all.
    static constexpr int kAllMade = 100;

    explicit KeyboardList(QWidget* parent = nullptr);
    ~KeyboardList() override;

    // What a row reads as to a reader, and what Ctrl+C copies from it (none: nothing).
    struct Reading {
        QString name;
        QString description;
        QString copy;
    };
    // The rows of a long list, made as they come near the view.
    struct Rows {
        int count = 0;
        // What row `index` holds, made when it comes near the view (the list takes it, and
        // deletes it once it is far from the view and has not the keyboard).
        std::function<QWidget*(int index)> make;
        std::function<Reading(int index)> reading;
        // The height of what row `index` holds, `width` wide, before it is made: cheap, for
        // every row out of view.
        std::function<int(int index, int width)> estimate;
    };
    // Shows `rows`, in a list that has none added.
    void setRows(Rows rows);
    // How many rows have their widget now.
    int madeRowCount() const;

    // Adds `content` as the last row (the list takes it), read as `name` with `description`;
    // `copy` is what Ctrl+C copies from it (none: nothing). Returns the row's index.
    int addRow(QWidget* content, const QString& name, const QString& description = {}, const QString& copy = {});
    // The same at `index` (0 to rowCount()).
    void insertRow(int index, QWidget* content, const QString& name, const QString& description = {},
                   const QString& copy = {});
    // Takes out the row holding `content` at once and deletes it once the event loop is back (it
    // may hold the control whose click led here).
    void removeRow(QWidget* content);
    // What the row holding `content` reads as and copies, anew.
    void describeRow(QWidget* content, const QString& name, const QString& description, const QString& copy = {});
    void setSpacing(int spacing);
    // Where a row wears the ring: along its inside (the default, for rows that fill a box to its
    // edges) or around it (rows that stand free), with `radius`.
    void setRing(FocusRing::Placement placement, qreal radius);
    // Room around what each row holds, inside the row (clear of a ring along its inside).
    void setRowMargins(const QMargins& margins);

    int rowCount() const;
    // The row widget at `index` (holding what was added), or nullptr (in a long list: while it is
    // not made).
    QWidget* row(int index) const;
    // The index of the row holding `content` (the row itself, or anything in it), or -1.
    int indexOf(const QWidget* content) const;
    // The row Tab reaches, and the one holding the keyboard while the list has it.
    int currentRow() const { return m_current; }
    // Makes row `index` the keyboard's row and scrolls it into view; gives it the keyboard with
    // `reason` when `takeKeyboard` (or when the list holds the keyboard already).
    void setCurrentRow(int index, bool takeKeyboard = false, Qt::FocusReason reason = Qt::OtherFocusReason);

    // The row a key moves to from row `from` of a list whose rows span `spans` (each a top and a
    // height, top to bottom), the view being `viewTop` and `viewHeight` tall; or, for a row
    // taller than the view that the key should scroll through first, the view's new top. Pure,
    // for the keys' one rule and its tests.
    struct Move {
        int row = -1;     // the row the keyboard goes to; -1: it stays
        int viewTop = -1; // where the view is scrolled to; -1: as the row needs
        bool operator==(const Move&) const = default;
    };
    static std::optional<Move> move(int key, int from, const QList<std::pair<int, int>>& spans, int viewTop,
                                    int viewHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    friend class KeyboardListRow;
    struct Lazy;
    void rowFocused(QWidget* row);
    bool rowKey(QWidget* row, QKeyEvent* event);
    void reveal(QWidget* row, std::optional<int> viewTop = std::nullopt);
    void refreshStops();
    // A long list: its geometry at `width`, its rows made and placed where the view needs them.
    struct Geometry;
    Geometry& geometryAt(int width) const;
    int totalAt(int width) const;
    QWidget* makeRow(int index);
    int measuredHeight(QWidget* row, int width) const;
    void placeRows();

    // The rows added, laid out one under another; none in a long list, which places its rows.
    QVBoxLayout* m_layout;
    int m_spacing = 0;
    std::unique_ptr<Lazy> m_lazy;
    QList<QWidget*> m_rows;
    int m_current = 0;
    FocusRing::Placement m_ringPlacement = FocusRing::Placement::within;
    qreal m_ringRadius = kRingRadius;
    QMargins m_rowMargins;
};

} // namespace plenwick

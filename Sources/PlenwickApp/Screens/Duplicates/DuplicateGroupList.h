#pragma once
// The duplicate groups of a report, one card under another, 16 apart, in one painted list whose
// rows are the cards: the cards (surface and header) are painted, and only those in view; the
// file lines are DuplicateFileRow widgets from a small pool, placed over the cards in the scroll
// area's view and handed to other files as the user scrolls. The line that holds the keyboard is
// the exception: it stays made, bound to its copy and placed where that copy stands while the
// user scrolls it out of sight, so the keyboard, Space and a reader stay on the copy the user
// left them on. The file lines take the keyboard and the clicks themselves: the list takes no
// focus and leaves presses and keys to its parent, but for Tab and Shift+Tab from a line's
// controls, which walk every copy of the report in order, making and showing the next line as
// they reach it, and leave the list after the last copy (before the first) as a short list
// does. A reader meets the cards whose lines are made (those in and near the view, and the
// keyboard's), each as a list named by its first copy's file name and its header, described by
// its place in the report ("group 4,001 of 5,000"), whose items are those lines
// (DuplicateFileRow), each with its controls: what the keyboard and the view reach, not every
// card of the report, so that reading the window costs what the view holds. The list itself is
// named, and says how many groups it holds ("5,000 groups"), since it shows a reader only a few.
//
// Only what the user sees is measured. Each path shows whole on as many lines as it takes; the
// cards in and near the view are measured exactly (breaking a path is arithmetic over its
// characters), every other card is estimated from its paths' lengths and measured as it comes
// near the view, the view held on the card it stood on while cards above it grow or shrink. What
// was measured stays for the last few widths the list had, so a report of tens of thousands of
// copies lays out, follows a window's width and takes a tick without measuring it whole.
// The list shows and forwards; the screen owns the keepers and the selection and tells a row
// what it shows through the presenter. GUI thread only.
//
// objectName: "groupCards"; its rows: "fileRow".

#include "DesignSystem/PaintedList.h"
#include "DesignSystem/RowHeights.h"
#include "Discovery/DuplicateReport.h"
#include "Screens/Duplicates/DuplicateFileRow.h"

#include <QHash>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plenwick {

class DuplicateGroupList : public PaintedList {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;
    // Rows are placed this far beyond the view too, so a small scroll finds them in place.
    static constexpr int kOverscan = 240;
    // The width the list is measured at before it has one.
    static constexpr int kDefaultWidth = 600;
    // A report of this many copies or fewer is measured whole at every width, so that its height
    // is one function of the width: one estimated at a width and measured once it has that width
    // can stand near the height of the view, where a scroll bar that comes and goes moves the
    // width, and the page would be laid out anew without end. A longer report is far taller than
    // any view, so the bar stays whichever of its heights is asked.
    static constexpr qsizetype kMeasuredWhole = 200;

    // Makes `row` show the state of its file in `group`.
    using Presenter = std::function<void(const DuplicateGroup& group, DuplicateFileRow* row)>;

    explicit DuplicateGroupList(Presenter presenter, QWidget* parent = nullptr);
    ~DuplicateGroupList() override;

    // The groups to show; null for none.
    void setGroups(const QList<DuplicateGroup>* groups);
    qsizetype groupCount() const { return m_groups ? m_groups->size() : 0; }
    // Presents again every placed row, or those of one group.
    void refreshRows();
    void refreshGroup(qsizetype group);
    // The row of the file at `path`, scrolled into view first; null when no group holds it.
    DuplicateFileRow* rowFor(const QString& path);
    // The rows placed now, in report order.
    QList<DuplicateFileRow*> placedRows() const;
    // Where card `group` stands in this widget.
    QRect cardRect(qsizetype group) const { return rowRect(int(group)); }
    // The group of a placed row, or -1.
    qsizetype groupOf(const DuplicateFileRow* row) const;
    // Whether card `group` is measured at the list's width, not estimated.
    bool isMeasured(qsizetype group) const { return geometry().cards.isMeasured(int(group)); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    QString accessibleRowKey(int row) const override { return m_groups->at(row).hash; }
    int accessiblePartCount(int row) const override;
    QWidget* accessiblePartWidget(int row, int part) const override;

Q_SIGNALS:
    void tickToggled(qsizetype group, const DuplicateFile& file, bool on);
    void keepClicked(qsizetype group, const QString& path);
    void revealClicked(const QString& path);

protected:
    int rowCount() const override { return int(groupCount()); }
    QRectF rowFrame(int row) const override;
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance) override;
    AccessibleElement describeRow(int row) const override;
    // The cards do nothing themselves: their file lines are the controls.
    void activateRow(int, int, Activation) override {}
    bool rowTakesFocus(int) const override { return false; }
    void setKeyboardRow(int) override {}
    void viewChanged() override { placeRows(); }
    void resizeEvent(QResizeEvent* event) override;
    // Tab and Shift+Tab from a line's controls: on through the report's copies, not only the
    // lines made.
    bool focusNextPrevChild(bool next) override;

private:
    struct Placed {
        DuplicateFileRow* row = nullptr;
        qsizetype group = -1;
        qsizetype file = -1;
    };

    // Where the cards and their files' lines stand at one width: estimated, and exact for the
    // cards measured.
    struct Geometry {
        int width = -1;
        std::vector<int> lines; // each file's line height, files in report order
        RowHeights cards;       // each card's height, kSpacing apart
    };
    // The geometry at `width`, made from estimates when none is kept for it.
    Geometry& geometryAt(int width) const;
    Geometry& geometry() const { return geometryAt(width()); }
    // The whole height at `width`, estimated where nothing was measured at that width (but for a
    // short report, measured whole).
    int totalAt(int width) const;
    bool measuredWhole() const { return m_firstFile.last() <= kMeasuredWhole; }
    // Measures group `group`'s lines exactly; true when its card's height changed.
    bool measureGroup(Geometry& at, qsizetype group) const;
    // Measures the cards in and near the view (and the one asked for) until none changes,
    // holding the view on `anchor` where it stood in the list.
    void measureInView(Geometry& at, std::optional<RowHeights::Anchor> anchor);
    // Scrolls so that `anchor` holds in `at`; what the scroll area cannot show yet (the list not
    // grown yet) waits for its next change.
    void keepAnchor(const Geometry& at, const RowHeights::Anchor& anchor);
    const DuplicateFileRow::Measure& measure() const;
    // Puts rows over the files in view and takes them off the others, but the keyboard's.
    void placeRows();
    DuplicateFileRow* makeRow();
    // Where file `file` of group `group` stands at `at`, its card measured or estimated.
    QRect fileRect(const Geometry& at, qsizetype group, qsizetype file) const;
    // The row of file `file` of group `group`, its card measured and scrolled into view; null
    // while the list shows no such row (hidden, or not in a view yet).
    DuplicateFileRow* placeFile(qsizetype group, qsizetype file);
    // The placed row that is `widget` or holds it, or null.
    const Placed* placementOf(const QWidget* widget) const;
    // The placed row holding the keyboard of the list's window (while it is active or not).
    const Placed* keyboardPlacement() const;
    const QString& header(qsizetype group) const;

    Presenter m_presenter;
    QList<DuplicateGroup> m_shown;
    const QList<DuplicateGroup>* m_groups = nullptr;
    // Each group's first file in a Geometry's lines, then the number of files.
    QList<qsizetype> m_firstFile;
    // The geometries of the last few widths the list had (a window's drag, a scroll bar that
    // comes and goes), the newest last; and the whole heights of widths only asked about.
    mutable std::vector<std::unique_ptr<Geometry>> m_geometries;
    mutable QHash<int, int> m_totals;
    mutable std::optional<DuplicateFileRow::Measure> m_measure;
    mutable std::vector<std::optional<QString>> m_headers;
    QList<Placed> m_placed;
    QList<DuplicateFileRow*> m_spare;
    std::optional<qsizetype> m_asked; // the group of the last rowFor()
    // The width the rows were last placed at.
    int m_placedWidth = -1;
    // An anchor the scroll area could not hold yet, and the scroll bar's value then.
    struct Pending {
        RowHeights::Anchor anchor;
        int value = 0;
    };
    std::optional<Pending> m_pending;
    bool m_placing = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace plenwick

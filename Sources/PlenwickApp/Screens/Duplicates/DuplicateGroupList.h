#pragma once
// The duplicate groups of a report, one card under another, 16 apart, in one painted list whose
// rows are the cards: the cards (surface and header) are painted, and only those in view; the
// file lines are DuplicateFileRow widgets from a small pool, placed over the cards in the scroll
// area's view and handed to other files as the user scrolls. A report of thousands of groups
// thus lays out by arithmetic and builds a few dozen widgets, not tens of thousands. The file
// lines take the keyboard and the clicks themselves: the list takes no focus and leaves presses
// and keys to its parent. A reader meets each card as a list named by its header whose items are
// the file lines in view (DuplicateFileRow), each with its controls.
// The list shows and forwards; the screen owns the keepers and the selection and tells a row
// what it shows through the presenter. GUI thread only.
//
// objectName: "groupCards"; its rows: "fileRow".

#include "DesignSystem/PaintedList.h"
#include "Discovery/DuplicateReport.h"
#include "Screens/Duplicates/DuplicateFileRow.h"

#include <QList>
#include <functional>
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

    // Makes `row` show the state of its file in `group`.
    using Presenter = std::function<void(const DuplicateGroup& group, DuplicateFileRow* row)>;

    explicit DuplicateGroupList(Presenter presenter, QWidget* parent = nullptr);

    // The groups to show (kept by the caller, unchanged until the next call); null for none.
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

private:
    struct Placed {
        DuplicateFileRow* row = nullptr;
        qsizetype group = -1;
        qsizetype file = -1;
    };

    // Where the cards and their files' lines stand at one width.
    struct Geometry {
        int width = -1;
        QList<int> tops;        // each card's top, then the total height
        QList<int> lineTops;    // each file's line from its card's top, files in report order
        QList<int> lineHeights; // the same files' lines' heights
    };
    // Computed once per width; a copy shares its lists with the one kept.
    Geometry geometryAt(int width) const;
    Geometry geometry() const { return geometryAt(width()); }
    const DuplicateFileRow::Measure& measure() const;
    // Puts rows over the files in view and takes them off the others.
    void placeRows();
    DuplicateFileRow* makeRow();
    const QString& header(qsizetype group) const;

    Presenter m_presenter;
    const QList<DuplicateGroup>* m_groups = nullptr;
    // Each group's first file in a Geometry's lists, then the number of files.
    QList<qsizetype> m_firstFile;
    // The last few widths asked (a layout asks a few in turn), the newest last.
    mutable QList<Geometry> m_geometries;
    mutable std::optional<DuplicateFileRow::Measure> m_measure;
    mutable std::vector<std::optional<QString>> m_headers;
    QList<Placed> m_placed;
    QList<DuplicateFileRow*> m_spare;
    std::optional<qsizetype> m_asked; // the group of the last rowFor()
    bool m_placing = false;
};

} // namespace plenwick

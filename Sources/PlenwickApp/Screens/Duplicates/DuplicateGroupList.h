#pragma once
// The duplicate groups of a report, one card under another, 16 apart, in one widget: the cards
// (surface and header) are painted, and only those in view; the file lines are DuplicateFileRow
// widgets from a small pool, placed over the cards in the scroll area's view and handed to other
// files as the user scrolls. A report of thousands of groups thus lays out by arithmetic and
// builds a few dozen widgets, not tens of thousands. The list shows and forwards; the screen
// owns the keepers and the selection and tells a row what it shows through the presenter.
// GUI thread only.
//
// objectName: "groupCards"; its rows: "fileRow".

#include "Discovery/DuplicateReport.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QScrollArea;

namespace plenwick {

class DuplicateFileRow;

class DuplicateGroupList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 16;
    // Rows are placed this far beyond the view too, so a small scroll finds them in place.
    static constexpr int kOverscan = 240;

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
    QRect cardRect(qsizetype group) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void tickToggled(qsizetype group, const DuplicateFile& file, bool on);
    void keepClicked(qsizetype group, const QString& path);
    void revealClicked(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Placed {
        DuplicateFileRow* row = nullptr;
        qsizetype group = -1;
        qsizetype file = -1;
    };

    int rowHeight() const;
    // The part of this widget the user can see (all of it outside a scroll area or in a picture).
    QRect viewed() const;
    void watchScrollArea();
    // Puts rows over the files in view and takes them off the others.
    void placeRows();
    DuplicateFileRow* makeRow();
    const QString& header(qsizetype group) const;

    Presenter m_presenter;
    const QList<DuplicateGroup>* m_groups = nullptr;
    QList<int> m_tops; // one more than groups: the last is the total height
    mutable std::vector<std::optional<QString>> m_headers;
    QList<Placed> m_placed;
    QList<DuplicateFileRow*> m_spare;
    QPointer<QScrollArea> m_scrollArea;
    std::optional<qsizetype> m_asked; // the group of the last rowFor()
    mutable int m_rowHeight = -1;
    bool m_placing = false;
};

} // namespace plenwick

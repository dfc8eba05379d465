#pragma once
// The rows of the projects list as one widget: as tall as the shown rows, it draws only the rows
// its paint is asked for, so a list of hundreds of projects in the screen's scrolling costs what
// the rows in view cost. It holds every project's row values in report order and which folders
// the search shows, keyed by path: a keystroke only changes the shown set. It takes the keyboard
// as every painted list does, its keyboard row the selected row: a click, Return or Space on a row
// reports the row's path, and so do the keys that move to a row. The screen decides the selection
// and tells the widget which path is selected. Rows whose texts are cut show them whole in a
// tooltip. Each row drawn is kept as a picture until its values, its width, its look (selected,
// first) or the appearance change, for the rows around the view only: a keystroke that moves
// rows copies their pictures. For assistive technologies it is a list named "Projects" with one
// item per shown row (selectable, the selected one saying so, each pressable). GUI thread only.
//
// objectName "projectRows".

#include "DesignSystem/PaintedList.h"
#include "Desktop/Appearance.h"
#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <optional>

namespace plenwick {

class ProjectRows : public PaintedList {
    Q_OBJECT
public:
    using Row = ProjectsScreenLogic::Row;

    explicit ProjectRows(QWidget* parent = nullptr);

    // Every project of the report, in report order, with its row values; a second row of one
    // folder is dropped. The shown set keeps the folders still there.
    void setRows(const QList<Row>& rows);
    // The folders the search shows; the first shown row draws no line above it.
    void setVisiblePaths(const QSet<QString>& paths);
    void setSelectedPath(const std::optional<QString>& path);
    const std::optional<QString>& selectedPath() const { return m_selected; }

    // The values of the row of `path`, shown or not; null when the report does not hold it.
    const Row* row(const QString& path) const;
    // The shown rows, top to bottom.
    int count() const { return int(m_shown.size()); }
    const Row& shownRow(int index) const { return m_rows.at(m_shown.at(index)); }
    QStringList visiblePaths() const;
    // The place of `path` among the shown rows, or -1.
    int indexOf(const QString& path) const { return m_shownIndex.value(path, -1); }
    // The shown row under `point`, or -1.
    int indexAt(const QPoint& point) const { return rowAt(point); }
    // The cut texts of the row under `point`, whole; empty when nothing there is cut.
    QString toolTipAt(const QPoint& point) const;

    // Does what a click on the shown row `index` does (`byPointer`: what a click of the pointer does).
    void activate(int index, bool byPointer = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString accessibleRowKey(int row) const override { return shownRow(row).path; }

Q_SIGNALS:
    // `byPointer`: the row was chosen by a click, not from the keyboard or a reader.
    void rowClicked(const QString& path, bool byPointer = false);

protected:
    int rowCount() const override { return count(); }
    QRectF rowFrame(int row) const override;
    void paintRow(QPainter& painter, int row, const QRectF& frame, Appearance appearance) override;
    AccessibleElement describeRow(int row) const override;
    void activateRow(int row, int part, Activation how) override;
    int focusRow() const override { return m_selected ? indexOf(*m_selected) : -1; }
    void setKeyboardRow(int row) override;
    QString rowToolTip(int row, const QPoint& point) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void announceSelection(const std::optional<QString>& path);

    QList<Row> m_rows;
    QHash<QString, int> m_index; // path → place in m_rows
    QList<int> m_shown;          // places in m_rows, top to bottom
    QHash<QString, int> m_shownIndex;
    std::optional<QString> m_selected;
    // The picture of one row as last drawn, and what it was drawn for.
    struct Picture {
        QImage image;
        int width = 0;
        qreal ratio = 0;
        Appearance appearance = Appearance::light;
        bool first = false;
        bool selected = false;
    };
    // Enough pictures for the rows of a tall window and a page on either side.
    static constexpr int kKeptPictures = 48;
    const QImage& picture(const Row& row, bool first, bool selected, int width, qreal ratio, Appearance appearance);

    QHash<QString, Picture> m_pictures;
    QSet<QString> m_painted; // rows the paint under way drew
};

} // namespace plenwick

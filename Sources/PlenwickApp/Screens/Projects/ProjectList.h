#pragma once
// The list of the projects screen: a header with the "Projects found" heading and the legend of
// the size bars' colours, and a card with one row per project. Rows are made once per folder
// and kept by path for as long as the list lives: a new report updates the rows of the folders
// it still holds, adds the new ones and drops the gone ones, and a search only shows and hides
// rows, so a keystroke builds nothing. The row under the pointer's click is reported by path;
// the screen decides the selection and tells the list which path is selected. GUI thread only.
//
// Children by objectName: "projectsHeading", "legend" with "legendKey" entries, "projectsCard",
// the rows ("projectRow"; rowFor() finds one by path).

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class QVBoxLayout;

namespace plenwick {

class CardSurface;
class ProjectRow;

// One legend entry: a 10 × 4 capsule of the colour and the label in the eyebrow style.
class LegendKey : public PaintedView {
    Q_OBJECT
public:
    static constexpr qreal kCapsuleWidth = 10;
    static constexpr qreal kCapsuleHeight = 4;
    static constexpr qreal kSpacing = 5;

    LegendKey(const DynamicColor& colour, const QString& label, QWidget* parent = nullptr);
    DynamicColor color() const { return m_colour; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_label}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    DynamicColor m_colour;
    QString m_label;
};

class ProjectList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 9;
    static constexpr int kLegendSpacing = 12;
    static constexpr qreal kCardRadius = 13;

    explicit ProjectList(QWidget* parent = nullptr);

    // Every project of the report, in report order, with its row values.
    void setRows(const QList<ProjectsScreenLogic::Row>& rows);
    // The folders the search shows; the first shown row draws no line above it.
    void setVisiblePaths(const QSet<QString>& paths);
    void setSelectedPath(const std::optional<QString>& path);

    ProjectRow* rowFor(const QString& path) const { return m_rows.value(path); }
    // The rows shown now, top to bottom.
    QList<ProjectRow*> visibleRows() const;
    CardSurface* card() const { return m_card; }

Q_SIGNALS:
    void rowClicked(const QString& path);

private:
    void markFirst();

    CardSurface* m_card;
    QVBoxLayout* m_rowsLayout;
    QHash<QString, ProjectRow*> m_rows;
    QList<ProjectRow*> m_order;
    std::optional<QString> m_selected;
};

} // namespace plenwick

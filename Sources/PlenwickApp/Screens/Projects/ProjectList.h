#pragma once
// The list of the projects screen: a header with the "Projects found" heading and the legend of
// the size bars' colours, and a card holding the rows (ProjectRows: one widget that draws the
// rows in view). Row values are kept by path: a new report replaces them, and a search only
// changes which folders show, so a keystroke builds nothing. The row clicked (or chosen from the
// keyboard) is reported by path; the screen decides the selection and tells the list which path
// is selected. GUI thread only.
//
// Children by objectName: "projectsHeading", "legend" with "legendKey" entries, "projectsCard",
// "projectRows" (rows() and rowFor() find rows by path).

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QSet>
#include <QWidget>

namespace plenwick {

class CardSurface;
class ProjectRows;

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

    // The values of the row of `path`, shown or not; null when the report does not hold it.
    const ProjectsScreenLogic::Row* rowFor(const QString& path) const;
    // The folders shown now, top to bottom.
    QStringList visiblePaths() const;
    ProjectRows* rows() const { return m_rows; }
    CardSurface* card() const { return m_card; }

Q_SIGNALS:
    // `byPointer`: the row was chosen by a click, not from the keyboard or a reader.
    void rowClicked(const QString& path, bool byPointer = false);

private:
    CardSurface* m_card;
    ProjectRows* m_rows;
};

} // namespace plenwick

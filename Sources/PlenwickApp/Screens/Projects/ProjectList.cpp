/*
 * Builds the projects list: a header row with the "Projects found" heading and, at the right, one
 * legend key per entry of ProjectsScreenLogic::legend(), above a card that holds a ProjectRows.
 * Every setter and lookup passes straight to the rows, and a row click leaves as the list's own
 * rowClicked signal. The list itself keeps no list data.
 */
#include "Screens/Projects/ProjectList.h"

#include "DesignSystem/CardSurface.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"
#include "Screens/Projects/ProjectRows.h"
#include "Support/TextMarker.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace plenwick {

LegendKey::LegendKey(const DynamicColor& colour, const QString& label, QWidget* parent)
    : PaintedView(parent), m_colour(colour), m_label(label)
{
    setObjectName(QStringLiteral("legendKey"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LegendKey::sizeHint() const
{
    // Wide enough for the capsule, the gap and the label in the eyebrow style, and as tall as one
    // eyebrow line.
    return QSize(int(std::ceil(kCapsuleWidth + kSpacing + Type::width(Type::eyebrow, m_label))),
                 int(std::ceil(Type::lineHeight(Type::eyebrow))));
}

void LegendKey::draw(QPainter& painter, Appearance appearance)
{
    // The capsule is centred vertically, and a corner radius of half its height gives it round
    // ends.
    const QRectF capsule(0, (height() - kCapsuleHeight) / 2, kCapsuleWidth, kCapsuleHeight);
    painter.fillPath(continuousRoundedRect(capsule, kCapsuleHeight / 2), m_colour.resolved(appearance));
    painter.setPen(Palette::tertiary.resolved(appearance));
    // The label starts past the capsule and the gap, with its baseline centred in the view's
    // height.
    Type::draw(painter, Type::eyebrow,
               QPointF(kCapsuleWidth + kSpacing, Type::centredBaseline(Type::eyebrow, 0, height())), m_label);
}

ProjectList::ProjectList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("projectList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto* heading = new SectionLabel(PLENWICK_TEXT("Projects found"), this);
    heading->setObjectName(QStringLiteral("projectsHeading"));
    header->addWidget(heading, 0, Qt::AlignVCenter);
    // The stretch pushes the legend to the right end of the header.
    header->addStretch(1);
    auto* legend = new QWidget(this);
    legend->setObjectName(QStringLiteral("legend"));
    auto* keys = new QHBoxLayout(legend);
    keys->setContentsMargins(0, 0, 0, 0);
    keys->setSpacing(kLegendSpacing);
    for (const ProjectsScreenLogic::LegendEntry& entry : ProjectsScreenLogic::legend())
        keys->addWidget(new LegendKey(entry.colour, entry.label, legend), 0, Qt::AlignVCenter);
    header->addWidget(legend, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_card = new CardSurface(kCardRadius, this);
    m_card->setObjectName(QStringLiteral("projectsCard"));
    auto* rowsLayout = new QVBoxLayout(m_card);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing, so the rows fill the card edge to edge.
    rowsLayout->setSpacing(0);
    m_rows = new ProjectRows(m_card);
    rowsLayout->addWidget(m_rows);
    column->addWidget(m_card);
    connect(m_rows, &ProjectRows::rowClicked, this, &ProjectList::rowClicked);
}

void ProjectList::setRows(const QList<ProjectsScreenLogic::Row>& rows)
{
    m_rows->setRows(rows);
}

void ProjectList::setVisiblePaths(const QSet<QString>& paths)
{
    m_rows->setVisiblePaths(paths);
}

void ProjectList::setSelectedPath(const std::optional<QString>& path)
{
    m_rows->setSelectedPath(path);
}

const ProjectsScreenLogic::Row* ProjectList::rowFor(const QString& path) const
{
    return m_rows->row(path);
}

QStringList ProjectList::visiblePaths() const
{
    return m_rows->visiblePaths();
}

} // namespace plenwick

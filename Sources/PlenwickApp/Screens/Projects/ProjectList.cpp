#include "Screens/Projects/ProjectList.h"

#include "DesignSystem/CardSurface.h"
#include "DesignSystem/SectionLabel.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/Type.h"
#include "Screens/Projects/ProjectRow.h"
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
    return QSize(int(std::ceil(kCapsuleWidth + kSpacing + Type::width(Type::eyebrow, m_label))),
                 int(std::ceil(Type::lineHeight(Type::eyebrow))));
}

void LegendKey::draw(QPainter& painter, Appearance appearance)
{
    const QRectF capsule(0, (height() - kCapsuleHeight) / 2, kCapsuleWidth, kCapsuleHeight);
    painter.fillPath(continuousRoundedRect(capsule, kCapsuleHeight / 2), m_colour.resolved(appearance));
    painter.setPen(Palette::tertiary.resolved(appearance));
    const qreal top = (height() - Type::lineHeight(Type::eyebrow)) / 2;
    Type::draw(painter, Type::eyebrow, QPointF(kCapsuleWidth + kSpacing, top + Type::metrics(Type::eyebrow).ascent()),
               m_label);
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
    m_rowsLayout = new QVBoxLayout(m_card);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_card);
}

void ProjectList::setRows(const QList<ProjectsScreenLogic::Row>& rows)
{
    QHash<QString, ProjectRow*> kept;
    QList<ProjectRow*> order;
    order.reserve(rows.size());
    for (const ProjectsScreenLogic::Row& values : rows) {
        if (kept.contains(values.path))
            continue;
        ProjectRow* row = m_rows.take(values.path);
        if (row) {
            row->setRow(values);
        } else {
            row = new ProjectRow(values, m_card);
            const QString path = values.path;
            connect(row, &QAbstractButton::clicked, this, [this, path] { Q_EMIT rowClicked(path); });
        }
        kept.insert(values.path, row);
        order.append(row);
    }
    // Rows of folders the report no longer holds.
    qDeleteAll(m_rows);
    m_rows = kept;
    if (order != m_order) {
        for (ProjectRow* row : std::as_const(order))
            m_rowsLayout->removeWidget(row);
        for (ProjectRow* row : std::as_const(order))
            m_rowsLayout->addWidget(row);
        m_order = order;
    }
    setSelectedPath(m_selected);
    markFirst();
}

void ProjectList::setVisiblePaths(const QSet<QString>& paths)
{
    for (ProjectRow* row : std::as_const(m_order))
        row->setVisible(paths.contains(row->row().path));
    markFirst();
}

void ProjectList::setSelectedPath(const std::optional<QString>& path)
{
    if (m_selected && m_selected != path) {
        if (ProjectRow* row = m_rows.value(*m_selected))
            row->setSelected(false);
    }
    m_selected = path;
    if (path) {
        if (ProjectRow* row = m_rows.value(*path))
            row->setSelected(true);
    }
}

QList<ProjectRow*> ProjectList::visibleRows() const
{
    QList<ProjectRow*> shown;
    for (ProjectRow* row : m_order) {
        if (!row->isHidden())
            shown.append(row);
    }
    return shown;
}

void ProjectList::markFirst()
{
    bool first = true;
    for (ProjectRow* row : std::as_const(m_order)) {
        if (row->isHidden())
            continue;
        row->setFirst(first);
        first = false;
    }
}

} // namespace plenwick

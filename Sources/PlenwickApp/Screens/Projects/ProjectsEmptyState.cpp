/*
 * Builds the no-projects view as a column of title, wrapped description and a left-aligned button.
 * The column is held between two equal stretches, so it is centred vertically. The button's click
 * is forwarded as chooseFolders. heightForWidth and sizeHint both keep kMinimumHeight as a floor,
 * together with the minimum height set in the constructor.
 */
#include "Screens/Projects/ProjectsEmptyState.h"

#include "DesignSystem/AccentButton.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"

#include <QVBoxLayout>

namespace plenwick {

ProjectsEmptyState::ProjectsEmptyState(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noProjects"));
    m_column = new QWidget(this);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    // Both strings pass through text() before they are shown.
    auto* title = new StyledLabel(text(QStringLiteral("No projects found")), Type::title1, Palette::primary);
    title->setObjectName(QStringLiteral("noProjectsTitle"));
    auto* description =
        new StyledLabel(text(QStringLiteral("Choose where Plenwick searches for projects, then run a new scan.")),
                        Type::body, Palette::secondary);
    description->setObjectName(QStringLiteral("noProjectsDescription"));
    description->setWraps(true);
    // The description wraps within 620 pixels at most, however wide the screen is.
    description->setMaximumWidth(kDescriptionWidth);
    m_choose = new AccentButton(text(QStringLiteral("Choose project folders")), AccentButtonStyle{true});
    m_choose->setObjectName(QStringLiteral("chooseProjectFolders"));
    connect(m_choose, &QAbstractButton::clicked, this, &ProjectsEmptyState::chooseFolders);
    column->addWidget(title);
    column->addWidget(description);
    // AlignLeft keeps the button at its own width instead of stretching it across the column.
    column->addWidget(m_choose, 0, Qt::AlignLeft);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // The equal stretches above and below split the spare height, which centres the column.
    frame->addStretch(1);
    frame->addWidget(m_column);
    frame->addStretch(1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // A layout asks this widget's own layout for its height, which knows nothing of the frame's
    // least height: held here, the frame keeps it and the column sits in its middle.
    setMinimumHeight(kMinimumHeight);
}

int ProjectsEmptyState::heightForWidth(int width) const
{
    // The column's wrapped height at this width is used unless it is below 320. Example: a
    // 200-pixel column gives 320.
    return std::max(kMinimumHeight, layoutHeightForWidth(m_column->layout(), width));
}

QSize ProjectsEmptyState::sizeHint() const
{
    const QSize column = m_column->sizeHint();
    return QSize(column.width(), std::max(kMinimumHeight, column.height()));
}

} // namespace plenwick

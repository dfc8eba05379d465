/*
 * Lays out the hero as an eyebrow line (a dot beside a label) over a heading and a big figure.
 * Everything starts empty. setHero copies a ProjectsScreenLogic::Hero into these children, and it
 * skips the work when the hero equals the one last applied.
 */
#include "Screens/Projects/ProjectsHero.h"

#include "DesignSystem/BigNumber.h"
#include "DesignSystem/Dot.h"
#include "DesignSystem/StyledLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plenwick {

ProjectsHero::ProjectsHero(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hero"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto* eyebrow = new QHBoxLayout;
    eyebrow->setSpacing(kSpacing);
    m_dot = new Dot(Palette::accent, kDotSize, this);
    m_dot->setObjectName(QStringLiteral("heroDot"));
    m_eyebrow = new StyledLabel(QString(), Type::eyebrow, Palette::tertiary, this);
    m_eyebrow->setObjectName(QStringLiteral("heroEyebrow"));
    eyebrow->addWidget(m_dot, 0, Qt::AlignVCenter);
    // The eyebrow label takes the stretch, so the dot stays at its own size on the left.
    eyebrow->addWidget(m_eyebrow, 1, Qt::AlignVCenter);
    column->addLayout(eyebrow);

    m_heading = new StyledLabel(QString(), Type::title1, Palette::secondary, this);
    m_heading->setObjectName(QStringLiteral("heroHeading"));
    column->addWidget(m_heading);

    m_figure = new BigNumber(QString(), QString(), Palette::primary, std::nullopt, this);
    m_figure->setObjectName(QStringLiteral("heroFigure"));
    column->addWidget(m_figure, 0, Qt::AlignLeft);
}

void ProjectsHero::setHero(const ProjectsScreenLogic::Hero& hero)
{
    // An equal hero is skipped only once the eyebrow shows text. A first hero equal to the default
    // one, or any hero with an empty eyebrow, is applied anyway.
    if (hero == m_hero && !m_eyebrow->text().isEmpty())
        return;
    m_hero = hero;
    m_dot->setColor(hero.dot);
    m_eyebrow->setText(hero.eyebrow);
    m_heading->setText(hero.heading);
    m_figure->setValue(hero.figure.value);
    m_figure->setUnit(hero.figure.unit);
    m_figure->setColor(hero.figureColour);
    // An empty trailing text is passed as no trailing text at all.
    m_figure->setTrailing(hero.trailing.isEmpty() ? std::nullopt : std::optional<QString>(hero.trailing));
}

} // namespace plenwick

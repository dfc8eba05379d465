#pragma once
// The summary at the top of the projects screen: an eyebrow line with a dot (how many projects,
// how much they hold), a heading and a large figure (what idle projects hold between them, or
// the generated data of all projects when none is offered). It always counts the whole report:
// the search text never changes it. Shows the values it is given. GUI thread only.
//
// Children by objectName: "heroDot", "heroEyebrow", "heroHeading", "heroFigure".

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QWidget>

namespace plenwick {

class BigNumber;
class Dot;
class StyledLabel;

class ProjectsHero : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 7;
    static constexpr qreal kDotSize = 6;

    explicit ProjectsHero(QWidget* parent = nullptr);

    void setHero(const ProjectsScreenLogic::Hero& hero);
    const ProjectsScreenLogic::Hero& hero() const { return m_hero; }

private:
    ProjectsScreenLogic::Hero m_hero;
    Dot* m_dot;
    StyledLabel* m_eyebrow;
    StyledLabel* m_heading;
    BigNumber* m_figure;
};

} // namespace plenwick

#pragma once
// "If you removed this folder": the verdict on deleting the whole project folder, from the
// evidence the last scan stored: a shield and the headline, the consequence unless the headline
// already says it, and, when everything is also on a remote, the clone command to copy and the
// note that the program never removes a project folder. Read-only. GUI thread only.
//
// Children by objectName: "verdictSymbol", "verdictHeadline", "verdictConsequence",
// "cloneCommand", "disposalNote".

#include "Screens/Projects/ProjectsScreenLogic.h"

#include <QWidget>

namespace plenwick {

class DisposalSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSpacing = 4;
    static constexpr int kSymbolSpacing = 7;
    static constexpr int kLineSpacing = 2;

    explicit DisposalSection(const ProjectsScreenLogic::Verdict& verdict, QWidget* parent = nullptr);
};

} // namespace plenwick

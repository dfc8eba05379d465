#pragma once
// The projects screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class ProjectsView : public StandInScreen {
    Q_OBJECT
public:
    explicit ProjectsView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::projects, parent) {}
};

} // namespace plenwick

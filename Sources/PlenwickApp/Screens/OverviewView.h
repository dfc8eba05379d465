#pragma once
// The overview screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class OverviewView : public StandInScreen {
    Q_OBJECT
public:
    explicit OverviewView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::overview, parent) {}
};

} // namespace plenwick

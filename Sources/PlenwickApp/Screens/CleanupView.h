#pragma once
// The cleanup screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class CleanupView : public StandInScreen {
    Q_OBJECT
public:
    explicit CleanupView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::cleanup, parent) {}
};

} // namespace plenwick

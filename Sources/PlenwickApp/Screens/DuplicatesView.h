#pragma once
// The duplicates screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class DuplicatesView : public StandInScreen {
    Q_OBJECT
public:
    explicit DuplicatesView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::duplicates, parent) {}
};

} // namespace plenwick

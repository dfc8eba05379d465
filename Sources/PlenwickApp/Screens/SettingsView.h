#pragma once
// The settings screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class SettingsView : public StandInScreen {
    Q_OBJECT
public:
    explicit SettingsView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::settings, parent) {}
};

} // namespace plenwick

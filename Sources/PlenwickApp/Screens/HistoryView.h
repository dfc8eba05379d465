#pragma once
// The history screen; for now the shell's stand-in (StandInScreen) until its own issue lands.
// GUI thread only.

#include "Screens/StandInScreen.h"

namespace plenwick {

class HistoryView : public StandInScreen {
    Q_OBJECT
public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr) : StandInScreen(model, Route::history, parent) {}
};

} // namespace plenwick

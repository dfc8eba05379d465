#pragma once
// The clean sheet once a clean-up has finished (stand-in until the clean flow's own sheet): how
// much the receipt records as removed, and "Done", which returns the model to no clean phase.
// GUI thread only.
//
// Children by objectName: "DoneSheet", "doneTitle", "doneButton".

#include "Cleaning/Receipt.h"
#include "Screens/CleanFlow/SheetFrame.h"

namespace plenwick {

class AppModel;

class DoneSheet : public SheetFrame {
    Q_OBJECT
public:
    DoneSheet(AppModel& model, const Receipt& receipt, QWidget* parent = nullptr);
};

} // namespace plenwick

#pragma once
// The clean sheet while the model confirms a clean-up (stand-in until the clean flow's own
// sheet): how much the selection removes, "Cancel" (back to no clean phase) and "Remove"
// (the model's performClean()). GUI thread only.
//
// Children by objectName: "ConfirmSheet", "confirmTitle", "cancelButton", "removeButton".

#include "Screens/CleanFlow/SheetFrame.h"

namespace plenwick {

class AppModel;

class ConfirmSheet : public SheetFrame {
    Q_OBJECT
public:
    explicit ConfirmSheet(AppModel& model, QWidget* parent = nullptr);
};

} // namespace plenwick

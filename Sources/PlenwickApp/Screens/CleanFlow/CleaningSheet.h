#pragma once
// The clean sheet while a clean-up runs (stand-in until the clean flow's own sheet): how much is
// removed so far, which finding is in hand ("Finishing up" between findings) and how many of the
// findings are done. It cannot be dismissed. GUI thread only.
//
// Children by objectName: "CleaningSheet", "cleaningTitle", "cleaningCurrent", "cleaningCount".

#include "Cleaning/Cleaner.h"
#include "Screens/CleanFlow/SheetFrame.h"

namespace plenwick {

class StyledLabel;

class CleaningSheet : public SheetFrame {
    Q_OBJECT
public:
    explicit CleaningSheet(const CleanProgress& progress, QWidget* parent = nullptr);
    void setProgress(const CleanProgress& progress);

private:
    StyledLabel* m_title;
    StyledLabel* m_current;
    StyledLabel* m_count;
};

} // namespace plenwick

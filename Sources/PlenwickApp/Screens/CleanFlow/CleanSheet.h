#pragma once
// The one sheet of a clean-up: presented when the model's clean phase leaves none and kept,
// the same window, while the phase moves on, its content switched in place (confirm, cleaning,
// done), and with it the dialog's name, its question and the keyboard, which goes to the new
// content's default control. The root view presents and dismisses it; it only follows the phase.
// GUI thread only.
//
// Children by objectName: "CleanSheet" holding "ConfirmSheet", "CleaningSheet" or "DoneSheet".

#include "AppState.h"

#include <QWidget>

class QVBoxLayout;

namespace plenwick {

class AppModel;

class CleanSheet : public QWidget {
    Q_OBJECT
public:
    explicit CleanSheet(AppModel& model, QWidget* parent = nullptr);

    // The content shown now (nullptr for no clean phase, as the sheet goes away).
    QWidget* content() const { return m_content; }

private:
    void follow();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    QWidget* m_content = nullptr;
    CleanPhase::Kind m_shown = CleanPhase::Kind::none;
};

} // namespace plenwick

#pragma once
// The first-run sheet's content. For now one button, the finish: it records that onboarding is
// done, closes the sheet and starts the first scan. GUI thread only.

#include <QWidget>

namespace plenwick {

class AppModel;

class Onboarding : public QWidget {
    Q_OBJECT
public:
    explicit Onboarding(AppModel& model, QWidget* parent = nullptr);

    // The finish action: the onboarded preference, the sheet closed, the first scan when the
    // model may scan.
    static void finish(AppModel& model);
};

} // namespace plenwick

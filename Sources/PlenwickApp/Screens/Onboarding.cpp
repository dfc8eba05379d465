/*
 * A minimal first-run page: one centred accent button between two stretches, whose click runs
 * finish.
 */
#include "Screens/Onboarding.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "InterfaceStrings.h"

#include <QVBoxLayout>

namespace plenwick {

Onboarding::Onboarding(AppModel& model, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboarding"));
    setMinimumSize(560, 360);
    auto* layout = new QVBoxLayout(this);
    auto* finishButton =
        new AccentButton(InterfaceStrings::localized(QStringLiteral("Start scanning")), AccentButtonStyle{true}, this);
    finishButton->setObjectName(QStringLiteral("finishButton"));
    layout->addStretch();
    layout->addWidget(finishButton, 0, Qt::AlignCenter);
    layout->addStretch();
    // The model is captured by reference, so the AppModel has to outlive this widget.
    connect(finishButton, &QAbstractButton::clicked, this, [&model] { finish(model); });
}

// The preference is saved and the sheet hidden before the scan starts, all in this one call.
void Onboarding::finish(AppModel& model)
{
    model.preferences().setHasCompletedOnboarding(true);
    model.setShowOnboarding(false);
    model.startScan();
}

} // namespace plenwick

#include "Screens/CleanFlow/ConfirmSheet.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"

namespace plenwick {

ConfirmSheet::ConfirmSheet(AppModel& model, QWidget* parent) : SheetFrame(parent)
{
    setObjectName(QStringLiteral("ConfirmSheet"));
    const QString amount = ByteFormat::short_(model.selectedBytes());
    auto* title = new StyledLabel(
        CoreStrings::format(InterfaceStrings::localized(QStringLiteral("Remove %@ from this Mac?")), {amount}),
        Type::title1, Palette::primary, this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setWraps(true);
    addBlock(title);
    auto* cancel = new AccentButton(InterfaceStrings::localized(QStringLiteral("Cancel")), AccentButtonStyle{false});
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* remove = new AccentButton(
        CoreStrings::format(InterfaceStrings::localized(QStringLiteral("Remove %@")), {amount}), AccentButtonStyle{true});
    remove->setObjectName(QStringLiteral("removeButton"));
    addButtons({cancel, remove});
    connect(cancel, &QAbstractButton::clicked, &model, [&model] { model.setCleanPhase(AppModel::CleanPhase::none()); });
    connect(remove, &QAbstractButton::clicked, &model, [&model] { model.performClean(); });
}

} // namespace plenwick

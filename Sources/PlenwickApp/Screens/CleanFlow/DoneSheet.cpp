#include "Screens/CleanFlow/DoneSheet.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"

namespace plenwick {

DoneSheet::DoneSheet(AppModel& model, const Receipt& receipt, QWidget* parent) : SheetFrame(parent)
{
    setObjectName(QStringLiteral("DoneSheet"));
    auto* title = new StyledLabel(CoreStrings::format(InterfaceStrings::localized(QStringLiteral("Removed %@")),
                                                      {ByteFormat::short_(receipt.bytesFreed())}),
                                  Type::title1, Palette::primary, this);
    title->setObjectName(QStringLiteral("doneTitle"));
    addBlock(title);
    auto* done = new AccentButton(InterfaceStrings::localized(QStringLiteral("Done")), AccentButtonStyle{true});
    done->setObjectName(QStringLiteral("doneButton"));
    addButtons({done});
    connect(done, &QAbstractButton::clicked, &model, [&model] { model.setCleanPhase(AppModel::CleanPhase::none()); });
}

} // namespace plenwick

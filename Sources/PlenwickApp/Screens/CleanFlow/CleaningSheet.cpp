#include "Screens/CleanFlow/CleaningSheet.h"

#include "DesignSystem/StyledLabel.h"
#include "InterfaceStrings.h"
#include "Support/ByteFormat.h"
#include "Support/CoreStrings.h"

namespace plenwick {

CleaningSheet::CleaningSheet(const CleanProgress& progress, QWidget* parent) : SheetFrame(parent)
{
    setObjectName(QStringLiteral("CleaningSheet"));
    m_title = new StyledLabel({}, Type::title1, Palette::primary, this);
    m_title->setObjectName(QStringLiteral("cleaningTitle"));
    m_current = new StyledLabel({}, Type::path, Palette::secondary, this);
    m_current->setObjectName(QStringLiteral("cleaningCurrent"));
    m_count = new StyledLabel({}, Type::numberS, Palette::tertiary, this);
    m_count->setObjectName(QStringLiteral("cleaningCount"));
    addBlock(m_title);
    addBlock(m_current);
    addBlock(m_count);
    setProgress(progress);
}

void CleaningSheet::setProgress(const CleanProgress& progress)
{
    m_title->setText(CoreStrings::format(InterfaceStrings::localized(QStringLiteral("Removing %@")),
                                         {ByteFormat::short_(progress.bytesFreedSoFar)}));
    m_current->setText(progress.currentTitle.isEmpty() ? QStringLiteral("Finishing up") : progress.currentTitle);
    m_count->setText(CoreStrings::format(InterfaceStrings::localized(QStringLiteral("%lld of %lld")),
                                         {qint64(progress.completed), qint64(progress.total)}));
}

} // namespace plenwick

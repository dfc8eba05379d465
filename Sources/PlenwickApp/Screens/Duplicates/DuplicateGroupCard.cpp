#include "Screens/Duplicates/DuplicateGroupCard.h"

#include "DesignSystem/StyledLabel.h"
#include "Screens/Duplicates/DuplicateFileRow.h"
#include "Screens/Duplicates/DuplicatesScreenLogic.h"

#include <QVBoxLayout>

namespace plenwick {

DuplicateGroupCard::DuplicateGroupCard(const DuplicateGroup& group, QWidget* parent)
    : CardSurface(kRadius, parent), m_group(group)
{
    setObjectName(QStringLiteral("groupCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);
    auto* header = new StyledLabel(DuplicatesScreenLogic::groupHeader(group), Type::label, Palette::primary, this);
    header->setObjectName(QStringLiteral("groupHeader"));
    column->addWidget(header);
    m_rows.reserve(group.files.size());
    for (const DuplicateFile& file : group.files) {
        auto* row = new DuplicateFileRow(file, this);
        column->addWidget(row);
        m_rows.append(row);
    }
}

} // namespace plenwick

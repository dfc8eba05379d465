#pragma once
// One group of identical files: a card (radius 12, inset 14, lines 8 apart) with the header
// ("3 identical files · 1.2 MB each") over one DuplicateFileRow per file, in the group's order.
// The card only shows and forwards; DuplicatesView owns the keeper and the selection. GUI thread.
//
// Children by objectName: "groupHeader", "fileRow" (one per file).

#include "Discovery/DuplicateReport.h"
#include "DesignSystem/CardSurface.h"

#include <QList>

namespace plenwick {

class DuplicateFileRow;

class DuplicateGroupCard : public CardSurface {
    Q_OBJECT
public:
    static constexpr int kRadius = 12;
    static constexpr int kInset = 14;
    static constexpr int kSpacing = 8;

    explicit DuplicateGroupCard(const DuplicateGroup& group, QWidget* parent = nullptr);

    const DuplicateGroup& group() const { return m_group; }
    const QList<DuplicateFileRow*>& rows() const { return m_rows; }

private:
    DuplicateGroup m_group;
    QList<DuplicateFileRow*> m_rows;
};

} // namespace plenwick

#include "Screens/Cleanup/SelectionBar.h"

#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "InterfaceText.h"
#include "Screens/Cleanup/CleanupLogic.h"
#include "Support/ByteFormat.h"

#include <QHBoxLayout>
#include <QPainter>
#include <cmath>

namespace plenwick {

SelectionBar::SelectionBar(AppModel& model, QWidget* parent) : PaintedView(parent), m_model(model)
{
    setObjectName(QStringLiteral("selectionBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 11, 16, 11);
    row->setSpacing(14);

    m_amount = new StyledLabel({}, Type::numberL, Palette::accent, this);
    m_amount->setObjectName(QStringLiteral("selectedAmount"));
    m_reclaimable = new StyledLabel({}, Type::bodySmall, Palette::secondary, this);
    m_reclaimable->setObjectName(QStringLiteral("reclaimableText"));
    // The two texts share a baseline: the smaller one is lifted by the difference in descent.
    const int lift = int(std::round(Type::metrics(Type::numberL).descent() - Type::metrics(Type::bodySmall).descent()));
    m_reclaimable->setContentsMargins(0, 0, 0, std::max(0, lift));
    auto* amounts = new QHBoxLayout;
    amounts->setSpacing(7);
    amounts->addWidget(m_amount, 0, Qt::AlignBottom);
    amounts->addWidget(m_reclaimable, 0, Qt::AlignBottom);
    row->addLayout(amounts);
    // The flexible gap is at least 12 wide; the row's own spacing already keeps 14.
    row->addStretch(1);

    auto* safeOnly = new AccentButton(text(QStringLiteral("Select safe only")), AccentButtonStyle{false}, this);
    safeOnly->setObjectName(QStringLiteral("selectSafeButton"));
    auto* none = new AccentButton(text(QStringLiteral("Deselect all")), AccentButtonStyle{false}, this);
    none->setObjectName(QStringLiteral("deselectAllButton"));
    m_clean = new AccentButton({}, AccentButtonStyle{true}, this);
    m_clean->setObjectName(QStringLiteral("cleanButton"));
    row->addWidget(safeOnly);
    row->addWidget(none);
    row->addWidget(m_clean);

    connect(safeOnly, &QAbstractButton::clicked, &m_model, [this] { m_model.selectAllSafe(); });
    connect(none, &QAbstractButton::clicked, &m_model, [this] { m_model.setSelection({}); });
    connect(m_clean, &QAbstractButton::clicked, &m_model, [this] { m_model.requestClean(); });
    connect(&m_model, &AppModel::canScanChanged, this, [this] { m_clean->setEnabled(m_hasSelection && m_model.canScan()); });
}

void SelectionBar::refresh(const QList<CleanupItem>& selectedItems)
{
    quint64 selected = 0;
    for (const CleanupItem& item : selectedItems)
        selected += item.measurement.allocatedBytes;
    const QString amount = ByteFormat::short_(selected);
    m_amount->setText(amount);
    m_amount->setColor(CleanupLogic::amountColour(selectedItems));
    const quint64 reclaimable = m_model.report() ? m_model.report()->reclaimableBytes() : 0;
    m_reclaimable->setText(text(QStringLiteral("selected of %@ reclaimable"),
                                               {ByteFormat::short_(reclaimable)}));
    m_clean->setText(text(QStringLiteral("Clean %@"), {amount}));
    m_clean->updateGeometry();
    m_hasSelection = !selectedItems.isEmpty();
    m_clean->setEnabled(CleanupLogic::cleanEnabled(selectedItems, m_model.canScan()));
}

void SelectionBar::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, kRadius), Palette::surface.resolved(appearance));
    strokeInside(painter, bounds, kRadius, Palette::accentLine.resolved(appearance));
}

} // namespace plenwick

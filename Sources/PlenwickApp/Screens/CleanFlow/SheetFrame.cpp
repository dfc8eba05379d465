#include "Screens/CleanFlow/SheetFrame.h"

#include "DesignSystem/Palette.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plenwick {

SheetFrame::SheetFrame(QWidget* parent) : PaintedView(parent)
{
    setFixedWidth(kWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_layout->setSpacing(kSpacing);
    m_layout->setSizeConstraint(QLayout::SetMinimumSize);
}

void SheetFrame::addBlock(QWidget* block)
{
    m_layout->addWidget(block);
}

void SheetFrame::addButtons(const QList<QWidget*>& buttons)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addStretch(1);
    for (QWidget* button : buttons)
        layout->addWidget(button);
    m_layout->addWidget(row);
}

QSize SheetFrame::sizeHint() const
{
    return QSize(kWidth, heightForWidth(kWidth));
}

int SheetFrame::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_layout, width);
}

void SheetFrame::draw(QPainter& painter, Appearance appearance)
{
    painter.fillRect(rect(), Palette::elevated.resolved(appearance));
}

} // namespace plenwick

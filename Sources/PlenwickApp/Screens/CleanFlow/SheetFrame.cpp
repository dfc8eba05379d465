#include "Screens/CleanFlow/SheetFrame.h"

#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/Palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    HeldKeys::follow();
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

void SheetFrame::setDefaultButton(QAbstractButton* button)
{
    m_default = button;
    setFocusProxy(button);
}

void SheetFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        PaintedView::keyPressEvent(event);
        return;
    }
    event->accept();
    // A fresh press only: a key held down presses nothing more, and one held since before the
    // sheet took the keyboard never reaches it (HeldKeys).
    if (!HeldKeys::isFresh(*event))
        return;
    // The button the user moved the keyboard to is the one Return means (Cancel, say); the
    // default only when the keyboard is on none.
    auto* target = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!target || !isAncestorOf(target))
        target = m_default;
    if (target && target->isEnabled())
        target->click();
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

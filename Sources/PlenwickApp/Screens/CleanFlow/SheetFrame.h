#pragma once
// The frame the clean-up sheets share: a column 520 pixels wide whose height follows its
// content, 24 pixels of margin on every side and 18 between blocks, on the elevated colour.
// Add the blocks with addBlock(); a row of buttons with addButtons() (trailing-aligned, 10 apart).
// The frame itself never takes the keyboard: it hands it to its default button (or whatever its
// focus proxy is). Return presses the button the keyboard is on, else the default button, and
// only as a fresh press: a key held down since before the sheet opened presses nothing.
// GUI thread only.

#include "DesignSystem/PaintedView.h"

class QAbstractButton;
class QVBoxLayout;

namespace plenwick {

class SheetFrame : public PaintedView {
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kMargin = 24;
    static constexpr int kSpacing = 18;

    explicit SheetFrame(QWidget* parent = nullptr);

    void addBlock(QWidget* block);
    void addButtons(const QList<QWidget*>& buttons);
    // The button Return presses, which also takes the keyboard when the sheet is given it.
    void setDefaultButton(QAbstractButton* button);
    QAbstractButton* defaultButton() const { return m_default; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* m_layout;
    QAbstractButton* m_default = nullptr;
};

} // namespace plenwick

#pragma once
// The frame the clean-up sheets share: a column 520 pixels wide whose height follows its
// content, 24 pixels of margin on every side and 18 between blocks, on the elevated colour.
// Add the blocks with addBlock(); a row of buttons with addButtons() (trailing-aligned, 10 apart).
// GUI thread only.

#include "DesignSystem/PaintedView.h"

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

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QVBoxLayout* m_layout;
};

} // namespace plenwick

#pragma once
// Text the user may want to copy exactly: a path or a command line. `SelectablePathText` shows
// it in the path style, selectable with the pointer and the keyboard, wrapping at word
// boundaries and, inside a word too long for the width (a long path), at any character; its
// height follows its width. What is copied is the text itself: the wrapping adds nothing to it.
// `CommandBox` holds one on a tinted rounded rectangle (radius 6, 4 pixels of inset above and
// below, 7 at the sides) that stretches to the full width on offer. GUI thread only.
//
// Children by objectName: "commandText" (the SelectablePathText inside a box).

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"

#include <QTextEdit>

namespace plenwick {

class SelectablePathText : public QTextEdit {
    Q_OBJECT
public:
    explicit SelectablePathText(const QString& text, const DynamicColor& colour = Palette::primary,
                                QWidget* parent = nullptr);
    static constexpr qreal kRingRadius = 4;

    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The text never scrolls inside itself: the wheel belongs to the page.
    void wheelEvent(QWheelEvent* event) override;

private:
    void restyle();

    QString m_text;
    DynamicColor m_colour;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

class CommandBox : public PaintedView {
    Q_OBJECT
public:
    static constexpr qreal kRadius = 6;
    static constexpr int kVerticalInset = 4;
    static constexpr int kHorizontalInset = 7;

    // `fill`: Palette::sunken for a command that brings something back, Palette::accentSoft for
    // a recovery step's commands.
    CommandBox(const QString& text, const DynamicColor& fill, QWidget* parent = nullptr);

    QString text() const;
    SelectablePathText* textView() const { return m_text; }
    DynamicColor fill() const { return m_fill; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    SelectablePathText* m_text;
    DynamicColor m_fill;
};

} // namespace plenwick

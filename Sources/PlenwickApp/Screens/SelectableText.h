#pragma once
// Text the user can select with the pointer and the keyboard and copy, kept in the palette's
// colour of its appearance. `SelectableText`, a QLabel in one of the type styles, wraps between
// words only. `SelectablePathText` shows a path or a command line in the path style, wrapping at
// word boundaries and, inside a word too long for the width (a long path), at any character, as
// Type::measureWrapped() with Wrap::anywhere measures it; its height follows its width. What is
// copied is the text itself: the wrapping adds nothing to it. GUI thread only.

#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QLabel>
#include <QTextEdit>
#include <QVarLengthArray>
#include <utility>

namespace plenwick {

class SelectableText : public QLabel {
    Q_OBJECT
public:
    SelectableText(const QString& text, const TextStyle& style, const DynamicColor& colour, QWidget* parent = nullptr);

    static constexpr qreal kRingRadius = 4;

    int heightForWidth(int width) const override;
    const DynamicColor& colour() const { return m_colour; }

protected:
    bool event(QEvent* event) override;

private:
    void restyle();

    DynamicColor m_colour;
    // QLabel lays its text out again on every ask; layouts ask for the same few widths many
    // times per pass. The heights measured for `m_measuredText` in the current font.
    mutable QString m_measuredText;
    mutable QVarLengthArray<std::pair<int, int>, 4> m_heights;
};

class SelectablePathText : public QTextEdit {
    Q_OBJECT
public:
    explicit SelectablePathText(const QString& text, const DynamicColor& colour = Palette::primary,
                                QWidget* parent = nullptr);
    static constexpr qreal kRingRadius = 4;

    QString text() const { return m_text; }
    // Shows `text` from now on.
    void setText(const QString& text);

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

} // namespace plenwick

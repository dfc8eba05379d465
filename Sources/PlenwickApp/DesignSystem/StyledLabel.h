#pragma once
// Text in one of the type styles and a palette colour: on one line (cut with "…" at its end, or
// in its middle for paths, when narrower than its text) or wrapping onto as many lines as it
// needs (its height follows its width through heightForWidth), between words (a word wider than
// the view is cut) or, for paths and commands, anywhere; a cut text shows whole as a tooltip.
// Shows its text exactly as given: callers localise first (text() for interface keys,
// engineText() for words from data: see InterfaceText.h).
// Read by assistive technologies as static text. GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <QHash>
#include <optional>

namespace plenwick {

class StyledLabel : public PaintedView {
    Q_OBJECT
public:
    explicit StyledLabel(const QString& text = {}, const TextStyle& style = Type::body,
                         const DynamicColor& colour = Palette::primary, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    TextStyle textStyle() const { return m_style; }
    void setTextStyle(const TextStyle& style);
    DynamicColor color() const { return m_colour; }
    void setColor(const DynamicColor& colour);
    // Wrapping text grows downwards; one-line text is cut at its end. One line by default.
    bool wraps() const { return m_wraps; }
    void setWraps(bool wraps);
    // Where wrapping text may break: between words (the default) or anywhere.
    void setWrapMode(Type::Wrap wrap);
    Type::Wrap wrapMode() const { return m_wrap; }
    // One-line text too wide for the view keeps its beginning and end, cut in the middle.
    void setElidesMiddle(bool middle);
    bool elidesMiddle() const { return m_elidesMiddle; }
    // Horizontal placement of the text within the view (leading by default).
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_text}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    bool event(QEvent* event) override;

private:
    void changed();

    QString m_text;
    TextStyle m_style;
    DynamicColor m_colour;
    // Measuring is what a layout pass asks for most, several times per width: the measures
    // stand until the text or its style change.
    mutable std::optional<QSize> m_sizeHint;
    mutable QHash<int, int> m_heights;
    bool m_wraps = false;
    Type::Wrap m_wrap = Type::Wrap::words;
    bool m_elidesMiddle = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// One symbol of the table, centred in a fixed frame (so texts beside symbols of different
// widths line up). Decorative: hidden from assistive technologies.
class SymbolView : public PaintedView {
    Q_OBJECT
public:
    // `glyphSize`: the height of the glyph's box in pixels; `frame`: the view's fixed size
    // (the glyph's box when empty).
    explicit SymbolView(const QString& name = {}, qreal glyphSize = 12, const DynamicColor& colour = Palette::primary,
                        QSize frame = {}, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    void setColor(const DynamicColor& colour);
    DynamicColor color() const { return m_colour; }

    QSize sizeHint() const override { return m_frame; }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QString m_name;
    qreal m_glyphSize;
    DynamicColor m_colour;
    QSize m_frame;
};

} // namespace plenwick

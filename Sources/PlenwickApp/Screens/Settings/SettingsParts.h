#pragma once
// The small views the settings screen builds its sections from: the chip of one path, the
// ruled row of a card and the eyebrow caption.
// GUI thread only.

#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/Type.h"

#include <functional>
#include <optional>

class QHBoxLayout;

namespace plenwick {

class SymbolButton;

// The small upper-case caption style: the caps font drawn in capitals by the font itself (the
// text keeps its own case) with 0.6 pixels of letter spacing.
QFont eyebrowFont();

// Texts side by side in the eyebrow style, `spacing` apart, vertically centred.
class EyebrowRow : public PaintedView {
    Q_OBJECT
public:
    EyebrowRow(const QStringList& texts, qreal spacing, const DynamicColor& colour, QWidget* parent = nullptr);
    QStringList texts() const { return m_texts; }
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_texts.join(QLatin1Char(' '))}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    QStringList m_texts;
    qreal m_spacing;
    DynamicColor m_colour;
};

// One path in a capsule-like chip: an optional symbol in the tint, the text in the path font on
// one line cut in the middle, and, when removable, an "xmark" button (objectName "remove",
// accessible name `removeLabel`), a stop of the Tab chain pressed with Space or Return, whose
// target reaches 24 × 24 pixels around the glyph's 14-pixel frame. At most 300 pixels wide. The
// text is the view's accessible name.
class PathChip : public PaintedView {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 300;

    PathChip(const QString& text, const QString& symbol, const DynamicColor& tint, const QString& removeLabel,
             std::function<void()> onRemove, QWidget* parent = nullptr);

    // The size of a chip whose text is `textWidth` wide in the path type, with a symbol or the sign
    // of a change not saved before it (`signed_`) and a remove button (`removable`), as its
    // sizeHint() is: a list lays out thousands of chips without making one.
    static QSize sizeFor(qreal textWidth, bool signed_, bool removable);

    QString text() const { return m_text; }
    SymbolButton* removeButton() const { return m_remove; }
    // Marks the chip as a change the settings file did not take: a warning sign in place of its
    // symbol, and `mark` ("not saved, still protected") told with its text to a reader, as its
    // remove button's description and in its tooltip.
    void setNotSaved(const QString& mark);
    const QString& notSaved() const { return m_notSaved; }
    // The text as drawn at the chip's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    AccessibleDescription accessibleDescription() const override
    {
        return {false, m_notSaved.isEmpty() ? m_text : m_text + QStringLiteral(", ") + m_notSaved};
    }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    qreal textLeft() const;
    qreal textRight() const;

    QString m_text;
    QString m_symbol;
    DynamicColor m_tint;
    SymbolButton* m_remove = nullptr;
    QString m_notSaved;
    // The text's width in the path type, measured once: a list's layout asks for it often.
    mutable std::optional<qreal> m_textWidth;
};

// The place of one line that shows only while it has something to say (the state of a change not
// saved): `gap` pixels and the line under them while the line shows, nothing while it is hidden.
// It places the line itself, so that the line shown or hidden is laid out with the rest of the
// window as the turn of the event loop ends, rather than at once through every layout above it
// (as Qt lays out a widget shown inside a layout): a list of hundreds of changes whose lines all
// change at once is laid out once, not once per line.
class LineSlot : public QWidget {
    Q_OBJECT
public:
    LineSlot(QWidget* line, int gap, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool shows() const { return !m_line->isHidden(); }
    void place();

    QWidget* m_line;
    int m_gap;
};

// A row of a card: a horizontal layout with the caller's insets and spacing, and a one-pixel
// hairline along its top unless it is the first row.
class RuledRow : public PaintedView {
    Q_OBJECT
public:
    RuledRow(bool isFirst, QMargins insets, int spacing, QWidget* parent = nullptr);
    QHBoxLayout* row() const { return m_row; }
    bool isFirst() const { return m_isFirst; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    bool m_isFirst;
    QHBoxLayout* m_row;
};

// The automation section's row: a title (and a wrapping detail under it, 2 apart) at the
// leading edge, at least 8 pixels of space, then `control`. The title names a control that shows
// no words (a switch); a button with words keeps them as its name, and a picker (PickerSlot) is
// labelled by the title. Insets 16 by 10, items 11 apart. The detail label is "detail".
RuledRow* settingRow(const QString& title, const std::optional<QString>& detail, bool isFirst, QWidget* control);

} // namespace plenwick

#pragma once
// Text the user can select with the pointer and the keyboard and copy, kept in the palette's
// colour of its appearance. `SelectableText`, a QLabel in one of the type styles, wraps between
// words only. `SelectablePathText` shows a path or a command line in the path style, wrapping at
// word boundaries and, inside a word too long for the width (a long path), at any character, as
// Type::measureWrapped() with Wrap::anywhere measures it; its height follows its width. Both lay
// a path in their text out as every wrapped text does (HomePath::withPathsWhole): it breaks after
// a "/", never at a hyphen inside a name. What is copied (Ctrl+C, the menu, the selection a
// middle click pastes) and what a reader hears is the text as written: the layout adds nothing to
// it. GUI thread only.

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

    // The text as written (QLabel's own holds it as laid out).
    QString text() const { return m_text; }
    void setText(const QString& text);
    // The selection, as written.
    QString selectedText() const;

    int heightForWidth(int width) const override;
    const DynamicColor& colour() const { return m_colour; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void restyle();
    void copy() const;
    // Gives the selection a middle click pastes the selection as written, where the system has one.
    void offerSelection() const;

    QString m_text;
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
    // The selection as written, for every road a copy takes (the keys, the menu, a drag, the
    // selection a middle click pastes).
    QMimeData* createMimeDataFromSelection() const override;

private:
    void restyle();

    QString m_text;
    DynamicColor m_colour;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

} // namespace plenwick

#pragma once
// A path the user must read whole: painted in the path style on as many lines as its width
// needs, broken as PathLines breaks paths (after a "/", inside a name only where the name alone
// outruns a line), in a colour of the palette. The user selects it with the pointer (a drag, a
// double click for a name, a triple click for all of it) or the keyboard (Shift with the arrows,
// Home and End; Ctrl+A) and copies it (Ctrl+C, or the context menu); the breaks add nothing to
// what is copied. It is a stop of the keyboard that wears the focus ring, with a caret once the
// keys are in use. Light enough for every row a long list makes for the rows in view, and its
// height for a width is arithmetic, the same for heightFor() without a widget as for the widget
// itself. A reader meets read-only text named by the path. GUI thread only.
//
//     auto* path = new PathText(file.path);
//     path->heightForWidth(400) == PathText::heightFor(file.path, 400)

#include "DesignSystem/Palette.h"
#include "DesignSystem/PathLines.h"

#include <QWidget>

namespace plenwick {

class PathText : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kRingRadius = 4;

    explicit PathText(const QString& text = {}, const DynamicColor& colour = Palette::primary,
                      QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Shows `text` from now on, nothing selected.
    void setText(const QString& text);
    QString selectedText() const;
    // Selects `length` characters from `start` (clamped to the text).
    void setSelection(qsizetype start, qsizetype length);
    // The lines shown at the width the widget has.
    QList<PathLines::Line> lines() const;

    // The advances of the path style, for this application.
    static const CharacterAdvances& advances();
    // The height of one line, and of `text` shown `width` wide.
    static int lineHeight();
    static int heightFor(const QString& text, int width);
    // The height a text of `length` characters is estimated to take `width` wide, before it is
    // broken (for the rows of a long list out of view).
    static int estimatedHeight(qsizetype length, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // The rectangle of character `offset` (the caret before it), in this widget's coordinates.
    QRectF characterRect(qsizetype offset) const;
    // The offset of the character boundary nearest to `point` (where a click puts the caret).
    qsizetype offsetAt(const QPointF& point) const;
    // The offset of the character under `point` (the text's length past the last).
    qsizetype characterAt(const QPointF& point) const;
    qsizetype cursorPosition() const { return m_cursor; }
    std::pair<qsizetype, qsizetype> selection() const; // start and end, start <= end

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The lines at `width`, kept for the last width asked.
    const QList<PathLines::Line>& linesAt(int width) const;
    // The boundary at `point`: the nearest, or the one before the character under it.
    qsizetype boundaryAt(const QPointF& point, bool nearest) const;
    void select(qsizetype anchor, qsizetype cursor);
    void copy() const;
    qsizetype previousBoundary(qsizetype offset) const;
    qsizetype nextBoundary(qsizetype offset) const;

    QString m_text;
    DynamicColor m_colour;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    // A press's click count within the double-click time: 2 selects a name, 3 all of it.
    int m_clicks = 0;
    qint64 m_lastClick = 0;
    bool m_dragging = false;
    mutable int m_linesWidth = -1;
    mutable QList<PathLines::Line> m_lines;
};

} // namespace plenwick

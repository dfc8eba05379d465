#pragma once
// One file of a duplicate group: a checkbox whose label is the file's path (selectable text in
// the path style, PathText, broken after a "/" onto as many lines as it needs, so that every copy
// reads whole and two copies never read the same), the keep button ("Keep this copy", or "Keeping this copy" for
// the group's keeper; accessible name "Keep <path>", described by what it shows) and "Reveal"
// (accessible name "Reveal <path>"), the controls centred on the path's lines. A reader meets
// the row as an item of its group's list, named by the path and described as "Keeping this copy"
// when it is the keeper. The row shows what it is told (ticked, keeper, tickable, busy) and
// reports what the user asks of it; the screen owns the state, and the box shows no other tick than
// the screen's (a click, Space and a reader's Toggle each ask it, tickToggled()). A tick redraws only this row.
// DuplicateGroupList hands one row to another file as the user scrolls (bind()) and gives each
// the height height() says, measured without a row by arithmetic over the path's characters, or
// estimated from its length alone for the rows out of view (estimatedHeight()). GUI thread only.
//
// Children by objectName: "tickBox", "filePath", "keepButton", "revealButton".

#include "Discovery/DuplicateFile.h"
#include "DesignSystem/PaintedView.h"

#include <QWidget>

namespace plenwick {

class AccentButton;
class PathText;

// The row's checkbox: a 14-pixel rounded square, filled with the accent and a check mark when
// on, outlined when off, faded while disabled. Its tick is its owner's (showChecked()).
class TickBox : public PaintedButton {
    Q_OBJECT
public:
    explicit TickBox(QWidget* parent = nullptr);
    static constexpr int kSize = 14;
    static constexpr qreal kRadius = 4;
    QSize sizeHint() const override { return QSize(kSize, kSize); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;
    void changeEvent(QEvent* event) override;
};

class DuplicateFileRow : public QWidget {
    Q_OBJECT
public:
    // The least width the path gets, however narrow the row.
    static constexpr int kPathMinimumWidth = 80;

    explicit DuplicateFileRow(const DuplicateFile& file, QWidget* parent = nullptr);

    // What every row shows beside its path, measured once on a row in the language shown: the
    // height of its controls and the width they and the gaps between them take.
    struct Measure {
        int controlsHeight = 0;
        int besidePath = 0;
    };
    static Measure measure();
    // The width the path gets in a row `rowWidth` wide.
    static int pathWidth(const Measure& measure, int rowWidth);
    // The height of a row `rowWidth` wide showing `path`: its controls', or its path's lines'
    // where they are taller.
    static int height(const Measure& measure, const QString& path, int rowWidth);
    // The same estimated from the path's length: no lower than height() for a path of plain
    // characters, exact for one that fits its line.
    static int estimatedHeight(const Measure& measure, qsizetype pathLength, int rowWidth);
    // The height of `path` broken into lines `width` wide, as the row shows it.
    static int pathHeight(const QString& path, int width);

    const DuplicateFile& file() const { return m_file; }
    // Shows `file` from now on (its state comes with the next present()).
    void bind(const DuplicateFile& file);
    // The controls Tab stops at, in order.
    QList<QWidget*> tabStops() const;
    // What the row shows; `whyStays`, when not empty, says why its copy can never be ticked (on
    // the checkbox and the path, as a tooltip and to assistive technology).
    void present(bool ticked, bool keeper, bool tickable, bool busy, const QString& whyStays = {});
    bool isTicked() const;
    bool isKeeper() const { return m_keeper; }

Q_SIGNALS:
    void tickToggled(bool on);
    void keepClicked();
    void revealClicked();

private:
    DuplicateFile m_file;
    TickBox* m_tick;
    PathText* m_path;
    AccentButton* m_keep;
    AccentButton* m_reveal;
    bool m_keeper = false;
};

} // namespace plenwick

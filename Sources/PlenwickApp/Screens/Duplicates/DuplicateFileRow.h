#pragma once
// One file of a duplicate group: a checkbox whose label is the file's path (selectable text in
// the path style), the keep button ("Keep this copy", or "Keeping this copy" for the group's
// keeper; accessible name "Keep <path>", described by what it shows) and "Reveal". A reader meets
// the row as an item of its group's list, named by the path and described as "Keeping this copy"
// when it is the keeper. The row shows what it is told (ticked,
// keeper, tickable, busy) and reports the user's clicks; the screen owns the state. A tick
// redraws only this row. DuplicateGroupList hands one row to another file as the user scrolls
// (bind()). GUI thread only.
//
// Children by objectName: "tickBox", "filePath", "keepButton", "revealButton".

#include "Discovery/DuplicateFile.h"
#include "DesignSystem/PaintedView.h"

#include <QWidget>

namespace plenwick {

class AccentButton;
class SelectableText;

// The row's checkbox: a 14-pixel rounded square, filled with the accent and a check mark when
// on, outlined when off, faded while disabled.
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
    explicit DuplicateFileRow(const DuplicateFile& file, QWidget* parent = nullptr);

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
    SelectableText* m_path;
    AccentButton* m_keep;
    AccentButton* m_reveal;
    bool m_keeper = false;
};

} // namespace plenwick

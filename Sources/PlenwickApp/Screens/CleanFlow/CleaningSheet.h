#pragma once
// The clean sheet while a confirmed clean-up runs: "Removing <amount so far>", a bar of findings
// handled out of all of them, the finding in hand ("Finishing up" between findings, one line,
// shown whole as a tooltip when cut) and "<done> of <total>". While the clean-up waits for
// another program's lock on the history, before anything goes, it says that instead: "Waiting
// for the history", who holds it, and that nothing goes until it can be recorded. It has no
// button and cannot be dismissed; it reads nothing but the progress it is given. A reader meets
// it as a dialog named after its heading that announces the closing sentence, with the keyboard
// on the bar, a progress bar of the same name whose value is the share done. GUI thread only.
//
// Children by objectName: "CleaningSheet", "cleaningTitle", "cleaningProgress",
// "cleaningCurrent", "cleaningCount".

#include "Cleaning/Cleaner.h"
#include "Screens/CleanFlow/SheetFrame.h"

#include <optional>

namespace plenwick {

class StyledLabel;

// A thin bar filled to a fraction in the accent colour on the sunken track.
class ProgressLine : public PaintedView {
    Q_OBJECT
public:
    explicit ProgressLine(QWidget* parent = nullptr);
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    // What a reader calls it; a change is told to readers when `told`, else only read when asked
    // (where the sheet tells the same words as its heading).
    void setName(const QString& name, bool told);
    QString name() const { return m_name; }
    QSize sizeHint() const override { return QSize(200, 6); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    double m_fraction = 0;
    QString m_name;
};

class CleaningSheet : public SheetFrame {
    Q_OBJECT
public:
    explicit CleaningSheet(const CleanProgress& progress, QWidget* parent = nullptr, bool waitsForHistory = false);
    // `waitsForHistory`: the clean-up waits for the history's lock (CleanPhase::waitsForHistory).
    void setProgress(const CleanProgress& progress, bool waitsForHistory = false);

private:
    StyledLabel* m_title;
    ProgressLine* m_bar;
    StyledLabel* m_current;
    StyledLabel* m_count;
    StyledLabel* m_note;
    // Whether the heading told last was the wait for the history's; none before the first.
    std::optional<bool> m_toldWaiting;
};

} // namespace plenwick

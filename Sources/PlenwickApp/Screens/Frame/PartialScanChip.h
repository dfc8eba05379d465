#pragma once
// The partial-scan chip and its details. The chip stands above a screen's content when the last
// report has gaps (locations the scan could not measure or left out, storage categories it could
// not measure): a warning-coloured capsule with the wording; clicking it opens a popover, 440
// pixels wide and at most 420 high, that lists the gaps and scrolls when they are many: a tool
// window of the chip's that closes as a popup does, named as the chip for readers, which takes
// the keyboard and gives it back to the chip on Escape. The
// details list the blocked storage categories first, then every unreachable location with its
// reason, its path ("~" for the home folder, selectable) and its remedy. Both read the report
// they are given (FrameLogic decides what they say); the scaffold gives them the model's current one. GUI thread only.
//
// Children by objectName: the chip is "PartialScanChip"; its popup "partialScanPopover"
// holds "PartialScanDetails", whose rows are "storageRow.<kind>" and "locationRow.<index>",
// each location row with "locationPath" (a selectable text).

#include "DesignSystem/PaintedView.h"
#include "Model/ScanReport.h"
#include "Screens/Frame/FrameLogic.h"

#include <QPointer>
#include <QWidget>

namespace plenwick {

class PartialScanDetails : public QWidget {
    Q_OBJECT
public:
    using Row = FrameLogic::PartialScanRow;

    static constexpr int kRowSpacing = 12;
    static constexpr int kLineSpacing = 3;

    PartialScanDetails(const ScanReport& report, const QString& home, QWidget* parent = nullptr);
};

class PartialScanChip : public PaintedButton {
    Q_OBJECT
public:
    static constexpr int kPopoverWidth = 440;
    static constexpr int kPopoverMaxHeight = 420;
    static constexpr int kPopoverInset = 16;

    // `home`: the folder written as "~" in the details.
    PartialScanChip(const ScanReport& report, const QString& home, QWidget* parent = nullptr);

    void setReport(const ScanReport& report);
    const ScanReport& report() const { return m_report; }
    // The details popup while it is open, else nullptr.
    QWidget* popover() const { return showingDetails() ? m_popover.data() : nullptr; }
    bool showingDetails() const { return m_popover && m_popover->isVisible(); }
    void setShowingDetails(bool showing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    ScanReport m_report;
    QString m_home;
    QPointer<QWidget> m_popover;
};

} // namespace plenwick

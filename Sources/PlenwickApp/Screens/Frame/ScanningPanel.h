#pragma once
// The scanning panel: stands in for a screen that needs a report while the model has none.
// Idle it invites a first scan, working it shows progress on a dial (SweepDial) and one chip per
// enabled module (ModuleChip), and after a cancelled first scan it says so. Everything it shows
// is derived from the model and the preferences whenever they change; its two buttons call the
// model's startScan() and cancelScan(). The dial's sweep turns once every 2.4 s, tied to the
// clock, on a frame timer that runs only while the panel works, motion is allowed and nothing is
// being snapshotted; its other layers are drawn once per change. GUI thread only.
//
// Children by objectName: "ScanningState", "scanEmblem" (the symbol when not working),
// "SweepDial", "scanTitle", "scanSentence", "moduleChips" holding "moduleChip.<moduleID>",
// "startScanButton" or "cancelScanButton".

#include "DesignSystem/PaintedView.h"
#include "Screens/Frame/FrameLogic.h"

#include <QDateTime>
#include <QImage>
#include <QSet>
#include <vector>

class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace plenwick {

class AccentButton;
class AppModel;
class FlowLayout;
class ScanEmblem;
class StyledLabel;

// The progress ring: a track, the turning sweep, the arc of done ÷ total from the top, and the
// count over "OF <total>". A reader meets it as a progress bar named "<done> of <total> tools
// scanned" whose value is the share done, told as it moves.
class SweepDial : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kPeriodSeconds = FrameLogic::kSweepPeriodSeconds;

    SweepDial(qint64 done, qint64 total, bool sweeping, qreal size, qreal line, QWidget* parent = nullptr);

    void setProgress(qint64 done, qint64 total);
    void setSweeping(bool sweeping);
    qint64 done() const { return m_done; }
    qint64 total() const { return m_total; }
    double fraction() const { return FrameLogic::progressFraction(m_done, m_total); }
    bool sweeping() const { return m_sweeping; }
    // Whether the frame timer runs now.
    bool isAnimatingSweep() const;
    // The fraction the arc is drawn at now (it eases towards the target for 0.5 s).
    double shownFraction() const { return m_shownFraction; }

    QSize sizeHint() const override;

    // The sweep's disc at a pixel density: each pixel's direction from the centre (its fraction
    // of the turn clockwise from the top), the share of the turn it spans, and how much of it
    // the antialiased disc covers (0–255).
    struct SweepMap {
        QSize pixels;
        qreal ratio = 0;
        std::vector<float> turns;
        std::vector<float> spans;
        std::vector<quint8> cover;
    };
    // The accent's share of the sweep: clear for the first 70 % of the turn from its trailing
    // end, then brightening to 26 % at its leading edge.
    static constexpr double kClearPart = 0.7;
    static constexpr double kLeadingAlpha = 0.26;
    static SweepMap sweepMap(qreal radius, qreal ratio);
    // The sweep turned `angle` degrees clockwise from the top, computed pixel by pixel, to be
    // drawn without a transformation: Qt's raster engine hands a turned image or a gradient of
    // more than about a hundred lines to its thread pool and waits for it, and while a scan keeps
    // the processors busy that wait held up the GUI thread on every frame.
    static QImage sweepFrame(const SweepMap& map, QColor accent, double angle);
    // The same into `frame`, which is kept when it already has the map's size: a frame is drawn
    // every 16 ms, and only the pixels of the sweep's brightening part are worked out.
    static void sweepFrame(const SweepMap& map, QColor accent, double angle, QImage& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateTimer();
    void drawStatic(QPainter& painter, Appearance appearance) const;

    qint64 m_done;
    qint64 m_total;
    bool m_sweeping;
    qreal m_size;
    qreal m_line;
    double m_shownFraction;
    QTimer* m_frames;
    QVariantAnimation* m_arc;
    // The layers that change only with the data, drawn once per change, and the sweep's map.
    mutable QImage m_static;
    mutable bool m_staticValid = false;
    SweepMap m_sweepMap;
    QImage m_sweep;
};

// One module's chip: a dot (pending) or a check (done) and its name, on a capsule. A reader
// meets it as the module's name, described as "Scanned" or "Not scanned yet".
class ModuleChip : public PaintedView {
    Q_OBJECT
public:
    ModuleChip(const QString& name, bool done, QWidget* parent = nullptr);
    void setDone(bool done);
    bool done() const { return m_done; }
    QString name() const { return m_name; }
    QSize sizeHint() const override;
    AccessibleDescription accessibleDescription() const override { return {false, m_name}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override;

private:
    void tellState();

    QString m_name;
    bool m_done;
};

class ScanningPanel : public QWidget {
    Q_OBJECT
public:
    using Kind = FrameLogic::PanelKind;
    using Look = FrameLogic::PanelLook;

    static constexpr int kMaxWidth = 600;
    static constexpr int kChipsMaxWidth = 540;
    static constexpr int kSpacing = 22;
    static constexpr int kInset = 28;
    static constexpr int kDialSize = 150;
    static constexpr int kDialLine = 6;
    static constexpr int kEmblemSize = 92;

    explicit ScanningPanel(AppModel& model, QWidget* parent = nullptr);

    Look currentLook() const;
    SweepDial* dial() const { return m_dial; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    void refresh();
    void rebuildChips(const QList<ModuleID>& modules, const QSet<ModuleID>& finished);

    AppModel& m_model;
    QVBoxLayout* m_layout;
    ScanEmblem* m_emblem;
    SweepDial* m_dial;
    StyledLabel* m_title;
    StyledLabel* m_sentence;
    QWidget* m_chips;
    FlowLayout* m_chipsLayout;
    QList<ModuleID> m_chipModules;
    // The modules without a place here whose folders this home holds (Scanner::foundWithoutPlace).
    QSet<ModuleID> m_foundHere;
    AccentButton* m_button;
};

} // namespace plenwick

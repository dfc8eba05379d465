/*
 * Builds the scanning panel the frame shows: a symbol emblem when idle or cancelled, and while a
 * scan runs a dial with a progress arc, a count, a rotating sweep and a row of chips, one per
 * listed module, each ticked as its results arrive, under a title, a sentence and a
 * start-or-cancel button. AppModel's signals and the panel's Show event call refresh, which asks
 * FrameLogic for the look, the listed modules and the finished set and pushes them into the
 * children. SweepDial paints two cached images: a static layer (track, arc, count and caption)
 * rebuilt only when invalidated or when the pixel ratio changes, and a sweep image recomputed on
 * each frame-timer tick from a per-pixel map of direction, angular span and disc coverage.
 */
#include "Screens/Frame/ScanningPanel.h"

#include "AppClock.h"
#include "AppModel.h"
#include "DesignSystem/AccentButton.h"
#include "DesignSystem/AccessibleFactory.h"
#include "DesignSystem/FlowLayout.h"
#include "DesignSystem/Palette.h"
#include "DesignSystem/ProgressAccessible.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/StyledLabel.h"
#include "DesignSystem/Symbols.h"
#include "DesignSystem/Type.h"
#include "DesignSystem/ViewEnvironment.h"
#include "Desktop/MotionPreference.h"
#include "InterfaceText.h"
#include "Platform/HomeLocations.h"
#include "Scanner.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QTimeZone>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace plenwick {

namespace {

// A row that keeps `widget` (at most its maximum width) in the middle; unlike an alignment it
// hands the widget the whole width it may take, so wrapping content gets its height for it.
QHBoxLayout* centred(QWidget* widget)
{
    // Both stretches have factor 0 and the widget has 1, so the widget takes every spare pixel up
    // to its maximum width and the stretches only split what is left beyond that.
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

constexpr TextStyle kCountStyle{32, QFont::DemiBold, TextStyle::Design::standard, true};
constexpr TextStyle kCaptionStyle = Type::caps.uppercased().withTracking(0.6);

} // namespace

// --- Emblem -----------------------------------------------------------------------------------

// The idle and cancelled emblem: a symbol on an accent-soft disc with an accent-line rim.
class ScanEmblem : public PaintedView {
public:
    // The size is fixed, so the layout never stretches the disc or the 34-pixel glyph drawn in its
    // middle.
    explicit ScanEmblem(QWidget* parent) : PaintedView(parent)
    {
        setObjectName(QStringLiteral("scanEmblem"));
        setFixedSize(ScanningPanel::kEmblemSize, ScanningPanel::kEmblemSize);
    }
    void setSymbol(const QString& symbol)
    {
        // refresh calls this on every model signal, so an unchanged symbol returns here and skips
        // a repaint.
        if (symbol == m_symbol)
            return;
        m_symbol = symbol;
        invalidate();
    }
    QString symbol() const { return m_symbol; }
    AccessibleDescription accessibleDescription() const override { return {true, {}}; }

protected:
    void draw(QPainter& painter, Appearance appearance) override
    {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(rect());
        QPainterPath circle;
        circle.addEllipse(disc);
        painter.fillPath(circle, Palette::accentSoft.resolved(appearance));
        QPainterPath inner;
        // The full disc less one inset by a pixel on each side leaves a one-pixel rim, filled in
        // the accent-line colour over the accent-soft disc.
        inner.addEllipse(disc.adjusted(1, 1, -1, -1));
        painter.fillPath(circle.subtracted(inner), Palette::accentLine.resolved(appearance));
        const qreal glyph = 34;
        Symbols::paint(painter, m_symbol, QRectF((width() - glyph) / 2, (height() - glyph) / 2, glyph, glyph),
                       Palette::accent.resolved(appearance));
    }

private:
    QString m_symbol;
};

// --- SweepDial --------------------------------------------------------------------------------

SweepDial::SweepDial(qint64 done, qint64 total, bool sweeping, qreal size, qreal line, QWidget* parent)
    : QWidget(parent), m_done(done), m_total(total), m_sweeping(sweeping), m_size(size), m_line(line),
      m_shownFraction(FrameLogic::progressFraction(done, total)), m_frames(new QTimer(this)),
      m_arc(new QVariantAnimation(this))
{
    // The arc starts at the given fraction with no animation; m_frames repaints about every 16 ms
    // while the sweep runs, and m_arc eases the shown fraction towards each new target over 500
    // ms.
    setObjectName(QStringLiteral("SweepDial"));
    setFixedSize(int(size), int(size));
    installAccessibleFactory<SweepDial, ProgressAccessible<SweepDial>>();
    setAccessibleName(FrameLogic::spokenProgress(done, total));
    m_frames->setInterval(16);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_arc->setDuration(500);
    m_arc->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_arc, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_shownFraction = value.toDouble();
        // The arc is part of the cached static layer, so each animation step must mark that layer
        // stale before repainting.
        m_staticValid = false;
        update();
    });
}

void SweepDial::setProgress(qint64 done, qint64 total)
{
    // refresh calls this on every model signal; an unchanged count returns here so a running arc
    // animation is not restarted from where it stands.
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    setAccessibleName(FrameLogic::spokenProgress(done, total));
    tellProgress(this, FrameLogic::progressFraction(done, total));
    // The arc's destination, for example 3 done of 8 gives 0.375; a total of 0 gives 0 rather than
    // a division by zero.
    const double target = FrameLogic::progressFraction(done, total);
    // Stopping first and starting from m_shownFraction, not the old target, lets a new count
    // arriving mid-animation continue from the arc as drawn without a jump.
    m_arc->stop();
    // A snapshot or a hidden dial has no frames to animate through, so the arc jumps straight to
    // its target.
    if (ViewEnvironment::isSnapshotting(this) || !isVisible()) {
        m_shownFraction = target;
    } else {
        m_arc->setStartValue(m_shownFraction);
        m_arc->setEndValue(target);
        m_arc->start();
    }
    // The count and caption are drawn into the static layer as well, so it is rebuilt even when
    // the arc has not moved.
    m_staticValid = false;
    update();
}

void SweepDial::setSweeping(bool sweeping)
{
    // The frame timer follows this flag through updateTimer; the repaint removes or adds the sweep
    // image at once.
    if (sweeping == m_sweeping)
        return;
    m_sweeping = sweeping;
    updateTimer();
    update();
}

bool SweepDial::isAnimatingSweep() const
{
    return m_frames->isActive();
}

void SweepDial::updateTimer()
{
    // Frames run only while sweeping, visible and not snapshotting; show, hide and environment
    // changes each call this again, so a hidden dial never keeps the timer going.
    const bool run = m_sweeping && isVisible() && !ViewEnvironment::isSnapshotting(this);
    if (run && !m_frames->isActive())
        m_frames->start();
    else if (!run)
        m_frames->stop();
}

QSize SweepDial::sizeHint() const
{
    return QSize(int(m_size), int(m_size));
}

void SweepDial::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void SweepDial::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

bool SweepDial::event(QEvent* event)
{
    // Colours are resolved for the appearance when the static layer is drawn, and snapshotting
    // stops the timer, so an environment change rebuilds the layer and rechecks the timer.
    if (event->type() == EnvironmentChangeEvent::eventType()) {
        m_staticValid = false;
        updateTimer();
        update();
    }
    return QWidget::event(event);
}

void SweepDial::drawStatic(QPainter& painter, Appearance appearance) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the line keeps the stroke inside the widget: a size of 120 and a line of 6
    // give a ring at 3,3 of 114 by 114.
    const qreal inset = m_line / 2;
    const QRectF ring(inset, inset, m_size - m_line, m_size - m_line);
    QPen track(Palette::hairline.resolved(appearance), m_line, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(track);
    painter.drawEllipse(ring);
    if (m_shownFraction > 0) {
        // The arc begins at twelve o'clock (90 × 16) and a negative span runs clockwise; the
        // fraction is capped at 1, so 0.25 gives −1440, a quarter turn.
        QPen arc(Palette::accent.resolved(appearance), m_line, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(arc);
        // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
        painter.drawArc(ring, 90 * 16, -int(std::round(std::min(1.0, m_shownFraction) * 360 * 16)));
    }
    const QString count = QString::number(m_done);
    // The caption reads "of <total>" in the tracked capitals style, under the count.
    const QString caption = Type::displayed(kCaptionStyle, text("of %lld", {m_total}));
    const qreal countHeight = Type::lineHeight(kCountStyle);
    const qreal captionHeight = Type::lineHeight(kCaptionStyle);
    // The count and caption, 2 pixels apart, are centred vertically as one block; each is centred
    // horizontally by its own measured width.
    const qreal top = (m_size - countHeight - 2 - captionHeight) / 2;
    painter.setPen(Palette::primary.resolved(appearance));
    Type::draw(painter, kCountStyle,
               QPointF((m_size - Type::width(kCountStyle, count)) / 2, top + Type::metrics(kCountStyle).ascent()),
               count);
    painter.setPen(Palette::tertiary.resolved(appearance));
    Type::draw(painter, kCaptionStyle,
               QPointF((m_size - Type::width(kCaptionStyle, caption)) / 2,
                       top + countHeight + 2 + Type::metrics(kCaptionStyle).ascent()),
               caption);
}

namespace {

// The sweep's opacity summed from the start of the turn to `f` turns (any real number): each turn
// is clear for its first kClearPart and then rises linearly to kLeadingAlpha.
double sweepIntegral(double f)
{
    // One turn's total is the area of a triangle rising from 0 at kClearPart to kLeadingAlpha at
    // the turn's end: base 1 − kClearPart, height kLeadingAlpha.
    constexpr double clear = SweepDial::kClearPart;
    constexpr double perTurn = SweepDial::kLeadingAlpha * (1 - clear) / 2;
    const double whole = std::floor(f);
    const double part = f - whole;
    // Were kClearPart 0.25 and kLeadingAlpha 0.8, f = 1.5 gives one whole turn of 0.3 plus a rise
    // of 0.8 × 0.0625 ÷ 1.5 ≈ 0.033, about 0.333 in all.
    const double rise =
        part > clear ? SweepDial::kLeadingAlpha * (part - clear) * (part - clear) / (2 * (1 - clear)) : 0;
    return whole * perTurn + rise;
}

} // namespace

// A convenience over the overload below for callers with no buffer to reuse.
QImage SweepDial::sweepFrame(const SweepMap& map, QColor accent, double angle)
{
    QImage frame;
    sweepFrame(map, accent, angle, frame);
    return frame;
}

void SweepDial::sweepFrame(const SweepMap& map, QColor accent, double angle, QImage& frame)
{
    // The buffer is reallocated only when the map's size or the format differs, so m_sweep passed
    // in on every frame is reused.
    if (frame.size() != map.pixels || frame.format() != QImage::Format_ARGB32_Premultiplied)
        frame = QImage(map.pixels, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(map.ratio);
    const double turned = angle / 360.0;
    // Each colour channel at every opacity, rounded as the pixel loop would round it.
    std::array<std::array<quint8, 256>, 3> channels;
    // The frame is premultiplied, so each channel is the accent's share times the alpha, looked up
    // rather than multiplied per pixel.
    const double shares[3] = {accent.redF(), accent.greenF(), accent.blueF()};
    for (int c = 0; c < 3; ++c)
        for (int a = 0; a < 256; ++a)
            channels[size_t(c)][size_t(a)] = quint8(std::lround(shares[c] * a));
    // Where a pixel's direction falls within the turn, for telling the clear part apart: the
    // turn's start below the pixel's direction is one of two whole numbers.
    const double base = std::floor(-turned);
    // Far above the rounding of the sums below, far below a pixel's share of the turn.
    constexpr double margin = 1e-7;
    const int width = map.pixels.width();
    for (int y = 0; y < map.pixels.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            if (map.cover[at] == 0) {
                line[x] = 0;
                continue;
            }
            // f is the pixel's direction relative to the sweep, in turns; it may be negative, and
            // sweepIntegral takes any real number.
            const double f = double(map.turns[at]) - turned;
            const double half = double(map.spans[at]) / 2;
            // With angle 90 turned is 0.25 and base −1; a pixel at turn 0.1 gets f = −0.15 and
            // within 0.85.
            double within = f - base;
            if (within >= 1)
                within -= 1;
            // The directions the pixel spans lie wholly in the clear part of one turn: both ends
            // of the sum below are the same, and the pixel is exactly clear.
            if (within - half > margin && within + half < kClearPart - margin) {
                line[x] = 0;
                continue;
            }
            // The opacity averaged over the directions the pixel spans, so the leading edge,
            // where the sweep drops from its brightest to clear, is smooth.
            const double alpha =
                (sweepIntegral(f + half) - sweepIntegral(f - half)) / (2 * half) * (map.cover[at] / 255.0);
            // The alpha averaged over the pixel's span and scaled by the disc coverage becomes an
            // integer index into the channel tables.
            const int a = int(std::lround(alpha * 255));
            line[x] = qRgba(channels[0][size_t(a)], channels[1][size_t(a)], channels[2][size_t(a)], a);
        }
    }
}

SweepDial::SweepMap SweepDial::sweepMap(qreal radius, qreal ratio)
{
    SweepMap map;
    map.ratio = ratio;
    // The side is the diameter in device pixels rounded up, never less than 1: a radius of 40 at
    // ratio 2 gives 160.
    const int side = std::max(1, int(std::ceil(2 * radius * ratio)));
    map.pixels = QSize(side, side);
    // The disc's edge, antialiased as Qt draws it, once.
    QImage disc(map.pixels, QImage::Format_ARGB32_Premultiplied);
    // Filling a white ellipse on a transparent image leaves each pixel's alpha as Qt's antialiased
    // coverage of the disc, kept in cover.
    disc.fill(Qt::transparent);
    {
        QPainter painter(&disc);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addEllipse(QRectF(0, 0, 2 * radius * ratio, 2 * radius * ratio));
        painter.fillPath(outline, Qt::white);
    }
    const double centre = radius * ratio;
    map.turns.resize(size_t(side) * size_t(side));
    map.spans.resize(map.turns.size());
    map.cover.resize(map.turns.size());
    for (int y = 0; y < side; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(disc.constScanLine(y));
        for (int x = 0; x < side; ++x) {
            const size_t at = size_t(y) * size_t(side) + size_t(x);
            // Clockwise from the top, as a fraction of the turn, at the pixel's centre.
            double turn = std::atan2(x + 0.5 - centre, centre - (y + 0.5)) / (2 * M_PI);
            // atan2 of the offset right and the offset up measures clockwise from the top; the
            // left half comes out negative and is moved into 0 to 1.
            if (turn < 0)
                turn += 1;
            map.turns[at] = float(turn);
            // A pixel at a distance r spans about 1 / r of a radian.
            const double distance = std::max(0.5, std::hypot(x + 0.5 - centre, y + 0.5 - centre));
            // One radian over 2π is a turn, so a pixel 10 away spans about 0.016 turn; the 0.5
            // floor keeps the centre pixel from dividing by zero, and the span is capped at one
            // whole turn.
            map.spans[at] = float(std::min(1.0, 1 / (2 * M_PI * distance)));
            map.cover[at] = quint8(qAlpha(line[x]));
        }
    }
    return map;
}

void SweepDial::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The larger of the widget's and the paint device's ratios is used, so painting into a device
    // of higher density than the widget's stays sharp.
    const qreal ratio = std::max(devicePixelRatioF(), painter.device()->devicePixelRatioF());
    const Appearance appearance = ViewEnvironment::appearance(this);
    // The static layer is redrawn only when marked stale or when its ratio no longer matches;
    // otherwise each frame only blits it.
    if (!m_staticValid || m_static.devicePixelRatio() != ratio) {
        m_static = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_static.setDevicePixelRatio(ratio);
        m_static.fill(Qt::transparent);
        QPainter layer(&m_static);
        drawStatic(layer, appearance);
        m_staticValid = true;
    }
    if (m_sweeping) {
        // The sweep fills a disc inside the ring, short of it by the line width and 5 pixels; its
        // map is rebuilt only when the ratio differs from the one it was built for.
        const qreal radius = m_size / 2 - (m_line + 5);
        if (m_sweepMap.ratio != ratio)
            m_sweepMap = sweepMap(radius, ratio);
        sweepFrame(m_sweepMap, Palette::accent.resolved(appearance), FrameLogic::sweepAngle(AppClock::now()), m_sweep);
        // The sweep goes down first, so the static ring, arc and count are drawn over it.
        painter.drawImage(QPointF(m_size / 2 - radius, m_size / 2 - radius), m_sweep);
    }
    painter.drawImage(QPointF(0, 0), m_static);
}

// --- ModuleChip -------------------------------------------------------------------------------

ModuleChip::ModuleChip(const QString& name, bool done, QWidget* parent)
    : PaintedView(parent), m_name(name), m_done(done)
{
    // The chip's size is its sizeHint, whose padding matches the positions used in draw.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    tellState();
}

void ModuleChip::setDone(bool done)
{
    if (done == m_done)
        return;
    m_done = done;
    invalidate();
    tellState();
}

void ModuleChip::tellState()
{
    // What the check or the dot shows, in words.
    setAccessibleDescription(m_done ? text("Scanned") : text("Not scanned yet"));
}

QSize ModuleChip::sizeHint() const
{
    // 10 of padding, the 9-pixel symbol slot, a 5-pixel gap, the name and 10 more; height is a
    // body-small line plus 10.
    const qreal width = 10 + 9 + 5 + Type::width(Type::bodySmall, m_name) + 10;
    return QSize(int(std::ceil(width)), int(std::ceil(Type::lineHeight(Type::bodySmall) + 10)));
}

void ModuleChip::draw(QPainter& painter, Appearance appearance)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const qreal radius = bounds.height() / 2;
    // A scanned chip gets an accent-soft fill and accent rim; a pending one is only outlined in
    // the hairline colour, with a dot centred in the symbol's 9-pixel slot.
    if (m_done)
        painter.fillPath(continuousRoundedRect(bounds, radius), Palette::accentSoft.resolved(appearance));
    strokeInside(painter, bounds, radius, (m_done ? Palette::accentLine : Palette::hairline).resolved(appearance));
    const QColor foreground = (m_done ? Palette::accent : Palette::tertiary).resolved(appearance);
    const qreal centreY = bounds.height() / 2;
    if (m_done) {
        Symbols::paint(painter, QStringLiteral("checkmark"), QRectF(10, centreY - 4.5, 9, 9), foreground);
    } else {
        QPainterPath dot;
        dot.addEllipse(QPointF(10 + 4.5, centreY), 2, 2);
        painter.fillPath(dot, Palette::tertiary.withOpacity(0.6).resolved(appearance));
    }
    painter.setPen(foreground);
    const qreal baseline = Type::centredBaseline(Type::bodySmall, 0, bounds.height());
    Type::draw(painter, Type::bodySmall, QPointF(10 + 9 + 5, baseline), m_name);
}

// --- ScanningPanel ----------------------------------------------------------------------------

ScanningPanel::ScanningPanel(AppModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("ScanningState"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets the wrapping title, sentence and chip rows get the height their width
    // needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_emblem = new ScanEmblem(this);
    // The dial starts at 0 of 0 and still; the refresh at the end of the constructor sets its real
    // values.
    m_dial = new SweepDial(0, 0, false, kDialSize, kDialLine, this);
    m_title = new StyledLabel({}, Type::title2, Palette::primary, this);
    m_title->setObjectName(QStringLiteral("scanTitle"));
    m_title->setWraps(true);
    m_title->setAlignment(Qt::AlignHCenter);
    m_sentence = new StyledLabel({}, Type::body, Palette::secondary, this);
    m_sentence->setObjectName(QStringLiteral("scanSentence"));
    m_sentence->setWraps(true);
    m_sentence->setAlignment(Qt::AlignHCenter);
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("moduleChips"));
    m_chipsLayout = new FlowLayout(7, 7, Qt::AlignHCenter, m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chips->setMaximumWidth(kChipsMaxWidth);
    QSizePolicy chipsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    chipsPolicy.setHeightForWidth(true);
    m_chips->setSizePolicy(chipsPolicy);
    m_button = new AccentButton({}, AccentButtonStyle{true}, this);

    auto* textBlock = new QWidget(this);
    auto* textLayout = new QVBoxLayout(textBlock);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(7);
    textLayout->addWidget(m_title);
    textLayout->addWidget(m_sentence);
    textBlock->setMaximumWidth(kMaxWidth);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, kInset, 0, kInset);
    m_layout->setSpacing(kSpacing);
    // Equal stretches above and below keep the emblem or dial, text, chips and button as one block
    // in the vertical middle.
    m_layout->addStretch(1);
    m_layout->addWidget(m_emblem, 0, Qt::AlignHCenter);
    m_layout->addWidget(m_dial, 0, Qt::AlignHCenter);
    m_layout->addLayout(centred(textBlock));
    m_layout->addLayout(centred(m_chips));
    m_layout->addWidget(m_button, 0, Qt::AlignHCenter);
    m_layout->addStretch(1);

    // The button's text and style come from the look; a click cancels a running scan or starts a
    // new one, whichever the model reports at that moment.
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_model.isScanning())
            m_model.cancelScan();
        else
            m_model.startScan();
    });
    // Any of these four signals rebuilds the whole panel state through refresh.
    for (auto signal : {&AppModel::phaseChanged, &AppModel::isScanningChanged, &AppModel::scanWasCancelledChanged,
                        &AppModel::backgroundBusyChanged})
        connect(&m_model, signal, this, &ScanningPanel::refresh);
    refresh();
}

ScanningPanel::Look ScanningPanel::currentLook() const
{
    return FrameLogic::panelLook(m_model.isScanning(), m_model.scanWasCancelled());
}

void ScanningPanel::refresh()
{
    const Look shown = currentLook();
    const bool working = shown.kind == Kind::working;
    // What the scan leaves out: the settings' switches, and the user's the file has not taken.
    const QList<ModuleID> listed = FrameLogic::panelModules(m_model.preferences().disabledModules()
                                                                + m_model.settingsChanges().inForce()->switchedOff(),
                                                            m_foundHere);
    // Only modules in the listed set count towards the dial, so a finished module that is not
    // listed adds nothing.
    const QSet<ModuleID> arrived = FrameLogic::finishedModules(m_model.phase());
    m_emblem->setVisible(!working);
    m_emblem->setSymbol(shown.symbol);
    m_dial->setVisible(working);
    // For example 3 of 8 listed modules finished shows 3 of 8; an empty list gives 0 of 0 and an
    // empty arc.
    m_dial->setProgress(FrameLogic::finishedCount(listed, arrived), listed.size());
    // With reduced motion the dial still shows its arc and count, only without the rotating sweep.
    m_dial->setSweeping(working && !MotionPreference::reduceMotion());
    m_title->setText(shown.title);
    m_sentence->setText(shown.sentence);
    // The chips show only while working and when some module is listed; outside a scan they are
    // hidden but left in place.
    m_chips->setVisible(working && !listed.isEmpty());
    if (working)
        rebuildChips(listed, arrived);
    m_button->setText(shown.button);
    m_button->setButtonStyle(AccentButtonStyle{shown.prominent});
    m_button->setObjectName(working ? QStringLiteral("cancelScanButton") : QStringLiteral("startScanButton"));
    updateGeometry();
}

void ScanningPanel::rebuildChips(const QList<ModuleID>& listed, const QSet<ModuleID>& arrived)
{
    // The chips are rebuilt only when the listed modules change; otherwise the existing widgets
    // just have their done state updated.
    if (listed != m_chipModules) {
        // takeAt(0) until it returns null empties the layout; both the widget and its layout item
        // are deleted.
        while (QLayoutItem* item = m_chipsLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const ModuleID id : listed) {
            auto* chip = new ModuleChip(displayName(id), false, m_chips);
            chip->setObjectName(QStringLiteral("moduleChip.") + rawValue(id));
            m_chipsLayout->addWidget(chip);
        }
        m_chipModules = listed;
    }
    // Layout items were added in listed order and m_chipModules now equals listed, so index i
    // names the same module in both.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (auto* chip = static_cast<ModuleChip*>(m_chipsLayout->itemAt(int(i))->widget()))
            chip->setDone(arrived.contains(listed.at(i)));
    }
}

int ScanningPanel::heightForWidth(int width) const
{
    return layoutHeightForWidth(m_layout, width);
}

QSize ScanningPanel::sizeHint() const
{
    // The panel prefers its widest allowed width, at the height its layout needs there.
    return QSize(kMaxWidth, heightForWidth(kMaxWidth));
}

bool ScanningPanel::event(QEvent* event)
{
    // Each Show rereads the modules found in this home without a place and refreshes, so the
    // listed modules include them; until the first show the set is empty.
    if (event->type() == QEvent::Show) {
        // Read as the panel shows rather than at every module's result.
        m_foundHere = Scanner::foundWithoutPlace(Scanner::defaultModules(), m_model.services().home);
        refresh();
    }
    return QWidget::event(event);
}

} // namespace plenwick

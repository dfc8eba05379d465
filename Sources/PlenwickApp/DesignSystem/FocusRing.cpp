#include "DesignSystem/FocusRing.h"

#include "DesignSystem/FocusReveal.h"
#include "DesignSystem/PaintedView.h"
#include "DesignSystem/Shapes.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <cmath>
#include <optional>

namespace plenwick::FocusRing {

namespace {

const QString kTrackerName = QStringLiteral("focusRingTracker");

// The ring around one control: seen, never read, never clicked.
class RingView : public PaintedView {
public:
    RingView(const QWidget* control, QWidget* host) : PaintedView(host), m_control(control)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setShape(qreal radius)
    {
        if (radius == m_radius)
            return;
        m_radius = radius;
        invalidate();
    }
    void controlChanged() { invalidate(); }
    AccessibleDescription accessibleDescription() const override
    {
        AccessibleDescription decorative;
        decorative.decorative = true;
        return decorative;
    }

protected:
    void draw(QPainter& painter, Appearance) override
    {
        // The control's own appearance, should it differ from where the ring stands.
        FocusRing::paint(painter, QRectF(rect()), m_radius,
                         m_control ? ViewEnvironment::appearance(m_control) : appearance());
    }

private:
    QPointer<const QWidget> m_control;
    qreal m_radius = 0;
};

// Shows and places the ring of the control it is a child of, while the control holds the keyboard.
class Tracker : public QObject {
public:
    explicit Tracker(QWidget* control) : QObject(control), m_control(control), m_outline(control)
    {
        setObjectName(kTrackerName);
        control->installEventFilter(this);
    }
    ~Tracker() override
    {
        unwatch();
        if (m_outline && m_outline != m_control)
            m_outline->removeEventFilter(this);
        delete m_ring;
    }

    void setShape(qreal radius, Placement placement, QWidget* outline)
    {
        if (outline != m_outline) {
            if (m_outline && m_outline != m_control)
                m_outline->removeEventFilter(this);
            m_outline = outline ? outline : m_control;
            if (m_outline != m_control)
                m_outline->installEventFilter(this);
        }
        // A composed control (a search field) takes the keyboard through the part it hands it to.
        if (QWidget* proxy = m_control->focusProxy(); proxy && proxy != m_proxy) {
            if (m_proxy)
                m_proxy->removeEventFilter(this);
            m_proxy = proxy;
            m_proxy->installEventFilter(this);
        }
        m_radius = radius;
        m_placement = placement;
        if (m_ring) {
            hide();
            follow();
        }
    }
    QWidget* ring() const
    {
        return m_ring && m_ring->isVisible() && !m_ring->geometry().isEmpty() ? m_ring.data() : nullptr;
    }

    // Shows the ring while the control holds the keyboard and its place shows, else takes it away.
    void follow()
    {
        if (shows(m_control) && !m_control->isWindow())
            show();
        else
            hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (watched == m_control || watched == m_proxy)
                follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (m_ring)
                place();
            break;
        case QEvent::ParentChange:
            // The control or one around it moved into another window or scroll area.
            if (m_ring) {
                hide();
                follow();
            }
            break;
        default:
            if (event->type() == EnvironmentChangeEvent::eventType() && watched == m_control && m_ring)
                m_ring->controlChanged();
            break;
        }
        return false;
    }

private:
    // Where the ring stands: around a control, on the nearest window or scroll area's viewport
    // above it (so that what lies between, a row or a card, does not cut it off), the widgets on
    // the way watched, as their moves move the control; within one, on the control itself.
    QWidget* host()
    {
        if (m_placement == Placement::within)
            return m_outline;
        QWidget* previous = m_outline;
        for (QWidget* p = m_outline->parentWidget(); p; previous = p, p = p->parentWidget()) {
            if (p->isWindow())
                return p;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p); area && area->viewport() == previous)
                return previous;
            m_watched.append(p);
        }
        return nullptr;
    }

    void show()
    {
        unwatch();
        QWidget* where = host();
        if (!where)
            return;
        for (const QPointer<QWidget>& widget : std::as_const(m_watched))
            widget->installEventFilter(this);
        if (!m_ring || m_ring->parentWidget() != where) {
            delete m_ring;
            m_ring = new RingView(m_control, where);
        }
        m_ring->setShape(ringRadius(m_radius, m_placement));
        place();
    }

    void hide()
    {
        unwatch();
        if (m_ring)
            clear();
    }

    // The ring view stays shown, with no room: showing or hiding a child widget makes its parent
    // lay itself out again, and the parent is a window or a page, so every move of the keyboard
    // would lay out a whole window, at moments when a part of it may not show yet (a sheet that
    // swaps its content could fold to nothing). The view goes with its control.
    void clear() { m_ring->setGeometry(QRect()); }

    void unwatch()
    {
        for (const QPointer<QWidget>& widget : std::as_const(m_watched))
            if (widget)
                widget->removeEventFilter(this);
        m_watched.clear();
    }

    void place()
    {
        QWidget* where = m_ring->parentWidget();
        // A control that moves or resizes after the keyboard left it wears nothing; nor does one
        // scrolled or folded away entirely.
        if (!shows(m_control) || !m_control->isVisible() || m_control->visibleRegion().isEmpty()) {
            clear();
            return;
        }
        const QRectF bounds(where == m_outline ? QPointF(0, 0) : QPointF(m_outline->mapTo(where, QPoint(0, 0))),
                            QSizeF(m_outline->size()));
        m_ring->setGeometry(ringOutline(bounds, m_placement).toAlignedRect());
        m_ring->raise();
        if (!m_ring->isVisible())
            m_ring->show();
    }

    QWidget* m_control;
    QPointer<QWidget> m_outline;
    qreal m_radius = 0;
    Placement m_placement = Placement::around;
    QPointer<QWidget> m_proxy;
    QPointer<RingView> m_ring;
    QList<QPointer<QWidget>> m_watched;
};

Tracker* trackerOf(const QWidget* control)
{
    if (!control)
        return nullptr;
    return dynamic_cast<Tracker*>(control->findChild<QObject*>(kTrackerName, Qt::FindDirectChildrenOnly));
}

// The widget `control` hands the keyboard to, through its focus proxies.
const QWidget* deepestProxy(const QWidget* control)
{
    while (control && control->focusProxy())
        control = control->focusProxy();
    return control;
}

bool isModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}

// Whether `event` is input of the pointer (true) or of the keyboard (false); none for anything else.
std::optional<bool> pointerInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return false;
    default:
        return std::nullopt;
    }
}

// Watches what the whole application is given, for the one state of the keyboard's place and
// which kind of input came last, and brings what takes the keyboard into view. Lives with the
// application.
class KeyboardWatch : public QObject {
public:
    static KeyboardWatch& instance()
    {
        static QPointer<KeyboardWatch> watch;
        if (!watch)
            watch = new KeyboardWatch;
        return *watch;
    }

    bool shown() const { return m_shown; }
    bool pointerCameLast() const { return m_pointerLast; }
    void notePointer() { m_pointerLast = true; }
    void setShown(bool shown)
    {
        if (shown == m_shown)
            return;
        m_shown = shown;
        // Only what holds the keyboard wears a ring: it, and the controls that hand it there.
        QWidget* focus = QApplication::focusWidget();
        for (QWidget* w = focus; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (deepestProxy(w) != focus)
                continue;
            if (Tracker* tracker = trackerOf(w))
                tracker->follow();
            w->update();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (const std::optional<bool> pointer = pointerInput(*event))
            m_pointerLast = *pointer;
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
            FocusReveal::follow(watched, *event);
            break;
        default:
            break;
        }
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            setShown(shownAfter(m_shown, cueOf(*event)));
            break;
        case QEvent::FocusIn: {
            setShown(shownAfter(m_shown, cueOf(*event)));
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A click lands where the user sees; a window coming back keeps its scrolled place.
            if (watched->isWidgetType() && reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason)
                FocusReveal::revealSoon(static_cast<QWidget*>(watched));
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    KeyboardWatch() : QObject(QCoreApplication::instance()) { QCoreApplication::instance()->installEventFilter(this); }

    bool m_shown = false;
    bool m_pointerLast = false;
};

KeyboardWatch* watching()
{
    return QCoreApplication::instance() ? &KeyboardWatch::instance() : nullptr;
}

} // namespace

bool shownAfter(bool shown, Cue cue)
{
    switch (cue) {
    case Cue::key:
        return true;
    case Cue::pointer:
        return false;
    case Cue::modifierKey:
    case Cue::other:
        return shown;
    }
    return shown;
}

Cue cueOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        return isModifier(static_cast<const QKeyEvent&>(event).key()) ? Cue::modifierKey : Cue::key;
    case QEvent::Shortcut:
        return Cue::key;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        return Cue::pointer;
    case QEvent::FocusIn:
        return static_cast<const QFocusEvent&>(event).reason() == Qt::MouseFocusReason ? Cue::pointer : Cue::other;
    default:
        return Cue::other;
    }
}

void followInput()
{
    watching();
}

bool pointerCameLast()
{
    const KeyboardWatch* watch = watching();
    return watch && watch->pointerCameLast();
}

void notePointerInput()
{
    if (KeyboardWatch* watch = watching())
        watch->notePointer();
}

bool keyboardShown()
{
    const KeyboardWatch* watch = watching();
    return watch && watch->shown();
}

void setKeyboardShown(bool shown)
{
    if (KeyboardWatch* watch = watching())
        watch->setShown(shown);
}

bool shows(const QWidget* control)
{
    return control && control->hasFocus() && keyboardShown();
}

void paint(QPainter& painter, const QRectF& outline, qreal radius, Appearance appearance)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    strokeInside(painter, outline, radius, kColour.resolved(appearance), kWidth);
    painter.restore();
}

QRectF ringOutline(const QRectF& bounds, Placement placement)
{
    return placement == Placement::around ? bounds.adjusted(-kReach, -kReach, kReach, kReach) : bounds;
}

qreal ringRadius(qreal radius, Placement placement)
{
    return placement == Placement::around ? radius + kReach : radius;
}

void attach(QWidget* control, qreal radius, Placement placement, QWidget* outline)
{
    watching();
    Tracker* tracker = trackerOf(control);
    if (!tracker)
        tracker = new Tracker(control);
    tracker->setShape(radius, placement, outline);
    tracker->follow();
}

bool isAttached(const QWidget* control)
{
    return trackerOf(control) != nullptr;
}

QWidget* ringOf(const QWidget* control)
{
    const Tracker* tracker = trackerOf(control);
    return tracker ? tracker->ring() : nullptr;
}

} // namespace plenwick::FocusRing

#include "DesignSystem/PaintedView.h"

#include "DesignSystem/HeldKeys.h"
#include "DesignSystem/AccessibleList.h"
#include "DesignSystem/FocusRing.h"
#include "DesignSystem/ViewEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLayout>
#include <QPainter>
#include <QPaintEngine>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPointer>
#include <utility>

namespace plenwick {

namespace {

qreal paintRatio(const QWidget* widget, const QPainter& painter)
{
    // A picture of the widget (grab, render) may be denser than the screen it stands on.
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal deviceRatio = device ? device->devicePixelRatioF() : 1.0;
    return std::max(widget->devicePixelRatioF(), deviceRatio);
}

// A changed appearance or snapshot flag makes the cached picture stale.
bool isEnvironmentChange(QEvent* event, RenderCache& cache, QWidget* widget)
{
    if (event->type() != EnvironmentChangeEvent::eventType())
        return false;
    cache.invalidate();
    widget->update();
    return true;
}

void blit(QWidget* widget, const QRegion& dirty, RenderCache& cache, qreal opacity, const RenderCache::Draw& draw)
{
    QPainter painter(widget);
    const QImage& image = cache.image(widget, paintRatio(widget, painter), draw);
    if (opacity < 1.0)
        painter.setOpacity(opacity);
    // One copy per rectangle of what is to be painted. Under a clip of several rectangles Qt's
    // raster engine blends the picture span by span and hands a picture of more than about a
    // hundred lines to a pool of threads, waiting for them; during a scan those threads wait
    // for a processor like every other, and the window with them. Under one rectangle it copies
    // the picture directly, on this thread.
    if (dirty.rectCount() <= 1) {
        painter.drawImage(QPointF(0, 0), image);
        return;
    }
    for (const QRect& rect : dirty) {
        painter.setClipRect(rect);
        painter.drawImage(QPointF(0, 0), image);
    }
}

class PaintedViewAccessible : public QAccessibleWidget {
public:
    explicit PaintedViewAccessible(PaintedView* view)
        : QAccessibleWidget(view,
                            view->accessibleDescription().decorative ? QAccessible::NoRole
                                                                     : view->accessibleDescription().role)
    {
    }

    QAccessible::Role role() const override
    {
        // A decorative view that holds controls (a footer's hairline under a link) is no more
        // than a nameless panel around them, which readers walk into.
        if (description().decorative && holdsWidgets())
            return QAccessible::Pane;
        return QAccessibleWidget::role();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // A decorative view that holds controls stays showing: a reader that leaves out what
        // does not show would leave them out with it.
        if (description().decorative && !holdsWidgets())
            s.invisible = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const AccessibleDescription d = description();
        if (d.decorative)
            return QString();
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return d.text;
        return own;
    }

private:
    AccessibleDescription description() const { return static_cast<PaintedView*>(widget())->accessibleDescription(); }
    bool holdsWidgets() const
    {
        return widget()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
    }
};

// A painted button given a role of its own: a page tab reads its checked state as the chosen
// tab, a radio button as checked.
class PaintedButtonAccessible : public QAccessibleWidget {
public:
    PaintedButtonAccessible(PaintedButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* b = button();
        if (role() == QAccessible::PageTab) {
            s.selectable = true;
            s.selected = b->isChecked();
        } else if (b->isCheckable()) {
            s.checkable = true;
            s.checked = b->isChecked();
        }
        s.pressed = b->isDown();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text();
        return own;
    }

    // Switched off, it offers nothing, as Qt's own buttons do.
    QStringList actionNames() const override
    {
        return (button()->isEnabled() ? QStringList{pressAction()} : QStringList()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            if (button()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    PaintedButton* button() const { return static_cast<PaintedButton*>(widget()); }
};

QAccessibleInterface* designSystemFactory(const QString&, QObject* object)
{
    if (QAccessibleInterface* list = accessibleListFactory(object))
        return list;
    if (auto* view = qobject_cast<PaintedView*>(object))
        return new PaintedViewAccessible(view);
    if (auto* button = qobject_cast<PaintedButton*>(object); button && button->accessibleRole())
        return new PaintedButtonAccessible(button, *button->accessibleRole());
    return nullptr;
}

} // namespace

const QImage& RenderCache::image(const QWidget* widget, qreal devicePixelRatio, const Draw& draw)
{
    const Appearance appearance = ViewEnvironment::appearance(widget);
    const QSize size = widget->size();
    if (m_valid && size == m_size && qFuzzyCompare(devicePixelRatio, m_ratio) && appearance == m_appearance)
        return m_image;
    m_size = size;
    m_ratio = devicePixelRatio;
    m_appearance = appearance;
    m_valid = true;
    ++m_renders;
    const QSize pixels = (QSizeF(size) * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    if (m_image.size() != pixels)
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(devicePixelRatio);
    m_image.fill(Qt::transparent);
    if (!size.isEmpty()) {
        QPainter painter(&m_image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        draw(painter, appearance);
    }
    return m_image;
}

PaintedView::PaintedView(QWidget* parent) : QWidget(parent)
{
    installDesignSystemAccessibility();
}

Appearance PaintedView::appearance() const
{
    return ViewEnvironment::appearance(this);
}

bool PaintedView::isSnapshotting() const
{
    return ViewEnvironment::isSnapshotting(this);
}

void PaintedView::invalidate()
{
    m_cache.invalidate();
    update();
}

void PaintedView::paintEvent(QPaintEvent* event)
{
    blit(this, event->region(), m_cache, 1.0, [this](QPainter& p, Appearance a) { draw(p, a); });
}

bool PaintedView::event(QEvent* event)
{
    if (isEnvironmentChange(event, m_cache, this)) {
        environmentChanged();
        return true;
    }
    return QWidget::event(event);
}

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent)
{
    installDesignSystemAccessibility();
    HeldKeys::follow();
}

void PaintedButton::setAccessibleRole(QAccessible::Role role)
{
    if (m_accessibleRole == role)
        return;
    const bool first = !m_accessibleRole;
    m_accessibleRole = role;
    // Qt makes an element as soon as a change is told (a base class's constructor setting the
    // text does): one made before the role was known would keep Qt's role. It goes, and the
    // next reading makes one of this role.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this); made && made->role() != role)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    if (!first)
        return;
    // Qt tells of a checked change; a tab is read as chosen, and a reader is told so too.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (m_accessibleRole != QAccessible::PageTab || !QAccessible::isActive())
            return;
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    });
}

void PaintedButton::takeCheckedFromOwner()
{
    if (std::exchange(m_ownerChecks, true))
        return;
    // Every change of the state passes here, whoever made it: a click's, Space's and a reader's
    // Toggle's among them, which Qt tells as clicked() only for the first two.
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (m_showing)
            return;
        m_answered = false;
        const QPointer<PaintedButton> self(this);
        Q_EMIT checkAsked(checked);
        if (self && !m_answered)
            showChecked(!checked);
    });
}

void PaintedButton::showChecked(bool checked)
{
    m_answered = true;
    if (isChecked() == checked)
        return;
    const bool showing = std::exchange(m_showing, true);
    setChecked(checked);
    m_showing = showing;
}

Appearance PaintedButton::appearance() const
{
    return ViewEnvironment::appearance(this);
}

void PaintedButton::invalidate()
{
    m_cache.invalidate();
    update();
}

PaintedButton::Look PaintedButton::look() const
{
    return Look{text(), isChecked(), isDown(), underMouse(), isEnabled(), FocusRing::shows(this)};
}

void PaintedButton::paintEvent(QPaintEvent* event)
{
    if (Look now = look(); !(now == m_drawnLook)) {
        m_drawnLook = std::move(now);
        m_cache.invalidate();
    }
    blit(this, event->region(), m_cache, paintOpacity(), [this](QPainter& p, Appearance a) { draw(p, a); });
}

bool PaintedButton::pressesOnReturn() const
{
    return !isCheckable() && !m_accessibleRole;
}

void PaintedButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Select) && !HeldKeys::isFresh(*event)) {
        // A held Space presses once: a repeat Qt did not flag would press the button down again,
        // and the next release would click it again.
        event->accept();
        return;
    }
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !pressesOnReturn()) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The button the keyboard is on, not a default of the window around it; a fresh press only:
    // a key held down presses once, and one held since before the button took the keyboard
    // presses nothing.
    event->accept();
    if (HeldKeys::isFresh(*event))
        click();
}

bool PaintedButton::event(QEvent* event)
{
    if (isEnvironmentChange(event, m_cache, this)) {
        environmentChanged();
        return true;
    }
    return QAbstractButton::event(event);
}

void installDesignSystemAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(designSystemFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int layoutHeightForWidth(const QLayout* layout, int width)
{
    if (!layout)
        return 0;
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
}

void clearLayout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        else
            delete item->widget();
        delete item;
    }
}

} // namespace plenwick

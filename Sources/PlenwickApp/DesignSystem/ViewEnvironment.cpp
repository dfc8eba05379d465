#include "DesignSystem/ViewEnvironment.h"

#include "DesignSystem/Palette.h"

#include <QApplication>
#include <QPointer>
#include <QToolTip>
#include <QWidget>

namespace plenwick {

namespace {

const char* const kAppearanceProperty = "plenwick.appearance";
const char* const kSnapshottingProperty = "plenwick.snapshotting";

std::optional<Appearance> g_applicationAppearance;
bool g_applicationSnapshotting = false;
QPointer<SystemAppearance> g_system;
QMetaObject::Connection g_systemConnection;

// The nearest value of `property` on `widget` or an ancestor (dynamic properties survive
// reparenting, so moving a view into a forced subtree changes what it inherits).
QVariant inherited(const QWidget* widget, const char* property)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(property);
        if (value.isValid())
            return value;
    }
    return {};
}

std::optional<Appearance> g_paletteAppearance; // the appearance the application palette is in

// Qt's own widgets (the menu bar and its menus, dialogs, message boxes, tooltips, scroll bars)
// draw with the application palette: it is switched with the application's appearance so that
// they match the views. Setting it also drops any palette the platform gave a class of widgets.
void followWithApplicationPalette()
{
    const Appearance appearance = ViewEnvironment::appearance(nullptr);
    if (g_paletteAppearance == appearance)
        return;
    // Remembered before it is replaced: the appearance falls back on it.
    platformWindowColour();
    g_paletteAppearance = appearance;
    const QPalette palette = Palette::applicationPalette(appearance);
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    // Qt hands the new palette to existing widgets through posted events: delivered at once, so
    // that the views restyling next, and a picture drawn before the event loop turns, see it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

void notifyAll()
{
    if (!qApp)
        return;
    followWithApplicationPalette();
    for (QWidget* top : QApplication::topLevelWidgets())
        ViewEnvironment::notify(top);
    Q_EMIT ViewEnvironment::appearanceNotifier().changed();
}

} // namespace

EnvironmentChangeEvent::EnvironmentChangeEvent() : QEvent(eventType()) {}

QEvent::Type EnvironmentChangeEvent::eventType()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace ViewEnvironment {

AppearanceNotifier& appearanceNotifier()
{
    static AppearanceNotifier notifier;
    return notifier;
}

Appearance appearance(const QWidget* widget)
{
    const QVariant forced = inherited(widget, kAppearanceProperty);
    if (forced.isValid())
        return forced.toInt() == int(Appearance::dark) ? Appearance::dark : Appearance::light;
    if (g_applicationAppearance)
        return *g_applicationAppearance;
    return systemAppearance();
}

void setAppearance(QWidget* widget, std::optional<Appearance> appearance)
{
    if (!widget)
        return;
    widget->setProperty(kAppearanceProperty, appearance ? QVariant(int(*appearance)) : QVariant());
    notify(widget);
}

void setApplicationAppearance(std::optional<Appearance> appearance)
{
    g_applicationAppearance = appearance;
    notifyAll();
}

std::optional<Appearance> applicationAppearance()
{
    return g_applicationAppearance;
}

void setSystemAppearance(SystemAppearance* system)
{
    QObject::disconnect(g_systemConnection);
    g_system = system;
    if (system)
        g_systemConnection = QObject::connect(system, &SystemAppearance::changed, [] { notifyAll(); });
    notifyAll();
}

Appearance systemAppearance()
{
    if (g_system)
        return g_system->current();
    return appearanceFor(QVariant(), platformWindowColour());
}

bool isSnapshotting(const QWidget* widget)
{
    const QVariant forced = inherited(widget, kSnapshottingProperty);
    return forced.isValid() ? forced.toBool() : g_applicationSnapshotting;
}

void setSnapshotting(QWidget* widget, std::optional<bool> snapshotting)
{
    if (!widget)
        return;
    widget->setProperty(kSnapshottingProperty, snapshotting ? QVariant(*snapshotting) : QVariant());
    notify(widget);
}

void setApplicationSnapshotting(bool snapshotting)
{
    g_applicationSnapshotting = snapshotting;
    notifyAll();
}

void notify(QWidget* widget)
{
    if (!widget)
        return;
    EnvironmentChangeEvent event;
    QCoreApplication::sendEvent(widget, &event);
    // A handler may add or remove children (a scroll container giving up its scroll view), so
    // the list is taken afresh after the event.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget>& child : children)
        notify(child);
}

} // namespace ViewEnvironment
} // namespace plenwick

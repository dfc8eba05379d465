#pragma once
// What a view inherits from where it stands: its appearance (light or dark) and whether it is
// being drawn for a still picture (snapshot mode). A widget reads the nearest value forced on
// itself or an ancestor, else the application's forced value, else (for the appearance) the
// system's. Changing any of them sends EnvironmentChangeEvent to every widget that may be
// affected, so painted views re-render and composed views restyle their Qt children, and a
// change of the application's appearance (the system's, or one forced on the application)
// switches the application palette, which Qt's own menus, dialogs and tooltips draw with. Views
// resolve colours each time they draw, never once at construction. GUI thread only.

#include "Desktop/Appearance.h"

#include <QEvent>
#include <QObject>
#include <optional>

class QWidget;

namespace plenwick {

// Sent (not posted) to a widget and each of its descendants when its inherited environment may
// have changed.
class EnvironmentChangeEvent : public QEvent {
public:
    EnvironmentChangeEvent();
    static QEvent::Type eventType();
};

// Tells what is not a widget (the tray's icon) that the appearances may have changed: the
// application's forced one or the system's.
class AppearanceNotifier : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed();
};

namespace ViewEnvironment {

// The one notifier, signalled after every change that reaches the widgets.
AppearanceNotifier& appearanceNotifier();

// The appearance `widget` draws in (a null widget: the application's).
Appearance appearance(const QWidget* widget);
// Forces `widget` and its descendants to `appearance`; none inherits again.
void setAppearance(QWidget* widget, std::optional<Appearance> appearance);
// The whole application, below any widget's own choice; none follows the system.
void setApplicationAppearance(std::optional<Appearance> appearance);
std::optional<Appearance> applicationAppearance();

// The system appearance views follow when nothing is forced. Without one (tests, tools) the
// palette the platform gave the application decides. The program installs one at start; it is
// not taken over.
void setSystemAppearance(SystemAppearance* system);
Appearance systemAppearance();

// True while `widget` is drawn for a still picture: scroll containers show all their content
// and editable fields show static text. False unless set on the widget, an ancestor or the
// application.
bool isSnapshotting(const QWidget* widget);
void setSnapshotting(QWidget* widget, std::optional<bool> snapshotting);
void setApplicationSnapshotting(bool snapshotting);

// Sends EnvironmentChangeEvent to `widget` and every descendant.
void notify(QWidget* widget);

} // namespace ViewEnvironment
} // namespace plenwick

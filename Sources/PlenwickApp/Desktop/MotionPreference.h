#pragma once
// Whether the desktop asks for less motion. The desktop portal publishes GNOME's
// "enable-animations" (namespace "org.gnome.desktop.interface"); false there means reduce
// motion. It is asked for once at start, without holding the start back; until it answers, and
// when nothing answers, motion stays on. Views ask `reduceMotion()` whenever they decide whether
// to animate. GUI thread only.

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

namespace plenwick::MotionPreference {

// Reduce motion for a portal answer: only a Boolean false reduces it.
bool reducesMotion(const QVariant& enableAnimations);
// Reads the portal on `bus` and returns whether motion is to be reduced.
bool read(const QDBusConnection& bus);
// Asks the portal on `bus` without waiting and sets reduceMotion() when it answers; the question
// lives as long as `owner` at most.
void ask(const QDBusConnection& bus, QObject* owner);

// The setting the views follow: false (motion allowed) until set.
bool reduceMotion();
void setReduceMotion(bool reduce);

} // namespace plenwick::MotionPreference

#pragma once
// The desktop's light or dark preference. Linux desktops publish it through the desktop
// portal's settings ("org.freedesktop.appearance", key "color-scheme": 1 dark, 2 light, 0 no
// preference); where no portal answers, or it answers something else, the application palette's
// window colour decides by its lightness. `SystemAppearance` follows the preference while the
// program runs; views never ask it directly but read their effective appearance through
// ViewEnvironment, which also applies forced appearances. GUI thread only.

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QVariant>
#include <memory>

class QDBusVariant;

namespace plenwick {

enum class Appearance { light, dark };

// The appearance for a portal answer: 1 dark, 2 light; anything else (0, no answer, a value
// that is not an unsigned 32-bit number) falls back to `windowColour`: dark when its lightness
// is below one half.
Appearance appearanceFor(const QVariant& portalValue, const QColor& windowColour);

// One setting of the desktop portal on `bus` (org.freedesktop.portal.Settings.Read), unwrapped
// from its variants; an invalid variant when the portal does not answer within
// PortalColorSchemeSource::kTimeoutMilliseconds or has no such setting.
QVariant portalSetting(const QDBusConnection& bus, const QString& nameSpace, const QString& key);

// Where the colour-scheme preference comes from. Tests put a fake in the portal's place.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The preference as the source holds it now; an invalid variant when nothing answers.
    virtual QVariant read() = 0;

Q_SIGNALS:
    // The preference changed to `value` while the program ran.
    void changed(const QVariant& value);
};

// The desktop portal on `bus` (the session bus in the program, a private bus in tests):
// org.freedesktop.portal.Settings.Read once per read(), its SettingChanged signal for changes.
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorSchemeSource(const QDBusConnection& bus, QObject* parent = nullptr);
    QVariant read() override;

    // Answers are limited to this wait, so a hung portal cannot freeze the start.
    static constexpr int kTimeoutMilliseconds = 1000;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection m_bus;
};

// The system's appearance as `source` reports it, kept current through its change signal.
// Without a source (no D-Bus) the palette alone decides.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    explicit SystemAppearance(std::unique_ptr<ColorSchemeSource> source, QObject* parent = nullptr);
    ~SystemAppearance() override;

    Appearance current() const { return m_current; }

Q_SIGNALS:
    void changed(Appearance appearance);

private:
    void apply(const QVariant& value);

    std::unique_ptr<ColorSchemeSource> m_source;
    Appearance m_current = Appearance::light;
};

} // namespace plenwick

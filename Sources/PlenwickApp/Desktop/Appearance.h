#pragma once
// The desktop's light or dark preference. Linux desktops publish it through the desktop
// portal's settings ("org.freedesktop.appearance", key "color-scheme": 1 dark, 2 light, 0 no
// preference), read with ReadOne, or with the older Read where the portal predates ReadOne;
// where no portal answers, or it answers something else, the window colour of the palette the
// platform gave the application decides by its lightness. `SystemAppearance` follows the preference while the program
// runs (the portal's SettingChanged signal); views never ask it directly but read their
// effective appearance through ViewEnvironment, where an appearance forced on the application
// or a view (snapshot mode forces each in turn) wins over the desktop's. GUI thread only.

#include <QColor>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace plenwick {

enum class Appearance { light, dark };

// The appearance for a portal answer: 1 dark, 2 light; anything else (0, no answer, a value
// that is not an unsigned 32-bit number) falls back to `windowColour`: dark when its lightness
// is below one half.
Appearance appearanceFor(const QVariant& portalValue, const QColor& windowColour);

// The window colour of the palette the platform gave the application, the fallback's witness.
// The program replaces the application palette with its own as the appearance changes, so the
// platform's is remembered the first time this is asked, which must be before that; without an
// application, white.
QColor platformWindowColour();

// One setting of the desktop portal on `bus` (org.freedesktop.portal.Settings.ReadOne, or Read
// where the portal has no ReadOne), unwrapped from its variants; an invalid variant when the
// portal does not answer within PortalColorSchemeSource::kTimeoutMilliseconds or has no such
// setting. Waits for the answer.
QVariant portalSetting(const QDBusConnection& bus, const QString& nameSpace, const QString& key);

// One setting of the desktop portal on `bus`, asked without waiting: ReadOne, or Read where the
// portal predates ReadOne. `answered` comes once, with the setting unwrapped from its variants,
// or an invalid variant when the portal has no such setting or gives no answer within
// kTimeoutMilliseconds (the bus may have to start the portal first).
class PortalSettingRequest : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMilliseconds = 10000;

    PortalSettingRequest(const QDBusConnection& bus, QString nameSpace, QString key, QObject* parent = nullptr);
    // Sends the question; an unconnected bus answers at once.
    void start();
    // Waits up to `milliseconds` for the answer without running the event loop, and delivers it
    // when it came. False when it has not come yet: it is delivered when it comes.
    bool waitForAnswer(int milliseconds);

Q_SIGNALS:
    void answered(const QVariant& value);

private:
    void ask(const QString& method);
    void take(QDBusPendingCallWatcher* call);

    QDBusConnection m_bus;
    QString m_nameSpace;
    QString m_key;
    QDBusPendingCallWatcher* m_call = nullptr; // the question under way
    QString m_method;                          // what it asked
};

// Where the colour-scheme preference comes from. Tests put a fake in the portal's place.
class ColorSchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The preference as the source holds it now, waited for; an invalid variant when nothing
    // answers.
    virtual QVariant read() = 0;
    // Asks for the preference without waiting: the answer comes through `answered`, once. This
    // one reads and answers at once.
    virtual void request() { Q_EMIT answered(read()); }
    // Waits up to `milliseconds` for the answer to request(), without running the event loop,
    // and delivers it when it came. False when it has not come yet: it is delivered when it
    // comes. This one has always answered.
    virtual bool waitForAnswer(int milliseconds)
    {
        Q_UNUSED(milliseconds);
        return true;
    }

Q_SIGNALS:
    // The answer to request(); an invalid variant when nothing answered.
    void answered(const QVariant& value);
    // The preference changed to `value` while the program ran.
    void changed(const QVariant& value);
};

// The desktop portal on `bus` (the session bus in the program, a private bus in tests):
// org.freedesktop.portal.Settings.ReadOne (Read for an older portal) once per read() or
// request(), its SettingChanged signal for changes.
class PortalColorSchemeSource : public ColorSchemeSource {
    Q_OBJECT
public:
    explicit PortalColorSchemeSource(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PortalColorSchemeSource() override;
    QVariant read() override;
    // A PortalSettingRequest.
    void request() override;
    bool waitForAnswer(int milliseconds) override;

    // A waiting read is limited to this, so a hung portal cannot freeze the start.
    static constexpr int kTimeoutMilliseconds = 1000;

private Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection m_bus;
    PortalSettingRequest* m_request = nullptr;
};

// The system's appearance as `source` reports it, kept current through its change signal.
// Without a source (no D-Bus) the palette alone decides.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    enum class Start {
        reading, // waits for the source's answer (tools and tests)
        asking,  // the palette's answer until the source's comes (the program's start)
    };

    explicit SystemAppearance(std::unique_ptr<ColorSchemeSource> source, Start start = Start::reading,
                              QObject* parent = nullptr);
    ~SystemAppearance() override;

    Appearance current() const { return m_current; }
    // Waits up to `milliseconds` for the source's first answer (see Start::asking), so that the
    // first frame can be drawn in the desktop's appearance. False when it has not come yet;
    // the appearance changes when it comes.
    bool settle(int milliseconds);

Q_SIGNALS:
    void changed(Appearance appearance);

private:
    void apply(const QVariant& value);
    void answered(const QVariant& value);

    std::unique_ptr<ColorSchemeSource> m_source;
    Appearance m_current = Appearance::light;
    bool m_heardChange = false; // a change signal is newer than any answer still to come
};

} // namespace plenwick

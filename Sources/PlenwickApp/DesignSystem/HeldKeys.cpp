#include "DesignSystem/HeldKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <optional>

namespace plenwick::HeldKeys {

Record::Seen Record::see(const Sighting& sighting)
{
    const auto found = m_keys.constFind(sighting.key);
    const std::optional<Key> before = found == m_keys.cend() ? std::nullopt : std::optional<Key>(*found);
    if (!sighting.press) {
        // What hold a release ends, so that a window that took the keyboard meanwhile can drop it.
        const quint64 hold = before ? before->hold : 0;
        m_keys.insert(sighting.key, Key{false, hold, sighting.time});
        return Seen{false, hold};
    }
    // A repeat: flagged by Qt, or X11's pair of a release and a press at one time, which Qt flags
    // only when it finds the press already queued behind the release.
    const bool repeatPair =
        before && !before->down && sighting.fromWindowSystem && sighting.time != 0 && before->time == sighting.time;
    Seen seen;
    if (sighting.flaggedRepeat || repeatPair) {
        seen = Seen{false, before ? before->hold : 0};
    } else {
        // A press of a key recorded as down is fresh too: its release went to another program.
        seen = Seen{true, ++m_lastHold};
    }
    m_keys.insert(sighting.key, Key{true, seen.hold, sighting.time});
    return seen;
}

namespace {

bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

Record::Sighting sightingOf(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    return Record::Sighting{event.type() == QEvent::KeyPress,
                            scanCode != 0 ? (quint64(1) << 32) | scanCode : quint64(quint32(event.key())),
                            quint64(event.timestamp()), event.isAutoRepeat(), scanCode != 0};
}

class Watcher : public QObject {
public:
    static Watcher& instance()
    {
        static QPointer<Watcher> watcher;
        if (!watcher)
            watcher = new Watcher;
        return *watcher;
    }

    bool isFresh(const QKeyEvent& event) const
    {
        if (event.type() != QEvent::KeyPress)
            return false;
        // The press a window is handing on now, as it was recorded there.
        if (m_delivering.event == &event && m_delivering.key == event.key()
            && m_delivering.scanCode == event.nativeScanCode() && m_delivering.time == event.timestamp()
            && m_delivering.flagged == event.isAutoRepeat())
            return m_delivering.fresh;
        return !event.isAutoRepeat();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
            return false;
        // A window hands its key events on to its widgets; seen here, each is recorded once.
        auto* key = static_cast<QKeyEvent*>(event);
        const Record::Seen seen = m_record.see(sightingOf(*key));
        m_delivering = Delivering{key,
                                  key->key(),
                                  key->nativeScanCode(),
                                  key->timestamp(),
                                  key->isAutoRepeat(),
                                  type == QEvent::KeyPress && seen.fresh};
        if (!isActivationKey(key->key()))
            return false;
        const auto since = m_keyboardSince.constFind(static_cast<QWindow*>(watched));
        // Held since before this window took the keyboard: none of it is the window's.
        return since != m_keyboardSince.cend() && seen.hold <= *since;
    }

private:
    Watcher() : QObject(QCoreApplication::instance())
    {
        QCoreApplication::instance()->installEventFilter(this);
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(gui, &QGuiApplication::focusWindowChanged, this, &Watcher::tookKeyboard);
            tookKeyboard(QGuiApplication::focusWindow());
        }
    }

    void tookKeyboard(QWindow* window)
    {
        if (!window)
            return;
        if (!m_keyboardSince.contains(window))
            connect(window, &QObject::destroyed, this, [this, window] { m_keyboardSince.remove(window); });
        m_keyboardSince.insert(window, m_record.lastHold());
    }

    struct Delivering {
        const QKeyEvent* event = nullptr;
        int key = 0;
        quint32 scanCode = 0;
        quint64 time = 0;
        bool flagged = false;
        bool fresh = false;
    };

    Record m_record;
    Delivering m_delivering;
    // The last hold begun before each window last took the keyboard.
    QHash<const QWindow*, quint64> m_keyboardSince;
};

} // namespace

void follow()
{
    if (QCoreApplication::instance())
        Watcher::instance();
}

bool isFresh(const QKeyEvent& event)
{
    if (!QCoreApplication::instance())
        return !event.isAutoRepeat();
    return Watcher::instance().isFresh(event);
}

} // namespace plenwick::HeldKeys

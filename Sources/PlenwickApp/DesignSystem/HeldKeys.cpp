#include "DesignSystem/HeldKeys.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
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
    // The same press seen again: first as the shortcuts are searched for it, then as the key.
    if (before && before->down && sighting.fromWindowSystem && sighting.time != 0 && before->time == sighting.time
        && before->flagged == sighting.flaggedRepeat)
        return Seen{before->fresh, before->hold};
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
    m_keys.insert(sighting.key, Key{true, seen.hold, sighting.time, seen.fresh, sighting.flaggedRepeat});
    return seen;
}

void Copies::handedOn(const void* event, const Event& original, Record::Seen seen, qint64 at)
{
    if (m_waiting.size() >= kKept)
        m_waiting.removeFirst();
    m_waiting.append(Waiting{event, original, seen, at});
}

void Copies::notTaken(const void* event)
{
    // The one being delivered now is the last handed on with that address.
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
        if (m_waiting[i].event == event) {
            m_waiting.removeAt(i);
            return;
        }
    }
}

std::optional<Record::Seen> Copies::copy(const Event& copy, qint64 at)
{
    // Too old to be answered still: the bridge would have posted their copies long ago.
    while (!m_waiting.isEmpty() && at - m_waiting.first().at > kWaitMilliseconds)
        m_waiting.removeFirst();
    qsizetype own = -1;
    bool everyOnePresses = true;
    for (qsizetype i = 0; i < m_waiting.size(); ++i) {
        if (!(m_waiting[i].original == copy))
            continue;
        if (own < 0)
            own = i;
        everyOnePresses = everyOnePresses && m_waiting[i].seen.fresh;
    }
    if (own < 0)
        return std::nullopt;
    Record::Seen seen = m_waiting[own].seen;
    seen.fresh = seen.fresh && everyOnePresses;
    // The bridge copies in order: what came before this copy's original was answered, and what
    // was not copied by now the reader kept.
    m_waiting.remove(0, own + 1);
    return seen;
}

void Copies::windowGone(const void* window)
{
    m_waiting.removeIf([window](const Waiting& waiting) { return waiting.original.window == window; });
}

namespace {

bool isActivationKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space || key == Qt::Key_Select;
}

Record::Sighting sightingOf(const QKeyEvent& event)
{
    const quint32 scanCode = event.nativeScanCode();
    return Record::Sighting{event.type() != QEvent::KeyRelease,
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
        if (type == QEvent::Shortcut) {
            // A shortcut acts once per press too: not for a repeat of the press it answers.
            const bool repeat = m_shortcutPress && !*m_shortcutPress;
            m_shortcutPress.reset();
            return repeat;
        }
        if (type == QEvent::ShortcutOverride && watched->isWindowType()) {
            // Before a window gets a key press, Qt looks for a shortcut it stands for: the press is
            // recorded here first, and the key press, if it comes, is the same press.
            m_shortcutPress = m_record.see(sightingOf(*static_cast<QKeyEvent*>(event))).fresh;
            return false;
        }
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
            return false;
        m_shortcutPress.reset();
        // A window hands its key events on to its widgets; seen here, each is recorded once.
        auto* key = static_cast<QKeyEvent*>(event);
        const Record::Seen seen = sighted(watched, *key);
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
        if (since != m_keyboardSince.cend() && seen.hold <= *since) {
            // Dropped: no copy of it will come.
            if (key->spontaneous())
                m_copies.notTaken(key);
            return true;
        }
        return false;
    }

private:
    // Qt's bridge to screen readers, while a reader listens to the keys, takes each key event a
    // window gets, and once the reader has seen it posts the window a copy, without the window
    // system's time, which alone tells X11's repeat pairs. So the record is kept from the
    // originals: this filter goes before the bridge's (the last one installed goes first), and a
    // copy takes what its original was found to be (Copies).
    static bool isCopy(const QKeyEvent& event)
    {
        return !event.spontaneous() && event.timestamp() == 0 && event.nativeScanCode() != 0;
    }

    static Copies::Event carried(const QObject* window, const QKeyEvent& key)
    {
        return Copies::Event{window,
                             key.type() == QEvent::KeyPress,
                             key.key(),
                             int(key.modifiers()),
                             key.nativeScanCode(),
                             key.nativeVirtualKey(),
                             key.nativeModifiers(),
                             key.text(),
                             key.isAutoRepeat(),
                             key.count()};
    }

    Record::Seen sighted(const QObject* window, const QKeyEvent& key)
    {
        const qint64 now = m_clock.elapsed();
        if (isCopy(key)) {
            if (const std::optional<Record::Seen> seen = m_copies.copy(carried(window, key), now))
                return *seen;
            // An original this filter never saw: another filter took it first. From now on this
            // one goes first.
            goFirst();
            return m_record.see(sightingOf(key));
        }
        const Record::Seen seen = m_record.see(sightingOf(key));
        if (key.spontaneous()) {
            m_copies.handedOn(&key, carried(window, key), seen, now);
            watchArrivals(window);
        }
        return seen;
    }

    // What reaches a window's own filters came past the bridge's: it was not taken, and no copy
    // of it will come.
    class Arrivals : public QObject {
    public:
        explicit Arrivals(Watcher* watcher) : QObject(watcher), m_watcher(watcher) {}

    protected:
        bool eventFilter(QObject*, QEvent* event) override
        {
            if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && event->spontaneous())
                m_watcher->m_copies.notTaken(event);
            return false;
        }

    private:
        Watcher* m_watcher;
    };

    void watchArrivals(const QObject* window)
    {
        if (m_arrivalsOf.contains(window))
            return;
        m_arrivalsOf.insert(window);
        const_cast<QObject*>(window)->installEventFilter(m_arrivals);
        connect(window, &QObject::destroyed, this, [this, window] {
            m_arrivalsOf.remove(window);
            m_copies.windowGone(window);
        });
    }

    void goFirst()
    {
        if (m_goingFirst)
            return;
        m_goingFirst = true;
        // Not while the application hands this event through its filters.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_goingFirst = false;
                QCoreApplication::instance()->installEventFilter(this);
            },
            Qt::QueuedConnection);
    }

    Watcher() : QObject(QCoreApplication::instance())
    {
        m_clock.start();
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
    // Whether the press Qt is looking for a shortcut for is fresh; none outside that search.
    std::optional<bool> m_shortcutPress;
    Copies m_copies;
    Arrivals* m_arrivals = new Arrivals(this);
    QSet<const QObject*> m_arrivalsOf;
    QElapsedTimer m_clock;
    bool m_goingFirst = false;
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

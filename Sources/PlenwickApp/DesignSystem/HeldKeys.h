#pragma once
// Which keys are held down, as the application has seen them, and since when: so that a key acts
// once per press, and only on what holds the keyboard when it is pressed. Qt's isAutoRepeat()
// alone cannot say it. X11 repeats a held key as a release and a press at the same server time,
// which Qt flags only when it finds the press already queued behind the release, so on a busy
// machine some repeats come as fresh presses; and a held key's repeats go on to whatever window
// takes the keyboard meanwhile (a question opened by the very press). Holding Return on "Clean
// the safe …" thus pressed the confirmation's Remove as the confirmation came, and holding it on
// Rescan started scan after scan.
//
// Once follow() was called, every key press and release that reaches one of the application's
// windows is recorded before the window hands it to its widgets. A press that carries a hold on
// (flagged a repeat, or X11's repeat pair whose flag Qt missed) is not fresh; what presses,
// ticks, chooses or confirms acts only on a fresh press (isFresh()), and so does a shortcut (a
// held Ctrl+R scanned again as each scan ended). And a window that takes the
// keyboard while Return, Enter or Space is held takes nothing of that hold: its presses and its
// release are dropped before any widget sees them, so no question, dialog or sheet of the program
// is answered by a key pressed before it held the keyboard. A press that reached no window (sent
// straight to a widget, as the program's own events and tests' events are) is fresh unless
// flagged a repeat. While a screen reader listens to the keys, Qt's bridge to it takes each key
// event and posts the window a copy once the reader has seen it: the copy is what its own
// original was found to be (Copies). GUI thread only.
//
//     if (key == Qt::Key_Return && HeldKeys::isFresh(*event))
//         click();

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace plenwick::HeldKeys {

// Starts following the application's keys (once; later calls do nothing). The program calls it
// before its first window shows.
void follow();
// Whether the key press `event` begins a hold of its key: not a repeat of a key held down,
// however it is flagged.
bool isFresh(const QKeyEvent& event);

// The record itself, apart from Qt's events: what each key did last, and which hold each press
// belongs to. Holds are numbered in the order they began, from 1; 0 is a hold that began before
// anything was seen (a repeat of a key pressed elsewhere).
class Record {
public:
    struct Sighting {
        bool press = true;
        quint64 key = 0;  // the physical key where known, else Qt's key code
        quint64 time = 0; // the window system's time of the event, in milliseconds; 0 unknown
        bool flaggedRepeat = false;
        // X11 sends it (a native scan code came with it): a release and a press of the key at the
        // same time are one of its repeats.
        bool fromWindowSystem = false;
    };
    struct Seen {
        bool fresh = false;
        quint64 hold = 0;
    };

    Seen see(const Sighting& sighting);
    // The last hold begun so far: one that began later has a greater number.
    quint64 lastHold() const { return m_lastHold; }

private:
    struct Key {
        bool down = false;
        quint64 hold = 0;
        quint64 time = 0;
        // Of its last press.
        bool fresh = false;
        bool flagged = false;
    };
    QHash<quint64, Key> m_keys;
    quint64 m_lastHold = 0;
};

// The key events Qt's bridge to screen readers took from a window while a reader listens, each
// waiting for the copy the bridge posts the window once the reader has seen it. A copy carries
// everything its original did but the window system's time, so it is tied to its original by the
// window it goes to, by all it carries, and by order: the bridge posts its copies in the order it
// took their originals, and posts none of one the reader kept for itself. An original that reached
// its window was not taken (the bridge was not listening yet) and has no copy to wait for.
class Copies {
public:
    // What a copy carries of its original.
    struct Event {
        const void* window = nullptr;
        bool press = true;
        int key = 0;
        int modifiers = 0;
        quint32 scanCode = 0;
        quint32 virtualKey = 0;
        quint32 nativeModifiers = 0;
        QString text;
        bool flagged = false;
        int count = 1;
        bool operator==(const Event&) const = default;
    };

    // The original `original` (`event` while it is delivered) was handed on, found to be `seen`,
    // at `at` (milliseconds on a steady clock).
    void handedOn(const void* event, const Event& original, Record::Seen seen, qint64 at);
    // The original `event` being delivered reached its window, or was dropped before anyone took
    // it: no copy of it comes.
    void notTaken(const void* event);
    // A copy, come at `at`: what its original was found to be, or nothing when no original waits
    // for it. Where the copy could be the copy of several originals alike in all it carries (the
    // reader kept one of them), it presses only if each of them would.
    std::optional<Record::Seen> copy(const Event& copy, qint64 at);
    // The window's originals will have no copies.
    void windowGone(const void* window);
    qsizetype waiting() const { return m_waiting.size(); }

    // The most originals kept, and for how long: the bridge answers within the reader's time to
    // reply, so older ones were not taken.
    static constexpr qsizetype kKept = 64;
    static constexpr qint64 kWaitMilliseconds = 30000;

private:
    struct Waiting {
        const void* event = nullptr;
        Event original;
        Record::Seen seen;
        qint64 at = 0;
    };
    QList<Waiting> m_waiting;
};

} // namespace plenwick::HeldKeys

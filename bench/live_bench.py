"""What the live benches share (plenwick-duplicates-live-bench, plenwick-settings-live-bench): the
real program on an X server of its own with accessibility on, as the live suite runs it
(Tests/Live/session.py), asked over the accessibility bus how long its window stands still (the
ping), listened to as a screen reader listens (the listener), and read whole as a screen reader
reads it. Nothing here needs a display until it is used, so that a bench answers --help without
one."""

import json
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "Tests", "Live"))

# Every event a screen reader registers for, so that the program sends each as it would to one.
EVENTS = ["object:state-changed", "object:property-change", "object:children-changed", "object:text-changed",
          "object:text-caret-moved", "object:selection-changed", "object:active-descendant-changed",
          "object:bounds-changed", "object:value-changed", "window:", "focus:", "document:"]


def fail(name, usage, message):
    sys.stderr.write(f"{name}: {message}\n{usage}")
    sys.exit(2)


def numbers(name, usage, text, option):
    """The whole numbers from 1 to 99999 of `text` ("5000,20000"), or the bench ends saying so."""
    try:
        values = [int(part) for part in text.split(",") if part]
    except ValueError:
        values = []
    if not values or any(v < 1 or v > 99_999 for v in values):
        fail(name, usage, f"{option} takes whole numbers from 1 to 99999, not \"{text}\"")
    return values


def printer(bench):
    """A function printing one JSON line of `bench` with the fields it is given."""
    def line(**fields):
        print(json.dumps({"bench": bench, **fields}), flush=True)
    return line


def machine(line):
    with open("/proc/loadavg") as f:
        load = f.read().strip()
    line(name="machine", processors=os.cpu_count(), loadavg=load)


def rounded(seconds):
    return round(seconds, 4) if seconds is not None else None


def median(values):
    ordered = sorted(values)
    if not ordered:
        return None
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else (ordered[middle - 1] + ordered[middle]) / 2


class Pinger:
    """Asks the program the least a client can ask over the accessibility bus (its application's
    role), on a connection and thread of its own, one question at a time, every `interval`
    seconds: Qt answers it on the thread that runs the window, so how long an answer takes is how
    long the window stands still for its users. Keeps (asked, answered) of each; one not answered
    yet has answered None."""

    def __init__(self, address, owner, interval=0.05):
        import dbus
        self.bus = dbus.bus.BusConnection(address)
        self.owner = owner
        self.interval = interval
        self.pings = []
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopping.is_set():
            asked = time.monotonic()
            with self.lock:
                self.pings.append([asked, None])
            try:
                self.bus.call_blocking(self.owner, "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible",
                                       "GetRole", None, (), timeout=3600)
            except Exception:  # noqa: BLE001 - the program went away
                return
            answered = time.monotonic()
            with self.lock:
                self.pings[-1][1] = answered
            self.stopping.wait(max(0.0, asked + self.interval - answered))

    def stop(self):
        self.stopping.set()
        self.thread.join(timeout=5)

    def answer_after(self, moment, timeout):
        """When the first ping sent after `moment` was answered, waiting for it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self.lock:
                found = next((p for p in self.pings if p[0] >= moment and p[1] is not None), None)
            if found:
                return found[1]
            time.sleep(0.005)
        return None

    def during(self, start, end):
        """The pings asked between `start` and `end` (or still waiting then): how many, the longest
        answer (to `end` for one unanswered) and how many went unanswered."""
        with self.lock:
            pings = [list(p) for p in self.pings]
        seen = [p for p in pings if p[0] <= end and (p[1] is None or p[1] >= start)]
        waits = [(p[1] if p[1] is not None else end) - p[0] for p in seen]
        return {"pings": len(seen), "longestS": rounded(max(waits) if waits else None),
                "medianS": rounded(median(waits)), "unanswered": sum(1 for p in seen if p[1] is None)}


class Listener:
    """A client registered for the events a screen reader listens to, as a screen reader
    registers: it counts them, and keeps when each object it is told shows was told, with its
    path, to read its name (the one read a reader makes of it) when asked."""

    def __init__(self, s):
        self.atspi = s.atspi
        self.owner = None
        self.events = 0
        self.shown = []  # (when told, path) of objects told to show
        bus = self.atspi.bus
        bus.add_signal_receiver(self._state, signal_name="StateChanged", dbus_interface="org.a11y.atspi.Event.Object",
                                path_keyword="path", sender_keyword="sender")
        bus.add_signal_receiver(self._any, dbus_interface="org.a11y.atspi.Event.Object", sender_keyword="sender")
        for event in EVENTS:
            self.atspi.call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                            "RegisterEvent", event, signature="s")

    def _any(self, *_, sender=None):
        if sender == self.owner:
            self.events += 1

    def _state(self, detail, gained, *_, path=None, sender=None):
        if sender == self.owner and str(detail) == "showing" and int(gained) == 1:
            self.shown.append((time.monotonic(), str(path)))

    def pump(self, seconds=0.0):
        """Takes in the events that came, waiting up to `seconds` for one."""
        context = self.atspi.GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while context.iteration(False):
                pass
            if time.monotonic() >= deadline:
                return
            time.sleep(0.002)

    def name_of(self, path):
        try:
            return str(self.atspi.call(self.owner, path, "org.freedesktop.DBus.Properties", "Get",
                                       "org.a11y.atspi.Accessible", "Name", signature="ss"))
        except Exception:  # noqa: BLE001 - gone meanwhile
            return ""

    def told(self, since, named):
        """When an object whose name `named` accepts was told to show, after the first `since`
        objects told; None while none was. Each object told is read once."""
        self.checked = max(getattr(self, "checked", 0), since)
        while self.checked < len(self.shown):
            when, path = self.shown[self.checked]
            self.checked += 1
            if named(self.name_of(path)):
                return when
        return None


def whole_reads(session_module, program, count):
    """Reads of the window's whole tree: `count` of the objects that show, then one of every
    object; each one's (showing only, seconds, objects read: None when not answered in time)."""
    out = []
    for showing_only in [True] * count + [False]:
        began = time.monotonic()
        try:
            objects = len(program.nodes(showing_only=showing_only))
        except session_module.Failure:
            objects = None
        out.append((showing_only, time.monotonic() - began, objects))
    return out


def tree_lines(line, what, reads):
    """The lines of `whole_reads`: the reads of what shows, and the read of every object."""
    showing = [r for r in reads if r[0]]
    every = [r for r in reads if not r[0]]
    line(**what, name="treeRead", longestS=rounded(max(r[1] for r in showing)),
         readsS=[rounded(r[1]) for r in showing], objects=max((r[2] or 0) for r in showing),
         unanswered=sum(1 for r in showing if r[2] is None))
    line(**what, name="treeReadEveryObject", longestS=rounded(max(r[1] for r in every)),
         objects=every[0][2], unanswered=sum(1 for r in every if r[2] is None))

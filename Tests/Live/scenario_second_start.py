#!/usr/bin/python3
"""A second start hands over to the running copy, which brings its window back; a start while
the running copy is quitting becomes the program and opens its own window, and the quitting
copy, whose clean-up still waited for the history another writer held, ends without waiting
and without removing anything. With the sample report the clock keeps running: the header
is not "just now"."""

import signal
import subprocess
import sys

import session
from session import Session, wait_for


def home_bytes(home):
    """The home's bytes as du counts them, the program's own folders left out."""
    out = subprocess.run(["du", "-s", "-B1", "--exclude=Plenwick", home], capture_output=True, text=True, check=True)
    return int(out.stdout.split()[0])


def scenario():
    with Session("second_start") as s:
        s.prepare_home(files=240)
        first = s.launch()
        first.wait_report()
        window = wait_for("the first window", first.shown_windows)[0]

        s.step("a second start raises the first window")
        s.x(["xdotool", "windowminimize", "--sync", window])
        wait_for("the first window to be minimised", lambda: not first.shown_windows())
        second = s.launch()
        s.check(second.exit_code() == 0, "the second start hands over and exits with 0")
        wait_for("the first window back", first.shown_windows)
        s.check(s.x(["xdotool", "getactivewindow"]).strip() == window, "the first window is the active one")
        s.check(s.atspi.owner_of(second.pid) is None, "the second start never showed anything of its own")
        s.screenshot("raised")

        s.step("a start during a quit, while another writer holds the history")
        # The clean-up waits for the history's lock before it removes anything; a quit meanwhile
        # does not sit out the other writer: nothing went, so there is nothing to record.
        writer = session.HistoryWriter(s.home)
        s.activate(first)
        s.clean_safe_only(first)
        first.wait("label", lambda n: n.startswith("Removing "))
        before = home_bytes(s.home)
        # As the desktop quits a program when the session ends; the next start follows at once.
        first.signal(signal.SIGTERM)
        third = s.launch()
        wait_for("a window of the new start", lambda: third.shown_windows() or not third.running())
        s.check(third.running(), f"the start during the quit runs on (it ended with {third.process.returncode})")
        s.check(first.exit_code() == 0, "the quitting copy ends with 0 without waiting for the other writer")
        if third.running():
            third.wait_report()
            s.screenshot("new-window")
        writer.release()
        s.check(session.history(s.home) == [], "the quitting copy recorded nothing, as it removed nothing")
        s.check(home_bytes(s.home) == before, "nothing of the clean-up went")
        if third.running():
            s.check(s.quit(third) == 0, "the new copy quits with 0")

        s.step("the sample's clock")
        sample = s.launch("--demo-data")
        sample.wait_report()
        header = sample.wait("label", lambda n: n.startswith("Scanned "))
        s.check("just now" not in header.name, f"the sample's scan is dated by the running clock: {header.name!r}")
        s.check(s.quit(sample) == 0, "the sample quits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""A second start hands over to the running copy, which brings its window back; a start while
the running copy is quitting (its clean-up's receipt still waiting for the history) becomes the
program and opens its own window. With the sample report the clock keeps running: the header
is not "just now"."""

import signal
import sys

import session
from session import Session, wait_for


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

        s.step("a start during a quit")
        # The clean-up's receipt waits for the history while another writer holds it, and a quit
        # waits for the receipt: the first copy stays in the middle of its quit until then.
        writer = session.HistoryWriter(s.home)
        s.activate(first)
        s.clean_safe_only(first)
        first.wait("label", lambda n: n.startswith("Removing "))
        # As the desktop quits a program when the session ends.
        first.signal(signal.SIGTERM)
        wait_for("the first copy's windows to go", lambda: not first.shown_windows())
        s.check(first.running(), "the first copy is still quitting")
        third = s.launch()
        wait_for("a window of the new start", lambda: third.shown_windows() or not third.running())
        s.check(third.running(), f"the start during the quit runs on (it ended with {third.process.returncode})")
        if third.running():
            third.wait_report()
            s.screenshot("new-window")
        writer.release()
        s.check(first.exit_code() == 0, "the quitting copy ends with 0 once its receipt is kept")
        receipts = session.history(s.home)
        s.check(len(receipts) == 1, "the quitting copy kept its receipt")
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

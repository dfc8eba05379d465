#!/usr/bin/python3
"""Appearance: the desktop portal's colour scheme draws the window dark or light from the start,
and a switch on the desktop (SettingChanged) switches the open window; a portal older than
ReadOne is read with Read."""

import sys

import session
from session import Session, wait_for

def drawn(s, program, label=None):
    """"dark" or "light", as the window is drawn: its mean luminance (0 to 255) well below or
    well above the middle; None in between."""
    x, y, w, h = program.window().box
    # Below the window manager's title bar and the menu bar, which are not the program's to draw.
    luminance = s.screenshot(label).crop(x, y + 30, w, h - 30).luminance()
    return "dark" if luminance < 64 else "light" if luminance > 192 else None


def scenario():
    failures = []
    with Session("appearance", scheme=1) as s:
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        program = s.launch("--demo-data")
        program.wait_report()
        s.check(drawn(s, program, "dark") == "dark", "a desktop that prefers dark gets a dark window")
        calls = s.portal_calls()
        s.check("ReadOne" in calls and "Read" not in calls, f"the portal is asked with ReadOne alone: {calls}")

        s.step("the desktop switches")
        s.set_colour_scheme(2)
        wait_for("the window drawn light", lambda: drawn(s, program) == "light")
        drawn(s, program, "light")
        s.set_colour_scheme(1)
        wait_for("the window drawn dark again", lambda: drawn(s, program) == "dark")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        failures += s.failures

    with Session("appearance_old_portal", scheme=1, old_portal=True) as s:
        s.step("an older portal")
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        program = s.launch("--demo-data")
        program.wait_report()
        s.check(drawn(s, program, "dark") == "dark", "an older portal's dark preference gets a dark window")
        calls = s.portal_calls()
        s.check(calls.index("ReadOne") < calls.index("Read") if "Read" in calls else False,
                f"the older portal is asked with Read after ReadOne: {calls}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        failures += s.failures
    return failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

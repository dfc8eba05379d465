#!/usr/bin/python3
"""A protected path taken off the list with the keyboard alone: Settings reached with its shortcut
(Ctrl+,), Tab to the chip's "Stop protecting …" button (a target of at least 24 by 24
pixels, which shows that it holds the keyboard), Space to remove it, and the keyboard stays on the
list, on the next chip's button; Return removes that one too and the keyboard goes on to "Add a
protected path". No pointer is used. The preferences file shows each removal. Then, while another
program keeps the settings' lock, a folder protected again and Ctrl+Q at once: the program says
which change was not saved before it ends, rather than end in silence."""

import fcntl
import os
import sys

import reader
import session
from walk import Elsewhere, Walk
from session import Session

PROTECTED = [".cargo/registry", "Work/keep"]


def stored(s):
    return session.preferences(s.home).get("plenwick.protectedPaths", [])


def scenario():
    with Session("keyboard_protected_path") as s:
        s.prepare_home()
        paths = [f"{s.home}/{p}" for p in PROTECTED]
        session.write_preferences(s.home, {"plenwick.onboarded": True, "plenwick.protectedPaths": paths})
        program = s.launch()
        program.wait_report()
        elsewhere = Elsewhere(s)
        s.activate(program)

        s.step("Settings by keyboard")
        s.key("ctrl+comma")
        program.wait_screen("Settings")
        first = f"Stop protecting ~/{PROTECTED[0]}"
        here = reader.press_until(s, program, "Tab", lambda n: n.name == first, limit=80)
        if not s.check(here is not None and here.role == "push button",
                       f"Tab reaches the push button {first!r}: {here}"):
            return s.failures
        s.check(here.box[2] >= 24 and here.box[3] >= 24, f"its target is at least 24 by 24 pixels: {here.box}")
        walk = Walk(s, program, elsewhere, "the chip's button")
        shows, _ = walk.judge(here)
        s.check(shows and not walk.second, "it looks otherwise while it holds the keyboard, and nothing else does")
        s.screenshot("on-the-chip")

        s.step("Space removes it")
        s.key("space")
        session.wait_for(f"~/{PROTECTED[0]} to leave the preferences", lambda: paths[0] not in stored(s))
        s.check(stored(s) == [paths[1]], f"only the other path stays protected: {stored(s)}")
        second = f"Stop protecting ~/{PROTECTED[1]}"
        landed = reader.focus_lands(program, lambda n: n.name == second)
        s.check(landed is not None, f"the keyboard stays on the list, on {second!r}: {reader.focused(program)}")
        s.screenshot("next-chip")

        s.step("Return removes the last")
        if landed is not None:
            s.key("Return")
            session.wait_for(f"~/{PROTECTED[1]} to leave the preferences", lambda: not stored(s))
            add = reader.focus_lands(program, lambda n: n.name == "Add a protected path")
            s.check(add is not None, f"the keyboard goes on to 'Add a protected path': {reader.focused(program)}")
        s.check(program.find("push button", lambda n: n.startswith("Stop protecting ")) is None,
                "no chip is left to remove")

        s.step("A protection the file does not take, then Ctrl+Q")
        if add is None:
            s.check(s.quit(program) == 0, "quitting exits with 0")
            return s.failures
        # Another program keeps the settings' lock for longer than a write of the program waits.
        with open(os.path.join(s.home, ".config", "Plenwick", ".preferences.json.lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            s.key("Return")
            s.choose_folder(program, paths[0])
            program.wait("push button", first, what="the chip, shown at once")
            s.activate(program)
            s.key("ctrl+q")
            told = session.wait_for(
                "the program to say which change was not saved",
                lambda: next((n for n in program.nodes() if n.role in ("alert", "dialog")
                              and n.name == "A change to your settings was not saved"), None), timeout=30)
            said = told.description()
            s.check(f"Protect ~/{PROTECTED[0]}" in said and "preferences.json" in said,
                    f"it names the change and the file: {said!r}")
            s.check(program.running(), "the program waits for the user to have read it")
            s.screenshot("not-saved")
            s.click(program.wait("push button", "OK", within=told))
            code = program.exit_code()
        s.check(code == 0, f"quitting exits with 0: {code}")
        s.check(stored(s) == [], f"the file holds what the program said: {stored(s)}")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

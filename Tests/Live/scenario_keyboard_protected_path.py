#!/usr/bin/python3
"""A protected path taken off the list with the keyboard alone: Settings reached with its shortcut
(Ctrl+,), Tab to the chip's "Stop protecting …" button (a target of at least 24 by 24
pixels, which shows that it holds the keyboard), Space to remove it, and the keyboard stays on the
list, on the next chip's button; Return removes that one too and the keyboard goes on to "Add a
protected path". No pointer is used. The preferences file shows each removal. Then, while another
program keeps the settings' lock, a folder protected again: its card names the change not saved and
tells a reader, and two clean-ups in a row each stop, saying so whole to a reader, the folder left
as it was; Ctrl+Q then says which change was not saved before it ends, rather than end in
silence."""

import fcntl
import os
import sys

import re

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
        # Scanned again without the protections, the Cargo registry is offered with the safe findings.
        s.click(program.wait("page tab", "Overview"))
        program.wait_screen("Overview")
        s.click(program.wait("push button", "Rescan", states=("enabled",)))
        program.wait("push button", "Rescan", states=("enabled",))
        program.wait_report()
        s.click(program.wait("page tab", "Settings"))
        program.wait_screen("Settings")
        # Another program keeps the settings' lock for longer than a write of the program waits.
        with open(os.path.join(s.home, ".config", "Plenwick", ".preferences.json.lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            s.click(s.reveal(program, "push button", "Add a protected path"))
            s.choose_folder(program, paths[0])
            program.wait("push button", first, what="the chip, shown at once")
            s.activate(program)
            note = program.wait(None, lambda n: n.startswith(f"Protect ~/{PROTECTED[0]} was not saved"),
                                what="the card's line naming the change not saved", timeout=30)
            s.check(note.role == "notification", f"the line is told to a reader as a notification: {note.role}")
            s.check("Nothing is removed until it is saved or you drop it." in note.name, f"it says what holds: {note.name!r}")
            program.wait("push button", f"Try again: Protect ~/{PROTECTED[0]}")
            program.wait("push button", f"Drop change: Protect ~/{PROTECTED[0]}")
            s.screenshot("not-saved-card")
            files = sum(len(names) for _, _, names in os.walk(paths[0]))
            s.check(files > 0, f"the folder holds files to keep: {files}")

            s.step("Two clean-ups while the change is not saved")
            s.click(program.wait("page tab", "Clean up"))
            program.wait_screen("Clean up")
            for attempt in (1, 2):
                s.click(program.wait("push button", "Select safe only"))
                s.click(program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None))
                program.wait("label", lambda n: n.startswith("Remove ") and n.endswith("?"))
                s.key("Return")
                done = program.wait("push button", "Done", timeout=60)
                sheet = program.wait("dialog")
                told = sheet.description()
                s.check(told.startswith("No items were removed: a change to your settings was not saved.")
                        and f"Protect ~/{PROTECTED[0]}" in told and "preferences.json" in told,
                        f"clean-up {attempt}: the sheet tells a reader why, whole: {told!r}")
                s.screenshot(f"clean-up-{attempt}-stopped")
                s.click(done)
                program.wait_gone("dialog")
                left = sum(len(names) for _, _, names in os.walk(paths[0]))
                s.check(left == files, f"clean-up {attempt}: the folder keeps its {files} files: {left}")
                s.check(not session.history(s.home), f"clean-up {attempt}: nothing was removed or recorded")
            told = s.quit_told_not_saved(program)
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

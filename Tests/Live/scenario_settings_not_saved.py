#!/usr/bin/python3
"""A change to the settings the file does not take, met as a user meets it while another program
keeps the settings' lock. "Stop protecting ~/.cargo/registry" comes back not saved; "Try again"
says that it tries, and "Drop change", pressed from the keyboard while it still waits for the
lock, leaves the keyboard on the folder's chip: the other program then lets the lock go, and the
file still protects the folder, which the clean-up after a new scan leaves whole. A protection
standing when the user quits is kept: the quit says so, and the next start, the lock still kept,
shows it marked and removes nothing of the folder; the start after the program was killed shows
it again, binding. Once the lock goes, the file takes it. A "Drop change" the pointer rests on as
the file takes its change stays where it is, shown as saved, and the press writes the change back;
the row goes once the pointer leaves."""

import fcntl
import os
import sys
import time

import reader
import session
from session import Session

REGISTRY = ".cargo/registry"
CHIP = f"Stop protecting ~/{REGISTRY}"


def refill(s):
    """A safe cache to offer again, the earlier clean-up having taken every one."""
    folder = os.path.join(s.home, "Library", "Caches", "Yarn", "v6")
    os.makedirs(folder, exist_ok=True)
    for n in range(20):
        with open(os.path.join(folder, f"package-{n}.tgz"), "wb") as f:
            f.write(os.urandom(4096))


def settings(s, program):
    s.click(program.wait("page tab", "Settings"))
    program.wait_screen("Settings")


def clean_leaves(s, program, folder, files, what):
    """A clean-up of every safe finding, after a new scan: the folder keeps its files."""
    s.click(program.wait("page tab", "Overview"))
    program.wait_screen("Overview")
    s.click(program.wait("push button", "Rescan", states=("enabled",)))
    program.wait("push button", "Rescan", states=("enabled",))
    program.wait_report()
    s.clean_safe_only(program)
    done = program.wait("push button", "Done", timeout=60)
    told = program.wait("dialog").description()
    s.screenshot(f"{what}-done")
    s.click(done)
    program.wait_gone("dialog")
    left = session.files_in(folder)
    s.check(left == files, f"{what}: the folder keeps its {files} files: {left}")
    return told


def scenario():
    with Session("settings_not_saved") as s:
        s.prepare_home()
        registry = f"{s.home}/{REGISTRY}"
        files = session.files_in(registry)
        session.write_preferences(s.home, {"plenwick.onboarded": True, "plenwick.protectedPaths": [registry]})
        lock_path = os.path.join(s.home, ".config", "Plenwick", ".preferences.json.lock")
        program = s.launch()
        program.wait_report()
        settings(s, program)

        s.step("A protection taken away, not saved")
        lock = open(lock_path, "a")
        fcntl.flock(lock, fcntl.LOCK_EX)
        s.click(s.reveal(program, "push button", CHIP))
        note = program.wait(None, lambda n: n.startswith(f"Stop protecting ~/{REGISTRY} was not saved"),
                            what="the card's line naming the change", timeout=30)
        s.check("another program keeps" in note.name, f"it says why: {note.name!r}")
        chip = program.wait(None, lambda n: n.startswith(f"~/{REGISTRY}, not saved"), what="the chip, marked")
        s.check(chip.name == f"~/{REGISTRY}, not saved, still protected",
                f"a reader hears which holds: {chip.name!r}")

        s.step("Try again, and Drop change from the keyboard while it waits")
        s.click(s.reveal(program, "push button", f"Try again: Stop protecting ~/{REGISTRY}"))
        program.wait(None, "Trying to save it again…", what="the card saying that it tries")
        drop = reader.press_until(s, program, "Tab", lambda n: n.name == f"Drop change: Stop protecting ~/{REGISTRY}",
                                  limit=10)
        s.check(drop is not None, f"Tab reaches Drop change: {reader.focused(program)}")
        if drop is not None:
            s.key("space")
            landed = reader.focus_lands(program, lambda n: n.name == CHIP)
            s.check(landed is not None, f"the keyboard lands on the folder's chip: {reader.focused(program)}")
        program.wait_gone(None, lambda n: n.startswith(f"Stop protecting ~/{REGISTRY} was not saved"))
        s.screenshot("dropped")
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()
        time.sleep(3)
        s.check(session.protected_paths(s.home) == [registry], f"the dropped change never landed: {session.protected_paths(s.home)}")
        s.check(program.find("push button", CHIP) is not None, "the chip stays, unmarked")
        clean_leaves(s, program, registry, files, "after-the-drop")

        s.step("Protected again while the lock is kept, then Ctrl+Q")
        settings(s, program)
        s.click(s.reveal(program, "push button", CHIP))
        session.wait_for("the protection to leave the file", lambda: session.protected_paths(s.home) == [])
        lock = open(lock_path, "a")
        fcntl.flock(lock, fcntl.LOCK_EX)
        s.click(s.reveal(program, "push button", "Add a protected path"))
        s.choose_folder(program, registry)
        program.wait(None, lambda n: n.startswith(f"Protect ~/{REGISTRY} was not saved"), timeout=30)
        s.check(session.record(s.home) == [f"Protect ~/{REGISTRY}"], f"kept beside the settings: {session.record(s.home)}")
        told = s.quit_told_not_saved(program)
        said = told.description()
        s.check("Plenwick keeps the change and tries to save it again at its next start." in said,
                f"the quit says it is kept: {said!r}")
        s.screenshot("quit")
        s.click(program.wait("push button", "OK", within=told))
        s.check(program.exit_code() == 0, "quitting exits with 0")

        refill(s)
        for start in ("after the quit", "after a kill"):
            s.step(f"The next start {start}, the lock still kept")
            program = s.launch()
            program.wait_report()
            settings(s, program)
            s.check(s.reveal(program, "push button", CHIP) is not None, "the folder's chip shows again")
            line = program.wait(None, lambda n: n.startswith(f"Protect ~/{REGISTRY} was not saved"), timeout=30)
            s.check("Nothing is removed until it is saved or you drop it." in line.name, f"it binds: {line.name!r}")
            s.screenshot(f"start-{start.split()[-1]}")
            if start == "after the quit":
                told = clean_leaves(s, program, registry, files, "start-quit")
                s.check(told.startswith("No items were removed: a change to your settings was not saved.")
                        and f"Protect ~/{REGISTRY}" in told, f"the clean-up says why: {told!r}")
                program.signal(9)
                program.exit_code()

        s.step("The lock goes")
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()
        session.wait_for("the file to take the protection", lambda: session.protected_paths(s.home) == [registry], timeout=60)
        program.wait_gone(None, lambda n: n.startswith(f"Protect ~/{REGISTRY} was not saved"))
        session.wait_for("the record to go", lambda: session.record(s.home) == [])

        s.step("Drop change under the pointer as the file takes the change")
        lock = open(lock_path, "a")
        fcntl.flock(lock, fcntl.LOCK_EX)
        s.click(s.reveal(program, "push button", CHIP))
        program.wait(None, lambda n: n.startswith(f"Stop protecting ~/{REGISTRY} was not saved"), timeout=30)
        drop = s.reveal(program, "push button", f"Drop change: {CHIP}")
        s.point(*drop.centre)
        fcntl.flock(lock, fcntl.LOCK_UN)
        lock.close()
        session.wait_for("the file to take it", lambda: session.protected_paths(s.home) == [], timeout=60)
        saved = program.wait(None, f"{CHIP} was saved.", what="the row, shown as saved")
        s.screenshot("saved-under-the-pointer")
        still = program.find("push button", f"Drop change: {CHIP}")
        s.check(still is not None and still.box == drop.box,
                f"its Drop change stays under the pointer: {drop.box} then {still.box if still else None}")
        s.check(saved.role == "notification", f"the saved line reads as the line it was: {saved.role}")
        s.x(["xdotool", "click", "1"])
        session.wait_for("the drop to write the protection back", lambda: session.protected_paths(s.home) == [registry], timeout=60)
        s.check(s.reveal(program, "push button", CHIP) is not None, "the folder's chip is back")
        # The pointer leaves the changes: what was saved leaves with it.
        s.point(*program.wait("page tab", "Settings").centre)
        program.wait_gone(None, lambda n: n.endswith(" was saved."))
        s.check(program.find("push button", lambda n: n.startswith("Drop change: ")) is None,
                "no change is left to drop")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

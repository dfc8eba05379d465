#!/usr/bin/python3
"""Nothing read back at a start lets anything go without the user's press. The settings protect
~/.cargo/registry; while another program keeps the settings' lock, the user stops protecting it,
and the change is kept beside the settings. That record then can be neither rewritten nor taken
away (an immutable file, as a volume turned read-only leaves it), and the user drops the change:
Settings says what the next start will find, and so does the quit, though no change stands. Writable
again, the lock free, the program starts: the kept change waits for the user's press, the registry
stays protected, and a clean-up leaves it whole. Then the program quits with the kept change and
its alert stays open; a second copy started meanwhile drops the record the first still holds and
quits first: its quit says the drop was not carried out, and the next start still waits for the
user."""

import fcntl
import os
import subprocess
import sys
import time

import session
from session import Session

REGISTRY = ".cargo/registry"
STOP = f"Stop protecting ~/{REGISTRY}"
RECORD = "~/.config/Plenwick/changes-not-saved.json"
RECORD_TITLE = "The record of your changes not saved needs attention"


def settings(s, program):
    s.click(program.wait("page tab", "Settings"))
    program.wait_screen("Settings")


def waits_for_press(program):
    return program.wait(None, lambda n: n.startswith(f"{STOP} was not saved when Plenwick last ended, and would "
                                                     "let more go"), timeout=30)


def scenario():
    with Session("settings_record_left") as s:
        s.prepare_home()
        registry = f"{s.home}/{REGISTRY}"
        files = session.files_in(registry)
        folder = os.path.join(s.home, ".config", "Plenwick")
        os.makedirs(folder, exist_ok=True)
        session.write_preferences(s.home, {"plenwick.onboarded": True, "plenwick.protectedPaths": [registry]})
        lock = open(os.path.join(folder, ".preferences.json.lock"), "a")
        immutable = False
        try:
            program = s.launch()
            program.wait_report()
            settings(s, program)

            s.step("A change not saved while another program keeps the lock, kept beside the settings")
            fcntl.flock(lock, fcntl.LOCK_EX)
            s.click(s.reveal(program, "push button", STOP))
            program.wait(None, lambda n: n.startswith(f"{STOP} was not saved"), timeout=30)
            session.wait_for("the change kept beside the settings", lambda: session.record(s.home) == [STOP])

            s.step("The record can be neither rewritten nor taken away; the change is dropped")
            made = subprocess.run(["chattr", "+i", session.record_path(s.home)], capture_output=True, text=True)
            if not s.check(made.returncode == 0, f"an immutable record: {made.stderr.strip()}"):
                return s.failures
            immutable = True
            s.click(s.reveal(program, "push button", f"Drop change: {STOP}"))
            program.wait_gone(None, lambda n: n.startswith(f"{STOP} was not saved"))
            told = program.wait(None, lambda n: n.startswith("Plenwick could neither rewrite nor take away"),
                                timeout=30)
            s.check(STOP in told.name, f"Settings names what the next start finds: {told.name!r}")
            s.screenshot("record-left")

            s.step("Ctrl+Q tells it, though no change stands")
            alert = s.quit_told_not_saved(program, RECORD_TITLE)
            said = alert.description()
            s.check("could neither rewrite nor take away" in said and STOP in said,
                    f"the quit says what the next start finds: {said!r}")
            s.screenshot("quit-record-left")
            s.click(program.wait("push button", "OK", within=alert))
            s.check(program.exit_code() == 0, "quitting exits with 0")

            s.step("Writable again, the lock let go: the next start waits for the user's press")
            subprocess.run(["chattr", "-i", session.record_path(s.home)], check=False)
            immutable = False
            fcntl.flock(lock, fcntl.LOCK_UN)
            program = s.launch()
            program.wait_report()
            settings(s, program)
            waits_for_press(program)
            time.sleep(3)
            s.check(session.protected_paths(s.home) == [registry], f"the registry stays protected: {session.protected_paths(s.home)}")
            s.check(session.record(s.home) == [STOP], f"the record keeps the change for the user: {session.record(s.home)}")

            s.step("A clean-up leaves the registry whole")
            s.clean_safe_only(program)
            done = program.wait("push button", "Done", timeout=60)
            s.click(done)
            program.wait_gone("dialog")
            s.check(session.files_in(registry) == files, f"the registry keeps its {files} files: {session.files_in(registry)}")

            s.step("The program quits with the kept change; its alert stays open")
            first_alert = s.quit_told_not_saved(program)
            first = program

            s.step("A second copy drops the record the first still holds, and quits first")
            second = s.launch()
            second.wait_report()
            settings(s, second)
            drop = s.reveal(second, "push button", f"Drop change: Changes kept in {RECORD}")
            s.check(second.find(None, lambda n: "another copy of Plenwick still holds it" in n) is not None,
                    "Settings names the copy that holds the record")
            s.click(drop)
            second_alert = s.quit_told_not_saved(second, RECORD_TITLE)
            said = second_alert.description()
            s.check("could not set aside the changes you dropped" in said, f"the quit says the drop was not done: {said!r}")
            s.click(second.wait("push button", "OK", within=second_alert))
            s.check(second.exit_code() == 0, "the second copy exits with 0")
            s.click(first.wait("push button", "OK", within=first_alert))
            s.check(first.exit_code() == 0, "the first copy exits with 0")

            s.step("The next start still waits for the user; the drop there takes the record away")
            program = s.launch()
            program.wait_report()
            settings(s, program)
            waits_for_press(program)
            time.sleep(2)
            s.check(session.protected_paths(s.home) == [registry], f"the registry stays protected: {session.protected_paths(s.home)}")
            s.click(s.reveal(program, "push button", f"Drop change: {STOP}"))
            session.wait_for("the record to go", lambda: session.record(s.home) == [])
            s.check(session.protected_paths(s.home) == [registry], f"the registry stays protected: {session.protected_paths(s.home)}")
            s.check(s.quit(program) == 0, "quitting exits with 0")
        finally:
            if immutable:
                subprocess.run(["chattr", "-i", session.record_path(s.home)], check=False)
            for program in s.programs:
                if program.running():
                    program.signal(9)
                    program.exit_code()
            lock.close()
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

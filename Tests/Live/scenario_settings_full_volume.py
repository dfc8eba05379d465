#!/usr/bin/python3
"""The user's last word on a setting is what the next start finds, on a volume that fills. The
settings protect ~/.cargo/registry; while another program keeps the settings' lock, the user stops
protecting it and protects ~/Elsewhere, and both are kept beside the settings. The volume fills;
the user drops the first. A second start meanwhile hands over and leaves the record as it is; the
quit names only what the user last said. Room is made, the lock goes, the program starts again:
the file takes ~/Elsewhere, still protects the registry, and a clean-up leaves the registry whole."""

import fcntl
import os
import subprocess
import sys

import session
from session import Session

REGISTRY = ".cargo/registry"
STOP = f"Stop protecting ~/{REGISTRY}"


def fill(folder):
    """Writes into the volume of `folder` until it takes no more; the filler's path."""
    path = os.path.join(folder, "filler")
    with open(path, "wb", buffering=0) as f:
        for size in (1 << 16, 4096, 1):
            try:
                while True:
                    f.write(b"x" * size)
            except OSError:
                pass
    return path


def settings(s, program):
    s.click(program.wait("page tab", "Settings"))
    program.wait_screen("Settings")


def scenario():
    with Session("settings_full_volume") as s:
        s.prepare_home()
        registry = f"{s.home}/{REGISTRY}"
        files = session.files_in(registry)
        elsewhere = os.path.join(s.home, "Elsewhere")
        os.makedirs(elsewhere, exist_ok=True)
        folder = os.path.join(s.home, ".config", "Plenwick")
        os.makedirs(folder, exist_ok=True)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "plenwick-live", folder],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            s.check(False, f"a small volume for the settings: {mounted.stderr.strip()}")
            return s.failures
        try:
            session.write_preferences(s.home, {"plenwick.onboarded": True, "plenwick.protectedPaths": [registry]})
            lock_path = os.path.join(folder, ".preferences.json.lock")
            program = s.launch()
            program.wait_report()
            settings(s, program)

            s.step("Two changes not saved while another program keeps the lock")
            lock = open(lock_path, "a")
            fcntl.flock(lock, fcntl.LOCK_EX)
            s.click(s.reveal(program, "push button", STOP))
            program.wait(None, lambda n: n.startswith(f"{STOP} was not saved"), timeout=30)
            s.click(s.reveal(program, "push button", "Add a protected path"))
            s.choose_folder(program, elsewhere)
            program.wait(None, lambda n: n.startswith("Protect ~/Elsewhere was not saved"), timeout=30)
            session.wait_for("both kept beside the settings", lambda: session.record(s.home) == [STOP, "Protect ~/Elsewhere"])

            s.step("The volume fills; the first change is dropped")
            filler = fill(folder)
            s.click(s.reveal(program, "push button", f"Drop change: {STOP}"))
            program.wait_gone(None, lambda n: n.startswith(f"{STOP} was not saved"))
            session.wait_for("the record to say the last word", lambda: STOP not in session.record(s.home))
            s.check(session.record(s.home) in ([], ["Protect ~/Elsewhere"]), f"the record holds no earlier word: {session.record(s.home)}")
            s.screenshot("dropped-on-a-full-volume")

            s.step("A second start hands over and leaves the record as it is")
            kept = open(session.record_path(s.home), "rb").read() if os.path.exists(session.record_path(s.home)) else None
            second = s.launch()
            s.check(second.exit_code() == 0, "the second start hands over and exits with 0")
            now = open(session.record_path(s.home), "rb").read() if os.path.exists(session.record_path(s.home)) else None
            s.check(now == kept, "the record byte for byte")

            s.step("Ctrl+Q names the user's last word only")
            told = s.quit_told_not_saved(program)
            said = told.description()
            s.check("Protect ~/Elsewhere" in said and STOP not in said, f"the quit names what stands: {said!r}")
            s.screenshot("quit")
            s.click(program.wait("push button", "OK", within=told))
            s.check(program.exit_code() == 0, "quitting exits with 0")

            s.step("Room made, the lock let go: the next start")
            os.unlink(filler)
            fcntl.flock(lock, fcntl.LOCK_UN)
            lock.close()
            program = s.launch()
            program.wait_report()
            if session.record(s.home) == [] and session.protected_paths(s.home) == [registry]:
                # The record could not be kept: the quit said so; nothing earlier came back.
                s.check("could not keep it" in said, f"the quit said it was not kept: {said!r}")
            else:
                session.wait_for("the file to take the last word",
                                 lambda: session.protected_paths(s.home) == sorted([registry, elsewhere]), timeout=60)
            session.wait_for("the record to go", lambda: session.record(s.home) == [])
            s.check(registry in session.protected_paths(s.home), f"the registry stays protected: {session.protected_paths(s.home)}")

            s.step("A clean-up leaves the registry whole")
            s.click(program.wait("push button", "Rescan", states=("enabled",)))
            program.wait("push button", "Rescan", states=("enabled",))
            program.wait_report()
            s.clean_safe_only(program)
            done = program.wait("push button", "Done", timeout=60)
            s.click(done)
            program.wait_gone("dialog")
            s.check(session.files_in(registry) == files, f"the registry keeps its {files} files: {session.files_in(registry)}")
            s.check(s.quit(program) == 0, "quitting exits with 0")
        finally:
            for program in s.programs:
                if program.running():
                    program.signal(9)
                    program.exit_code()
            subprocess.run(["umount", "-l", folder], check=False)
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

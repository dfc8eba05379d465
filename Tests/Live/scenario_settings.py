#!/usr/bin/python3
"""Settings act and survive a restart: a folder the user protects is refused by a clean-up of
the report shown before, and the next scans show it as protected; a scan module switched off
leaves its findings out of the next scans."""

import os
import sys

import session
from session import Session

PYTHON = ["pip cache", "uv cache", "Poetry cache", "Shared virtualenvs", "pyenv versions"]


def offered(program):
    card = program.find("label", "What can go").parent()
    return {n.name.split(", ")[0] for n in program.find_all("push button", within=card)}


def scenario():
    with Session("settings") as s:
        s.prepare_home()
        protected = f"{s.home}/.cargo/registry"
        program = s.launch()
        program.wait_report()
        s.check(offered(program) & set(PYTHON), "Python's findings are offered before the change")

        s.step("change the settings")
        s.click(program.wait("page tab", "Settings"))
        program.wait_screen("Settings")
        s.click(s.reveal(program, "check box", "Scan Python"))
        program.wait("check box", "Scan Python")
        session.wait_for("Python switched off", lambda: "checked" not in program.find("check box", "Scan Python").states)
        s.click(s.reveal(program, "push button", "Add a protected path"))
        s.choose_folder(program, protected)
        program.wait("push button", "Stop protecting ~/.cargo/registry")
        s.screenshot("settings")

        # The report on screen was made before the folder was protected: its Cargo registry is
        # still offered, and the clean-up's guard is what keeps it.
        s.step("clean with the report made before")
        s.clean_safe_only(program)
        s.click(program.wait("push button", "Done"))
        program.wait_gone("dialog")
        s.check(os.path.isdir(protected) and os.listdir(protected), "the protected folder keeps its content")
        receipts = session.history(s.home)
        entries = {e["title"]: e for e in receipts[0]["entries"]} if receipts else {}
        s.check(entries.get("Cargo registry", {}).get("method") == "refused",
                f"the clean-up refused the protected folder: {entries.get('Cargo registry')}")
        s.check(not os.path.exists(f"{s.home}/Library/Caches/Yarn"), "the other safe folders went")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        stored = session.preferences(s.home)
        s.check("python" in stored.get("plenwick.disabledModules", []), f"the switch is stored: {stored}")
        s.check(protected in stored.get("plenwick.protectedPaths", []), f"the protected folder is stored: {stored}")

        s.step("restart")
        program = s.launch()
        program.wait_report()
        s.check(not offered(program) & set(PYTHON), f"no Python finding is offered: {offered(program) & set(PYTHON)}")
        s.check(program.find("push button", "Inspect Python") is None, "the sidebar has no Python source")
        s.check("Cargo registry" not in offered(program), "the protected folder's finding is no longer offered")
        s.check(program.find("label", lambda n: n.startswith("Cargo registry, ")) is not None,
                "the protected folder's finding is listed among the protected ones")
        s.screenshot("restarted")
        s.click(program.wait("page tab", "Settings"))
        program.wait_screen("Settings")
        s.check("checked" not in s.reveal(program, "check box", "Scan Python").states, "Scan Python stays off")
        s.check(s.reveal(program, "push button", "Stop protecting ~/.cargo/registry") is not None,
                "the protected folder is still listed")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

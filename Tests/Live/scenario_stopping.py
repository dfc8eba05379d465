#!/usr/bin/python3
"""Stopping work: SIGTERM during a clean-up ends the program with 0 without waiting for the tool
whose command was clearing a cache (its processes are ended with it), and the receipt is in the
history with only what was handled, the stopped command told as stopped; Cancel scan while
projects are being discovered returns the program to idle, with nothing published."""

import os
import signal
import sys

import session
from session import Session, wait_for


def scenario():
    with Session("stopping") as s:
        s.prepare_home()
        uv = s.hold("uv")
        program = s.launch()
        program.wait_report()

        s.step("SIGTERM during a clean-up")
        s.clean_safe_only(program)
        wait_for("the clean-up at uv's cache", uv.asked)
        program.signal(signal.SIGTERM)
        # uv's stand-in is never let go: the quit ends it.
        s.check(program.exit_code() == 0, "the program ends with 0")
        s.check(session.within(session.PATIENCE, lambda: not uv.running()), "no process of the stopped command is left")
        uv.release()
        receipts = session.history(s.home)
        s.check(len(receipts) == 1, f"the clean-up's receipt is in the history ({len(receipts)} receipts)")
        if receipts:
            handled = {e["title"]: e for e in receipts[0]["entries"]}
            s.check(set(handled) == {"pip cache", "uv cache"},
                    f"the receipt holds what was handled before the stop and nothing after: {sorted(handled)}")
            s.check(handled.get("pip cache", {}).get("method") == "deleted", f"pip's cache went: {handled.get('pip cache')}")
            uv_entry = handled.get("uv cache", {})
            s.check(uv_entry.get("method") == "failed" and uv_entry.get("bytes") == 0
                    and uv_entry.get("note", "").startswith("Stopped"),
                    f"uv's command is told as stopped, with nothing counted as freed: {uv_entry}")
        s.check(not os.path.exists(f"{s.home}/Library/Caches/pip"), "the finding handled first is gone")
        s.check(os.path.exists(f"{s.home}/Library/Developer/Xcode/DerivedData"),
                "a finding after the stop is left in place")

        s.step("Cancel scan during project discovery")
        git = s.hold("git", then='exec /usr/bin/git "$@"', folder=s.path("tools"))
        program = s.launch(tools=s.path("tools"))
        wait_for("project discovery to ask git", git.asked)
        s.screenshot("discovering")
        s.click(program.find_all("push button", "Cancel scan")[0])
        git.release()
        program.wait("push button", "Rescan", states=("enabled",))
        s.check(program.find("label", "What can go") is None, "the cancelled scan published nothing")
        s.check(program.find("label", "Scan cancelled") is not None, "the window says the scan was cancelled")
        s.check(program.find("push button", "Cancel scan") is None, "nothing is left to cancel")
        s.screenshot("idle")
        s.click(program.wait("push button", "Rescan", states=("enabled",)))
        program.wait_report()
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""The offer to move an AppImage into ~/Applications, a message box of Qt's own whose default
moves the program: the keypad's Enter held since before the program started, on a busy machine,
never answers it (nothing is moved, the offer stays), and "Not Now" leaves the program where it
is and goes on to its window."""

import os
import shutil
import sys
import time

import session
from session import Session

OFFER = "Move Plenwick to ~/Applications?"


def scenario():
    with Session("install_offer") as s:
        s.prepare_home()
        image = s.path("Plenwick-x86_64.AppImage")
        shutil.copyfile("/bin/true", image)
        os.chmod(image, 0o755)
        with s.holding("KP_Enter"):
            program = s.launch(env={"APPIMAGE": image, "PLENWICK_NO_INSTALL_PROMPT": None})
            offer = program.wait("alert", OFFER, timeout=60)
            time.sleep(2.0)
        time.sleep(0.5)
        moved = os.path.join(s.home, "Applications")
        s.check(not os.path.exists(moved) or not os.listdir(moved),
                f"nothing is moved into ~/Applications: {os.listdir(moved) if os.path.exists(moved) else []}")
        if not s.check(program.running() and program.find("alert", OFFER) is not None,
                       "the keypad's Enter held since before the offer showed leaves it open"):
            return s.failures
        s.screenshot("offer")

        s.click(program.wait("push button", "Not Now", within=offer))
        program.wait_gone("alert", OFFER)
        program.wait_report()
        s.check(os.path.exists(image) and not os.path.exists(moved), "Not Now leaves the program where it is")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""A whole clean-up by keyboard alone, as a screen reader's user makes it: the sidebar's tabs to
Clean up, "Select safe only", one finding to review added from the list with Space, Clean, the
confirmation (first left with Return on Cancel, which removes nothing), the cleaning sheet and
the done sheet, each a dialog named after its heading that announces its question with the
keyboard on a named control, Return to remove and Return to finish; then History, reached the
same way. No pointer is used. The disk and the history file show that it happened: the safe
folders are gone, the reviewed one is in the Trash, and the receipt names them."""

import os
import re
import sys

import reader
import session
from scenario_clean import DELETED, check_gone
from session import Session

# The one finding to review that this clean-up adds to the safe ones, with its folder under the
# home; the safe findings that are folders are the mouse's clean-up's DELETED.
TRASHED = {"Poetry cache": "Library/Caches/pypoetry"}
CLEAN = re.compile(r"Clean [\d.]+ [KMGTP]?B")


def sidebar_to(s, program, title):
    """The screen `title` through the sidebar, by keyboard: Tab to the sidebar's tab, the arrow
    keys to `title`, Return."""
    rows = ("page tab", "check box")  # check boxes are what a reader met before: told, and let by
    tab = reader.press_until(s, program, "Tab", lambda n: n.role in rows and n.name in reader.ROUTES)
    if not s.check(tab is not None, "Tab reaches the sidebar's tabs"):
        return False
    s.check(tab.role == "page tab", f"the sidebar's rows read as page tabs: {tab}")
    here = reader.press_until(s, program, "Down" if reader.ROUTES.index(title) > reader.ROUTES.index(tab.name) else "Up",
                              lambda n: n.role in rows and n.name == title, limit=12)
    if not s.check(here is not None, f"the arrow keys reach {title}"):
        return False
    s.key("Return")
    program.wait_screen(title)
    return True


def button(s, program, name):
    """Tab to the push button `name` (a text or a test) and press it with Space."""
    test = name if callable(name) else (lambda n, name=name: n == name)
    found = reader.press_until(s, program, "Tab", lambda n: n.role == "push button" and test(n.name), limit=60)
    if s.check(found is not None, f"Tab reaches the button {found.name if found else name!r}"):
        s.key("space")
    return found


def scenario():
    with Session("keyboard_clean") as s:
        s.prepare_home()
        # uv's cache is cleared by uv itself: a stand-in that waits keeps the cleaning sheet up.
        uv = s.hold("uv", then='rm -rf "$HOME/.cache/uv/"*')
        program = s.launch()
        program.wait_report()
        s.activate(program)

        s.step("select")
        if not sidebar_to(s, program, "Clean up"):
            return s.failures
        button(s, program, "Select safe only")
        program.wait("check box", "Select pip cache", states=("checked",))
        row = reader.press_until(s, program, "Tab", lambda n: n.role in ("list", "list item") and
                                 (n.name == "Clean up" or n.role == "list item"))
        s.check(row is not None, "Tab reaches the list of findings")
        row = reader.press_until(s, program, "Down", lambda n: n.role == "list item" and n.name == "Poetry cache", limit=40)
        if s.check(row is not None, "the arrow keys reach Poetry cache"):
            s.check("checked" not in row.states and row.description().startswith("Not selected, "),
                    f"the row with the keyboard says it is not selected: {sorted(row.states)}, {row.description()!r}")
            s.key("space")
            selected = reader.focus_lands(program, lambda n: n.name == "Poetry cache" and "checked" in n.states
                                          and n.description().startswith("Selected, "))
            s.check(selected is not None, "Space selects it, and the row says so")
            program.wait("check box", "Select Poetry cache", states=("checked",))

        s.step("cancel")
        # Return means the button the keyboard is on: on Cancel, nothing goes.
        button(s, program, lambda n: CLEAN.fullmatch(n) is not None)
        reader.dialog(program)
        cancel = reader.press_until(s, program, "Tab", lambda n: n.role == "push button" and n.name == "Cancel")
        if s.check(cancel is not None, "Tab reaches the confirmation's Cancel"):
            s.key("Return")
            closed = session.within(15, lambda: program.find("dialog") is None)
            kept = all(os.path.exists(f"{s.home}/{folder}") for folder in DELETED.values())
            if not s.check(closed and kept and not uv.asked(), "Return on Cancel closes the confirmation and removes "
                                                                 f"nothing (closed: {closed}, all kept: {kept})"):
                return s.failures
        else:
            s.key("Escape")
            program.wait_gone("dialog")

        s.step("confirm")
        button(s, program, lambda n: CLEAN.fullmatch(n) is not None)
        title = program.wait("label", lambda n: n.startswith("Remove ") and n.endswith(" from this computer?"))
        sheet = reader.dialog(program)
        subtitle = program.find("label", lambda n: " across " in n, within=sheet)
        amount = title.name[len("Remove "):-len(" from this computer?")]
        _, here = reader.check_dialog(s, program, "confirmation", title.name, subtitle.name if subtitle else "")
        s.check(here is not None and here.name == f"Remove {amount}",
                f"the confirmation opens with the keyboard on Remove {amount}, not on {here}")
        s.screenshot("confirm")
        s.key("Return")

        s.step("cleaning")
        program.wait("label", lambda n: n.startswith("Removing "))
        session.wait_for("the clean-up at uv's cache", uv.asked)
        _, here = reader.check_dialog(s, program, "cleaning", lambda n: n.startswith("Removing "),
                                      "You can keep working. Anything already removed stays removed.")
        s.screenshot("cleaning")
        s.key("Escape")
        s.check(program.find("dialog", lambda n: n.startswith("Removing ")) is not None
                or program.find("label", lambda n: n.startswith("Removing ")) is not None,
                "Escape leaves a running clean-up on screen")
        uv.release()

        s.step("done")
        program.wait("push button", "Done")
        removed = program.wait("label", lambda n: n.endswith(" removed"))
        sheet = reader.dialog(program)
        outcome = program.find("label", lambda n: " free now" in n or n.startswith("Removed and recorded"), within=sheet)
        _, here = reader.check_dialog(s, program, "done", removed.name, outcome.name if outcome else "")
        s.check(here is not None and here.name == "Done", f"the done sheet opens with the keyboard on Done, not on {here}")
        s.screenshot("done")
        if here is not None and here.name == "Done":
            s.key("Return")
        else:
            s.click(program.wait("push button", "Done"))
        program.wait_gone("dialog")
        here = reader.focus_lands(program, lambda n: reader.misfit(n) is None)
        s.check(here is not None, f"the keyboard comes back to a named control of the window: {reader.focused(program)}")

        s.step("disk")
        check_gone(s, DELETED, TRASHED)
        receipts = session.history(s.home)
        s.check(len(receipts) == 1, f"one receipt in the history, not {len(receipts)}")
        if receipts:
            went = {e["title"]: e["method"] for e in receipts[0]["entries"] if e["method"] in ("deleted", "trashed")}
            s.check(went == {**{t: "deleted" for t in DELETED}, **{t: "trashed" for t in TRASHED}},
                    f"the receipt names exactly what went, and how: {went}")

        s.step("back")
        if sidebar_to(s, program, "History"):
            s.check(program.find("label", "Nothing cleaned yet") is None, "History shows the clean-up")
            receipt = reader.press_until(s, program, "Tab", lambda n: n.role == "list item")
            s.check(receipt is not None, "Tab reaches the receipt in History")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

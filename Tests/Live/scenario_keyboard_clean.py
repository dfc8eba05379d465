#!/usr/bin/python3
"""A whole clean-up by keyboard alone, as a screen reader's user makes it: the window opens with
the keyboard on the screen, not the toolbar; Return held on Rescan starts one scan, and held on
"Clean the safe …" opens the confirmation without answering it, on a busy machine too; the
sidebar's tabs to Clean up, "Select safe only",
one finding to review added from the list with Space, Clean, the confirmation (first left with
Return on Cancel, which removes nothing and gives the keyboard back to Clean), whose complete
list is one stop that the arrow keys walk from its first row to its last, each row scrolled into
view and told to a reader, the cleaning sheet and the done sheet, each a dialog named after its
heading that announces its question with the keyboard on a named control and tells a reader its
new heading as it changes, Return to remove and Return to finish, which gives the keyboard to the
list of findings; then History, reached the same way, where "Show all" leads the keyboard into
the entries it shows. No pointer is used. The disk and the history file show that it happened:
the safe folders are gone, the reviewed one is in the Trash, and the receipt names them."""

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


def walk_the_list(s, program, sheet, subtitle, focus):
    """The confirmation's complete list by keyboard: Tab reaches it, Down walks it from its first
    row to its last, every group and finding, each scrolled into view and told to a reader with
    how it goes."""
    s.step("the complete list")
    first = reader.press_until(s, program, "Tab", lambda n: n.role == "list item", limit=4)
    if not s.check(first is not None, "Tab reaches the confirmation's list"):
        return
    s.key("Home")
    pane = program.find("scroll pane", within=sheet)
    rows = reader.walk(s, program, "Down", pane if pane else sheet)
    counts = re.match(r"(\d+) items? across (\d+) toolchains?", subtitle.name if subtitle else "")
    expected = int(counts.group(1)) + int(counts.group(2)) if counts else -1
    s.check(len(rows) == expected, f"Down walks all {expected} rows, groups and findings, from the first to the "
                                   f"last: {[r.name for r in rows]}")
    findings = [r for r in rows if re.fullmatch(r".+, [\d.]+ [KMGTP]?B", r.name) and r.description()]
    s.check(findings and all(r.description().split("\n")[0] in ("Delete permanently", "Move to Trash",
                                                                 "Permanent removal through the tool; no Trash undo")
                             for r in findings),
            f"each finding tells a reader how it goes: {[(r.name, r.description()) for r in findings]}")
    untold = [r.name for r in rows if not focus.was_told(r.path)]
    s.check(not untold, f"a reader is told of each row the keyboard reaches: not of {untold}")
    s.screenshot("confirm-list-end")
    s.key("Home")
    here = reader.focused(program)
    s.check(here is not None and here.path == rows[0].path if rows else False, f"Home goes back to the first row: {here}")


def held_keys(s, program, git):
    """A key held down acts once, and only on what held the keyboard as it was pressed, on a busy
    machine too: Return held on Rescan starts one scan (the button reads "Cancel scan" while a
    scan runs, so each press it took as new cancelled or started one), and held on "Clean the
    safe …" opens the confirmation, which the held key does not answer: nothing is removed."""
    # Every scan reads each project's Git configuration once.
    scans = lambda: git.runs(["--show-scope", f"{s.home}/Projects/app0"])
    rescan = reader.press_until(s, program, "Tab", lambda n: n.role == "push button" and n.name == "Rescan", limit=40)
    if s.check(rescan is not None, "Tab reaches Rescan"):
        before = scans()
        s.hold_key("Return")
        program.wait("push button", "Rescan")
        started = scans() - before
        s.check(started == 1, f"Return held on Rescan starts one scan, not {started}")
    safe = reader.press_until(s, program, "Tab", lambda n: n.role == "push button" and
                              n.name.startswith("Clean the safe "), limit=40)
    if not s.check(safe is not None, "Tab reaches \"Clean the safe …\""):
        return
    s.hold_key("Return")
    confirming = lambda n: n.startswith("Remove ") and n.endswith(" from this computer?")
    # The confirmation, or, where the held key answered it, the clean-up it started.
    sheet = session.wait_for("the confirmation", lambda: program.find("dialog", confirming) or
                             program.find("label", lambda n: n.startswith("Removing ") or n.endswith(" removed")))
    kept = all(os.path.exists(f"{s.home}/{folder}") for folder in DELETED.values())
    if not s.check(kept and sheet.role == "dialog" and confirming(sheet.name),
                   f"Return held on \"Clean the safe …\" opens the confirmation and removes nothing (all kept: "
                   f"{kept}; shown: {sheet.name!r})"):
        return
    s.key("Escape")
    program.wait_gone("dialog", sheet.name)
    here = reader.focus_lands(program, lambda n: n.path == safe.path)
    s.check(here is not None, f"Escape gives the keyboard back to {safe.name}, not to {reader.focused(program)}")


def scenario():
    with Session("keyboard_clean") as s:
        s.prepare_home()
        # uv's cache is cleared by uv itself: a stand-in that waits keeps the cleaning sheet up.
        uv = s.hold("uv", then='rm -rf "$HOME/.cache/uv/"*')
        git = s.tally("git", "/usr/bin/git")
        names = reader.NameChanges(s)
        focus = reader.FocusEvents(s)
        program = s.launch()
        program.wait_report()
        s.activate(program)
        # The window opens on its screen, where a reader hears its name: never on Rescan, which
        # the next Space would press.
        here = reader.focus_lands(program, lambda n: n.name == "Overview" and n.role in reader.SCROLLING_ROLES)
        s.check(here is not None, f"the window opens with the keyboard on the overview's page, not on "
                                  f"{reader.focused(program)}")

        s.step("held keys")
        held_keys(s, program, git)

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
        clean = button(s, program, lambda n: CLEAN.fullmatch(n) is not None)
        reader.dialog(program)
        cancel = reader.press_until(s, program, "Tab", lambda n: n.role == "push button" and n.name == "Cancel")
        if s.check(cancel is not None, "Tab reaches the confirmation's Cancel"):
            s.key("Return")
            closed = session.within(15, lambda: program.find("dialog") is None)
            kept = all(os.path.exists(f"{s.home}/{folder}") for folder in DELETED.values())
            if not s.check(closed and kept and not uv.asked(), "Return on Cancel closes the confirmation and removes "
                                                                 f"nothing (closed: {closed}, all kept: {kept})"):
                return s.failures
            here = reader.focus_lands(program, lambda n: clean is not None and n.path == clean.path)
            s.check(here is not None, f"Cancel gives the keyboard back to {clean.name if clean else 'Clean'}, "
                                      f"which opened the confirmation, not to {reader.focused(program)}")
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
        walk_the_list(s, program, sheet, subtitle, focus)
        remove = reader.press_until(s, program, "Tab", lambda n: n.name == f"Remove {amount}", limit=4)
        s.check(remove is not None, "Tab leaves the list for the buttons")
        since = names.heard()
        s.key("Return")

        s.step("cleaning")
        program.wait("label", lambda n: n.startswith("Removing "))
        # The one sheet, retitled in place: a reader is told its new name.
        s.check(session.within(15, lambda: names.heard() and sheet.path in names.paths[since:]),
                "a reader is told of the sheet's new name as it starts removing")
        since = names.heard()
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
        heard = session.within(15, lambda: names.heard() and sheet.path in names.paths[since:])
        told = program.session.atspi.node(program.application(), sheet.path).name
        s.check(heard and told == removed.name, f"a reader is told of the sheet's new name and reads {told!r}, the "
                                                f"result {removed.name!r} (told: {heard})")
        # Each step of the removal brings the running amount up to date without telling it: the
        # reader hears the start and the result, not every step between.
        retold = names.paths[since:].count(sheet.path)
        s.check(retold == 1, f"a reader is told the sheet's name once more after the removal started, at its result, "
                             f"not at each step ({retold} times)")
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
        here = reader.focus_lands(program, lambda n: n.role in ("list", "list item") and
                                  (n.name == "Clean up" or n.role == "list item"))
        s.check(here is not None, f"Done gives the keyboard to the list of findings, not to {reader.focused(program)}")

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
            show_all = reader.press_until(s, program, "Tab", lambda n: n.name.startswith("Show all ("), limit=30)
            if s.check(show_all is not None, "Tab reaches the receipt's Show all"):
                entries = program.find("list", "What went")
                shown = len(program.find_all("list item", within=entries)) if entries else 0
                s.key("space")
                here = reader.focus_lands(program, lambda n: n.role == "list item" and entries is not None and
                                          n.parent_path == entries.path)
                now = program.find_all("list item", within=entries) if entries else []
                s.check(here is not None and shown == 6 and len(now) > shown and here.path == now[shown].path,
                        f"Show all leads the keyboard to the first entry it shows ({shown} shown before, "
                        f"{len(now)} after), not to {reader.focused(program)}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

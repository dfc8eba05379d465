#!/usr/bin/python3
"""The keyboard is never dropped, and each of its moves is told once, on the control it lands on,
by keyboard alone, as a screen reader's user meets it: Duplicates keeps it through a comparison
started with Choose folder… (a path typed, Return) or Compare again, on Cancel while it runs and on
the new report's first stop after, where Space goes on working; Settings gives it back to "Add a
protected path", wholly in view though the new path's chip pushed the button down; History's "Show
all" hands it to the first entry it brings; opening the confirmation with Return tells its Remove
alone, and so does coming back to it from the tray's "Open Plenwick"; a scan started from the tray
panel tells "Cancel scan" once; and a clean-up that waits for another writer of the history tells
"Waiting for the history" once. No object a reader is told of vanishes at once."""

import re
import sys

import reader
import session
from scenario_duplicates import FILES
from session import Session
from walk import Elsewhere, Walk

CLEAN = re.compile(r"Clean [\d.]+ [KMGTP]?B")
ICON = (session.SCREEN[0] - 40, 10)
WAITING = "Waiting for the history"


def told(program, focus, since):
    """The names of the program's objects a reader was told took the keyboard after the first
    `since` told, read now ("<gone>" for one that vanished)."""
    owner = program.application()
    names = []
    for sender, path in focus.since(since):
        if sender != owner:
            continue
        try:
            names.append(program.session.atspi.node(owner, path).name)
        except Exception:  # noqa: BLE001 - the object is gone
            names.append("<gone>")
    return names


def settle(seconds=1.5):
    """Lets the moves of the keyboard a reader would be told of come in."""
    session.time.sleep(seconds)


def inside(node, frame):
    x, y, w, h = node.box
    fx, fy, fw, fh = frame.box
    return x >= fx and y >= fy and x + w <= fx + fw and y + h <= fy + fh


def choose_by_keyboard(s, program, focus, folder):
    """Answers the folder chooser with the keyboard alone: the path typed where the keyboard is,
    then Return. How many moves of the keyboard a reader was told of before that Return."""
    dialog = program.wait("dialog")
    program.wait("text", within=dialog)
    s.key("ctrl+a")
    s.type(folder)
    since = focus.heard()
    s.key("Return")
    program.wait_gone("dialog", dialog.name)
    return since


def scenario():
    with Session("keyboard_kept", tray=True) as s:
        s.prepare_home(files=400, projects=1)
        exports = f"{s.home}/Exports"
        session.write_settled(exports, FILES)
        entries = [{"itemID": f"node.{i}", "moduleID": "node", "title": f"Cache {i}", "paths": [f"/home/u/c{i}"],
                    "bytes": 1000 * (i + 1), "method": "deleted"} for i in range(9)]
        session.write_history(s.home, [{"entries": entries}])
        focus = reader.FocusEvents(s)
        names = reader.NameChanges(s)
        program = s.launch()
        program.wait_report()
        s.activate(program)
        elsewhere = Elsewhere(s)
        s.activate(program)

        s.step("Duplicates, a folder chosen by keyboard")
        reader.open_screen(s, program, "Duplicates")
        choose = reader.press_until(s, program, "Tab", lambda n: n.name == "Choose folder…", limit=40)
        if not s.check(choose is not None, "Tab reaches Choose folder…"):
            return s.failures
        s.key("space")
        since = choose_by_keyboard(s, program, focus, exports)
        program.wait("label", lambda n: n.startswith("Groups: 3"))
        here = reader.focus_lands(program, lambda n: n.name == "Skipped locations")
        settle()
        heard = told(program, focus, since)
        s.check(here is not None, f"the keyboard lands on the new report's first stop, not on {reader.focused(program)}")
        s.check(heard in (["Skipped locations"], ["Cancel", "Skipped locations"]),
                f"a reader is told of Cancel while the comparison runs and of the report's first stop after, "
                f"each once and nothing else: {heard}")
        if here is not None:
            shows, _ = Walk(s, program, elsewhere, "the report's first stop").judge(here)
            s.check(shows, "the report's first stop looks otherwise while it holds the keyboard")

        s.step("Duplicates, Compare again")
        # Each road on its own: a window the last one left without the keyboard is given it back.
        elsewhere.take()
        s.activate(program)
        again = reader.press_until(s, program, "Tab", lambda n: n.name == "Compare again", limit=40)
        if s.check(again is not None, "Tab reaches Compare again"):
            since = focus.heard()
            s.key("space")
            here = reader.focus_lands(program, lambda n: n.name == "Skipped locations")
            settle()
            heard = told(program, focus, since)
            s.check(here is not None, f"after Compare again the keyboard is on the report's first stop, not on "
                                      f"{reader.focused(program)}")
            s.check(heard == ["Cancel", "Skipped locations"],
                    f"a reader is told of Cancel, then of the report's first stop, each once: {heard}")
            if here is not None:
                # The keyboard goes on from there into the report, not out to the sidebar's search.
                s.key("Tab")
                on = reader.focus_lands(program, lambda n: n.path != here.path)
                s.check(on is not None and exports in on.name,
                        f"Tab goes on from the report's first stop to its first copy, not to {on}")

        s.step("Settings, a protected path added by keyboard")
        elsewhere.take()
        s.activate(program)
        reader.open_screen(s, program, "Settings")
        add = reader.press_until(s, program, "Tab", lambda n: n.name == "Add a protected path", limit=90)
        if s.check(add is not None, "Tab reaches Add a protected path"):
            s.key("space")
            since = choose_by_keyboard(s, program, focus, exports)
            program.wait("push button", "Stop protecting ~/Exports")
            here = reader.focus_lands(program, lambda n: n.name == "Add a protected path")
            settle()
            s.check(here is not None, f"the keyboard comes back to Add a protected path, not to "
                                      f"{reader.focused(program)}")
            if here is not None:
                here = program.session.atspi.node(here.owner, here.path)
                frame = program.window()
                s.check(inside(here, frame), f"Add a protected path, moved down by the new chip, stands wholly "
                                             f"inside the window: {here.box} in {frame.box}")
            heard = told(program, focus, since)
            s.check(heard == ["Add a protected path"], f"a reader is told of it once: {heard}")
            s.screenshot("protected-added")

        s.step("History's Show all")
        elsewhere.take()
        s.activate(program)
        reader.open_screen(s, program, "History")
        show_all = reader.press_until(s, program, "Tab", lambda n: n.name.startswith("Show all ("), limit=60)
        if s.check(show_all is not None, f"Tab reaches the receipt's Show all, not {reader.focused(program)}"):
            since = focus.heard()
            s.key("space")
            here = reader.focus_lands(program, lambda n: n.role == "list item" and n.name.startswith("Cache 6, "))
            settle()
            heard = told(program, focus, since)
            s.check(here is not None, f"Show all leads to the first entry it brings, not to {reader.focused(program)}")
            s.check(len(heard) == 1 and heard[0].startswith("Cache 6, "),
                    f"a reader is told of that entry alone: {heard}")

        s.step("the confirmation, by Return")
        elsewhere.take()
        s.activate(program)
        writer = session.HistoryWriter(s.home)
        reader.open_screen(s, program, "Clean up")
        s.click(program.wait("push button", "Select safe only"))
        clean = reader.press_until(s, program, "Tab", lambda n: CLEAN.fullmatch(n.name) is not None, limit=80)
        if not s.check(clean is not None, "Tab reaches Clean"):
            writer.release()
            return s.failures
        since = focus.heard()
        s.key("Return")
        sheet = reader.dialog(program)
        remove = reader.focus_lands(program, lambda n: n.name.startswith("Remove "))
        settle()
        heard = told(program, focus, since)
        s.check(remove is not None and heard == [remove.name],
                f"a reader is told of the sheet's Remove alone, not of Clean again: {heard}")

        s.step("back to the confirmation from the tray")
        items = session.wait_for("the program's item in the tray", s.tray_items)
        s.click_tray_item(items[0], *ICON)
        reader.wait_focus(program, "the tray panel", lambda n: n.name in ("Review what would go", "Open Plenwick"))
        reader.press_until(s, program, "Down", lambda n: n.name == "Open Plenwick", limit=3)
        since = focus.heard()
        s.key("Return")
        back = reader.focus_lands(program, lambda n: n.name.startswith("Remove "))
        settle()
        heard = told(program, focus, since)
        s.check(back is not None and heard == [back.name],
                f"Open Plenwick brings the confirmation back with its Remove told once: {heard}")

        s.step("a clean-up that waits for the history")
        if back is not None:
            since_names = names.heard()
            s.key("Return")
            program.wait("label", WAITING, within=reader.dialog(program))
            settle()
            # A reader is told the new names of the sheet and of what holds the keyboard.
            sheet = reader.dialog(program)
            holder = reader.focused(program)
            told_sheet = sheet.path in names.paths[since_names:]
            told_holder = holder is not None and holder.path in names.paths[since_names:]
            s.check(told_sheet and not told_holder,
                    f"a reader is told \"{WAITING}\" once, by the sheet, not again by the bar that holds the keyboard "
                    f"(the sheet: {told_sheet}, the bar: {told_holder})")
        writer.release()
        done = program.wait("push button", "Done", timeout=60)
        s.click(done)
        program.wait_gone("dialog")

        s.step("a scan from the tray panel")
        s.click_tray_item(items[0], *ICON)
        reader.wait_focus(program, "the tray panel", lambda n: n.name in ("Review what would go", "Open Plenwick"))
        again = reader.press_until(s, program, "Down", lambda n: n.name == "Scan again", limit=3)
        if s.check(again is not None, "the arrows reach Scan again"):
            since = focus.heard()
            s.key("Return")
            program.wait("push button", "Rescan", states=("enabled",))
            settle()
            heard = told(program, focus, since)
            s.check(heard.count("Cancel scan") <= 1 and heard.count("Scan again") <= 1 and "<gone>" not in heard,
                    f"the panel tells \"Cancel scan\" and \"Scan again\" at most once each: {heard}")
            s.key("Escape")

        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

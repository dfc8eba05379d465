#!/usr/bin/python3
"""The tray's panel as a screen reader meets it, on a desktop whose panel shows tray items (a
stand-in StatusNotifier watcher: openbox shows none): a click on the item opens a window the
reader finds, named as the item, with the keyboard on its first control; the arrow keys and Tab
walk its rows, each named with a fitting role; Escape closes it; and with a tray, closing the
main window hides it while the program stays."""

import sys

import reader
import session
from session import Session, wait_for

# Where the icon would stand on a panel along the top of the screen.
ICON = (session.SCREEN[0] - 40, 10)


def panel(program, timeout=None):
    """The tray's panel: one of the program's windows, named as the item ("Plenwick", or with
    what it says, "Plenwick, 53.0 GB reclaimable"), apart from the main window ("Overview —
    Plenwick")."""
    try:
        return program.wait("frame", lambda n: n == "Plenwick" or n.startswith("Plenwick, "), timeout=timeout,
                            what='the tray\'s panel, a window named "Plenwick" or "Plenwick, …"')
    except session.Failure as error:
        frames = [n.name for n in program.nodes() if n.role == "frame"]
        raise session.Failure(f"{error}; the program's windows then: {frames or 'none'}") from None


def walk(s, program, key, count):
    """The names of what holds the keyboard after each of `count` presses of `key`."""
    names = []
    for _ in range(count):
        s.key(key)
        here = reader.focused(program)
        if here is not None:
            why = reader.misfit(here)
            s.check(why is None, f"{key} in the tray's panel met {why}")
            names.append(here.name)
    return names


def scenario():
    with Session("tray_panel", tray=True) as s:
        s.prepare_home(files=200, projects=1)
        program = s.launch("--demo-data")
        program.wait_report()
        items = wait_for("the program's item in the tray", s.tray_items)
        s.check(len(items) == 1, f"the program has one item in the tray: {items}")

        s.step("a click on the item")
        s.click_tray_item(items[0], *ICON)
        window = panel(program)
        s.check(window.name.endswith(" reclaimable"), f"the panel is named as the item, not {window.name!r}")
        s.screenshot("panel")
        inside = lambda n: n.path in {m.path for m in program.nodes(window)}
        first = reader.focus_lands(program, inside)
        s.check(first is not None and reader.misfit(first) is None,
                f"the keyboard lands on a named control of the panel, not on {first}")
        missing = reader.misfits(program, "the tray's panel", within=window)
        s.check(not missing, "every stop of the panel is named and fits its role:\n    " + "\n    ".join(missing))

        s.step("the arrows and Tab walk its rows")
        down = walk(s, program, "Down", 4)
        s.check(down[-3:] == ["Open Plenwick", "Scan again", "Quit"] or down[-3:] == ["Scan again", "Quit", "Quit"],
                f"Down walks the rows to Quit and stays there: {down}")
        up = walk(s, program, "Up", 2)
        s.check(up == ["Scan again", "Open Plenwick"], f"Up walks back: {up}")
        tabbed = walk(s, program, "Tab", 2)
        s.check(tabbed == ["Scan again", "Quit"], f"Tab walks on: {tabbed}")
        here = reader.focused(program)
        s.screenshot("panel-quit")
        s.check(here is not None and inside(here), f"the keyboard stays in the panel: {here}")

        s.step("Escape closes it")
        s.key("Escape")
        program.wait_gone("frame", window.name)
        s.check(program.running(), "Escape closes the panel, not the program")

        s.step("Return on a row")
        s.click_tray_item(items[0], *ICON)
        panel(program)
        reader.wait_focus(program, "the panel's first control", lambda n: n.name in ("Review what would go",
                                                                                      "Open Plenwick"))
        reader.press_until(s, program, "Down", lambda n: n.name == "Open Plenwick", limit=3)
        s.key("Return")
        frame = program.window()
        s.check("active" in frame.states or reader.focus_lands(program, lambda n: n.path != window.path) is not None,
                "Open Plenwick brings the main window forward")

        s.step("with a tray, closing the window keeps the program")
        s.activate(program)
        s.key("alt+F4")
        wait_for("the main window hidden", lambda: not program.shown_windows())
        s.check(program.running(), "closing the window where a tray shows the item keeps the program running")
        s.click_tray_item(items[0], *ICON)
        panel(program)
        quit_row = reader.press_until(s, program, "Down", lambda n: n.name == "Quit", limit=5)
        s.check(quit_row is not None, f"Down reaches Quit in the panel: {reader.focused(program)}")
        held = reader.focused(program)
        s.check(held is not None and held.name == "Quit", f"the keyboard stays on Quit before Return: {held}")
        s.key("Return")
        s.check(program.exit_code() == 0, "Quit in the panel ends the program with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""Where the keyboard is can be seen, everywhere, and only there: Tab walks the whole Tab chain of
the first-run page, of every screen (scrolled down first, as a user scrolls it; the clean-up
screen again once a clean-up has moved its parts about, and History once it holds its receipt)
and of the sheets of a clean-up and of the duplicates' question. Neither the first report nor a
click on a sidebar row shows a ring. At each stop the keyboard must be in the window, the stop
must look otherwise while it holds the keyboard than when it does not, and nothing else in the
window may; on a screen, Tab runs through it from its page before it leaves for the window's other
parts (walk.py says how all that is seen). Prints, per screen and sheet, the stops met, how many
show the keyboard and how many hold it out of view."""

import re
import sys

import reader
import session
from scenario_duplicates import EXTRA, FILES
from session import Session
from walk import Elsewhere, Walk, focused_node

CLEAN = re.compile(r"Clean [\d.]+ [KMGTP]?B")


def screen(s, program, elsewhere, events, title, where=None):
    """Walks the screen `title` from its page, scrolled down first as a user scrolls it with the
    wheel: Tab then comes into it from the sidebar above what shows."""
    reader.open_screen(s, program, title)
    page = program.wait("filler", title)
    x, y, w, h = page.box
    s.point(x + w // 2, y + h // 2)
    s.x(["xdotool", "click", "--repeat", "4", "5"])
    s.point(x + w // 2, y - 22)  # out of the way, over the toolbar's empty strip
    walk = Walk(s, program, elsewhere, where or title, events=events, page=("filler", title))
    walk.frames_nothing("a click on its sidebar row")
    walk.run()


def scenario():
    with Session("focus_visible") as s:
        s.prepare_home(onboarded=False)
        session.write_settled(f"{s.home}/Exports", FILES)
        uv = s.hold("uv", then='rm -rf "$HOME/.cache/uv/"*')
        events = reader.FocusEvents(s)
        program = s.launch()
        elsewhere = Elsewhere(s)
        scan = program.wait("push button", "Scan My Computer")
        s.activate(program)

        s.step("the first-run page")
        Walk(s, program, elsewhere, "Onboarding", within=reader.dialog(program), events=events).run()
        s.click(scan)
        program.wait_report()
        s.activate(program)
        program.wait("push button", "Rescan", states=("enabled",))
        Walk(s, program, elsewhere, "The first report").frames_nothing("the first scan started with a click")

        for title in reader.ROUTES:
            s.step(title)
            screen(s, program, elsewhere, events, title)

        s.step("the duplicates' question")
        reader.open_screen(s, program, "Duplicates")
        s.click(program.wait("push button", "Choose folder…"))
        s.choose_folder(program, f"{s.home}/Exports")
        program.wait("label", lambda n: n.startswith("Groups: 3"))
        for name in EXTRA:
            s.click(program.wait("check box", f"{s.home}/Exports/{name}", states=("enabled",)))
        s.click(program.wait("push button", f"Review selected copies ({len(EXTRA)})", states=("enabled",)))
        sheet = program.wait("dialog", "Move these duplicate archives to Trash?")
        Walk(s, program, elsewhere, "Duplicates' question", within=sheet, events=events).run()
        s.key("Escape")
        program.wait_gone("dialog", sheet.name)

        s.step("the clean-up's sheets")
        reader.open_screen(s, program, "Clean up")
        s.click(program.wait("push button", "Select safe only"))
        s.click(program.wait("push button", lambda n: CLEAN.fullmatch(n) is not None))
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Confirmation", within=sheet, events=events).run()
        here = focused_node(program, sheet)
        if here is None or not here.name.startswith("Remove "):
            reader.press_until(s, program, "Tab", lambda n: n.name.startswith("Remove "))
        s.key("Return")
        program.wait("label", lambda n: n.startswith("Removing "))
        session.wait_for("the clean-up at uv's cache", uv.asked)
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Cleaning", within=sheet, events=events).run()
        uv.release()
        program.wait("push button", "Done")
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Done", within=sheet, events=events).run()
        s.key("Escape")
        program.wait_gone("dialog", sheet.name)

        s.step("the clean-up screen and History after the clean-up")
        program.wait("push button", "Rescan", states=("enabled",))
        screen(s, program, elsewhere, events, "Clean up", "Clean up after the clean-up")
        screen(s, program, elsewhere, events, "History", "History after the clean-up")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

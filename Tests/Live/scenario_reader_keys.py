#!/usr/bin/python3
"""A screen reader that starts listening while the program runs: from then on Qt's bridge to it
takes each key event and hands the window a copy once the reader has seen it. Space held on a
finding of the clean-up list ticks it once, on a busy machine too, though Space was held and
pressed on the list before the reader listened (no copy of those keys comes, and none of them
stands for a copy that does); a press afterwards unticks it."""

import sys
import time

import reader
import session
from session import Session

TITLE = "Poetry cache"


def scenario():
    with Session("reader_keys") as s:
        s.prepare_home()
        program = s.launch()
        program.wait_report()

        s.step("Space on the list, no reader listening")
        s.click(program.wait("page tab", "Clean up"))
        program.wait_screen("Clean up")
        box = f"Select {TITLE}"
        s.click(program.wait("list item", TITLE))
        s.check("checked" not in program.wait("check box", box).states, f"{TITLE} starts out of the clean-up")
        # Held, then pressed: in, and out again.
        s.hold_key("space", seconds=3.0)
        s.check(session.within(10, lambda: "checked" in program.wait("check box", box).states),
                f"Space held ticks {TITLE}")
        s.key("space")
        s.check(session.within(10, lambda: "checked" not in program.wait("check box", box).states),
                f"Space pressed unticks {TITLE}")

        s.step("a reader listens")
        focus = reader.FocusEvents(s)
        # The bridge takes the keys as soon as a reader listens for anything: once it tells the
        # reader of the keyboard's moves, it has heard of it.
        for title in ("pip cache", TITLE):
            since = focus.heard()
            s.click(program.wait("list item", title))
            session.wait_for(f"a reader told of the row {title} clicked", lambda: focus.heard() > since)

        s.step("Space held")
        s.hold_key("space", seconds=2.0)
        time.sleep(0.5)
        box_now = program.wait("check box", box)
        words = box_now.parent().description()
        s.check("checked" in box_now.states and words.startswith("Selected, "),
                f"Space held ticks {TITLE} once, however X11 flags its repeats: {sorted(box_now.states)}, {words!r}")

        s.step("an honest press")
        s.key("space")
        s.check(session.within(10, lambda: "checked" not in program.wait("check box", box).states),
                f"a press after the hold unticks {TITLE}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

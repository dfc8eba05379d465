#!/usr/bin/python3
"""Every row of the overview's "What can go" list, clicked in turn: each lands on Clean up with
that finding searched and inspected, the program stays up, and it quits with 0 afterwards.

Freed memory is overwritten at once in every live run (MALLOC_PERTURB_), so a screen deleted
inside its own click handler fails here at the first click."""

import re
import sys

import session
from session import Session

ROW = re.compile(r"^(?P<title>.+), (?P<size>[\d.]+ [KMGTP]?B), (?P<class>safe|review|held back)$")


def rows(program):
    card = program.find("label", "What can go").parent()
    return [m.group("title") for node in program.find_all("push button", within=card)
            for m in [ROW.match(node.name)] if m]


def scenario():
    with Session("overview_rows") as s:
        s.prepare_home()
        program = s.launch()
        program.wait_report()
        titles = rows(program)
        s.check(len(titles) == 10, f"ten rows to click: {titles}")
        for number, title in enumerate(titles, 1):
            s.step(f"row {number}: {title}")
            card = program.find("label", "What can go").parent()
            row = s.reveal(program, "push button", lambda n, t=title: ROW.match(n) and ROW.match(n).group("title") == t,
                           within=card)
            s.click(row)
            program.wait_screen("Clean up")
            search = program.wait("text", "Search caches and projects")
            s.check(search.text() == title, f"the search holds {title!r}, not {search.text()!r}")
            s.check(program.wait("label", title) is not None, f"{title} is inspected")
            s.check(program.running(), f"the program is still running after a click on {title}")
            if number == 1:
                s.screenshot("landed")
            s.click(program.wait("page tab", "Overview"))
            program.wait_screen("Overview")
            program.wait_report()
        s.step("quit")
        s.check(s.quit(program) == 0, "quitting after the clicks exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""What a screen reader finds: every control on every screen carries a name; the sidebar's rows
are tabs that name their screens and tell which one is chosen; each finding of the clean-up list
is a check box "Select <title>" that tells its selection and is ticked by a reader's action as by a
click, as Settings' switches are switched; the inspector's "Why?" tells whether it
is expanded; the overview's rows are in the tree
once each, with no hidden layout beside them."""

import re
import sys

import reader
import session
from session import Session

ROUTES = ["Overview", "Clean up", "Projects", "History", "Duplicates", "Settings"]
CONTROLS = {"push button", "check box", "toggle button", "radio button", "text", "password text", "combo box",
            "menu item", "link", "page tab", "spin button", "slider", "list item", "table cell"}
ROW = re.compile(r"^(?P<title>.+), (?P<size>[\d.]+ [KMGTP]?B), (?P<class>safe|review|held back)$")
SAFE = ["pip cache", "DerivedData", "Cargo registry"]
REVIEW = ["Poetry cache", "JetBrains caches"]


def unnamed(program, where):
    """Controls that a screen reader could only call by their role. Text that cannot be edited
    is read out as its content."""
    out = []
    for n in program.nodes():
        if n.role not in CONTROLS or n.name.strip():
            continue
        if n.role == "text" and "editable" not in n.states and (n.text() or "").strip():
            continue
        out.append(f"{where}: {n.role} at {n.box} ({n.text()!r})")
    return out


def scenario():
    with Session("accessibility") as s:
        s.prepare_home()
        program = s.launch()
        program.wait_report()
        missing = []

        s.step("the overview")
        card = program.find("label", "What can go").parent()
        titles = [m.group(0) for n in program.find_all("push button", within=card) for m in [ROW.match(n.name)] if m]
        # Layouts kept for other widths are out of sight: none of them may speak for a row.
        hidden = [n for n in program.nodes(showing_only=False) if n.name in titles and "showing" not in n.states]
        s.check(not hidden, f"each row of the overview is in the tree once, no hidden layout beside it: {len(hidden)} "
                            f"hidden copies, as of {hidden[:1]}")
        s.check(program.find("push button", "Rescan") is not None, "the toolbar button is named")
        s.check(program.find("text", "Search caches and projects") is not None, "the search field is named")
        missing += unnamed(program, "Overview")

        s.step("the settings' switches")
        s.click(program.wait("page tab", "Settings"))
        program.wait_screen("Settings")
        for on in (False, True):
            switch = program.wait("check box", "Scan Docker")
            s.check(reader.act(switch), f"the switch offers a reader its action: {reader.actions(switch)}")
            told = session.within(10, lambda: ("checked" in program.wait("check box", "Scan Docker").states) == on)
            s.check(told, f"a reader's action switches Docker {'on' if on else 'off'}, and the switch reads so")

        s.step("the sidebar")
        for route in ROUTES:
            s.click(program.wait("page tab", route))
            program.wait_screen(route)
            nodes = program.nodes()
            chosen = [r for r in ROUTES if "selected" in session.pick(nodes, "page tab", r).states]
            s.check(chosen == [route], f"on {route} the sidebar tells that {route} is chosen: {chosen}")
            s.check(session.pick(nodes, "push button", "Inspect Python") is not None, "a source row is named after its module")
            missing += unnamed(program, route)

        s.step("the clean-up list")
        s.click(program.wait("page tab", "Clean up"))
        program.wait_screen("Clean up")
        for title in SAFE + REVIEW:
            box = program.find("check box", f"Select {title}")
            if not s.check(box is not None, f"the list names a check box 'Select {title}'"):
                continue
            selected = title in SAFE
            s.check(("checked" in box.states) == selected, f"{title} tells that it is {'' if selected else 'not '}selected")
            # The row that holds the box, where the keyboard stands, says it in words too.
            words = box.parent().description()
            s.check(words.startswith(("Selected, " if selected else "Not selected, ")),
                    f"{title}'s row describes its selection as {words!r}")
        # A reader's action on a box (its first, Toggle) selects and leaves the finding as a click
        # does, and the box and its row read what the clean-up will take.
        title = REVIEW[0]
        for selected in (True, False):
            box = program.wait("check box", f"Select {title}")
            s.check(reader.act(box), f"'Select {title}' offers a reader its action: {reader.actions(box)}")
            told = session.within(10, lambda: ("checked" in program.wait("check box", f"Select {title}").states)
                                  == selected)
            words = program.wait("check box", f"Select {title}").parent().description()
            s.check(told and words.startswith("Selected, " if selected else "Not selected, "),
                    f"a reader's action {'selects' if selected else 'leaves'} {title}, and its row says so: {words!r}")
        # The inspector's disclosure tells whether it is open, as it opens.
        why = program.wait("push button", "Why?")
        s.check({"expandable", "collapsed"} <= set(why.states) and "expanded" not in why.states,
                f"\"Why?\" reads as expandable and collapsed: {sorted(why.states)}")
        s.click(why)
        opened = session.within(10, lambda: program.find("push button", "Why?", states=("expanded",)) is not None)
        why = program.find("push button", "Why?")
        s.check(opened and "collapsed" not in why.states, f"\"Why?\" reads as expanded once opened: {sorted(why.states)}")
        s.click(program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None))
        program.wait("label", lambda n: n.startswith("Remove ") and n.endswith("?"))
        s.check(program.find("push button", "Cancel") is not None, "the confirmation's Cancel is named")
        s.check(program.find("push button", lambda n: n.startswith("Remove ")) is not None, "its Remove is named")
        missing += unnamed(program, "the confirmation")
        s.key("Escape")
        program.wait_gone("dialog")

        s.check(not missing, f"every control carries a name: {missing}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

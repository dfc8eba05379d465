#!/usr/bin/python3
"""Getting around: sidebar clicks, the keyboard (Tab and the arrow keys reach every sidebar row)
and the shortcuts each show their screen, and the sidebar row drawn highlighted on the screen is
always the shown route's; a screen change tells a reader the window's new name; the toolbar
button looks pressed while it is held; the inspector stays in view beside a finding clicked far
down the list, the page staying where it is."""

import sys

import reader
import session
from session import Session, pick, wait_for

ROUTES = ["Overview", "Clean up", "Projects", "History", "Duplicates", "Settings"]


def highlighted(s, program):
    """The sidebar rows drawn in another colour than the sidebar behind them, read from the
    screen: a thin band along the top of each row, clear of its symbol and text."""
    picture = s.screenshot()
    nodes = program.nodes()
    x, y, w, _ = pick(nodes, "label", "Machine").box
    ground = picture.crop(x + w * 0.6, y, 10, 3).colours()
    ground = max(ground, key=ground.get)
    out = []
    for route in ROUTES:
        x, y, w, h = pick(nodes, "page tab", route).box
        band = picture.crop(x + w * 0.55, y + 2, w * 0.2, 3).colours()
        if max(band, key=band.get) != ground:
            out.append(route)
    return out


def inspector_beside(s, program):
    """At the window's default size the inspector stands beside the list: a click on a finding far
    down the list, the page scrolled to it, explains it there, the page and the row staying where
    they are, the inspector in view beside the row."""
    s.click(program.wait("page tab", "Clean up"))
    program.wait_screen("Clean up")
    frame = program.window().box
    s.check((frame[2], frame[3]) == (1280, 820), f"the window opens at its default size: {frame}")
    rows = [n for n in program.find_all("list item") if n.name]
    if not s.check(len(rows) > 8, f"a long list of findings: {[r.name for r in rows]}"):
        return
    last = s.reveal(program, "list item", rows[-1].name)
    heading = program.wait("label", "What this actually is")
    s.click(last)
    title = session.within(15, lambda: program.find("label", last.name) is not None and
                           program.find("label", last.name).box[0] > last.box[0] + last.box[2])
    row = program.wait("list item", last.name)
    heading = program.wait("label", "What this actually is")
    fx, fy, fw, fh = frame
    s.check(title, f"the inspector shows {last.name} beside the list")
    s.check(abs(row.box[1] - last.box[1]) <= 2, f"the row stays where it was clicked: at {last.box[1]}, now {row.box[1]}")
    s.check(fy < heading.box[1] < fy + fh // 3 and heading.box[0] > row.box[0] + row.box[2],
            f"the inspector's heading stands near the window's top, beside the row: {heading.box} in {frame}")
    s.screenshot("inspector-beside")


def scenario():
    with Session("navigation") as s:
        s.prepare_home()
        names = reader.NameChanges(s)
        program = s.launch()
        program.wait_report()
        s.activate(program)

        s.step("sidebar clicks")
        wrong = []
        frame = program.window().path
        for route in ROUTES[1:] + ROUTES[:1]:
            since = names.heard()
            s.click(program.wait("page tab", route))
            # A reader hears the window's new name as it is told of the change, never the old one.
            names.wait("the window", frame, since)
            told = program.session.atspi.node(program.application(), frame).name
            s.check(told == f"{route} — Plenwick", f"told of the window's new name on {route}, a reader reads {told!r}")
            program.wait_screen(route)
            nodes = program.nodes()
            checked = [r for r in ROUTES if "selected" in pick(nodes, "page tab", r).states]
            s.check(checked == [route], f"the sidebar tells a screen reader that {route} is chosen, not {checked}")
            drawn = highlighted(s, program)
            if drawn != [route]:
                wrong.append(f"{route}: {drawn}")
        s.check(not wrong, f"the row drawn highlighted is the shown route's after each click: {wrong}")

        s.step("shortcuts")
        program.wait_screen("Overview")
        s.key("ctrl+k")
        program.wait_screen("Clean up")
        s.check("focused" in program.wait("text", "Search caches and projects").states,
                "Ctrl+K puts the keyboard in the search field")
        s.check(highlighted(s, program) == ["Clean up"], "after Ctrl+K the highlighted row is Clean up")
        s.screenshot("after-ctrl-k")
        s.key("ctrl+comma")
        program.wait_screen("Settings")
        s.check(highlighted(s, program) == ["Settings"], "after Ctrl+, the highlighted row is Settings")

        s.step("keyboard")
        s.key("ctrl+k")
        program.wait_screen("Clean up")
        def focused_rows():
            nodes = program.nodes()
            return [r for r in ROUTES if "focused" in pick(nodes, "page tab", r).states]

        # From the search field, Tab goes on until it lands on a sidebar row (or gives up after as
        # many presses as the window could need); from there Down walks to the last row and Up
        # back to the first, past the source rows between them.
        reached = set()
        for _ in range(12):
            s.key("Tab")
            reached.update(focused_rows())
            if reached:
                break
        for key, last in (("Down", ROUTES[-1]), ("Up", ROUTES[0])):
            for _ in range(24 if reached else 0):
                s.key(key)
                focused = focused_rows()
                reached.update(focused)
                if focused == [last]:
                    break
        s.check(reached == set(ROUTES), f"Tab and the arrow keys reach every sidebar row: {sorted(reached)}")
        focused = focused_rows()
        if focused:
            s.key("space")
            program.wait_screen(focused[0])
            s.check(highlighted(s, program) == [focused[0]], f"Space on {focused[0]} shows it, highlighted")

        s.step("the toolbar button held")
        s.click(program.wait("page tab", "Overview"))
        program.wait_screen("Overview")
        rescan = program.wait("push button", "Rescan", states=("enabled",))
        x, y, w, h = rescan.box

        def button():
            return s.screenshot().crop(x, y, w, h).rgb

        # Under the pointer first, until the picture settles: only the press may change it then.
        s.point(*rescan.centre)
        hovered = wait_for("the hovered button to settle", lambda: (lambda a, b: a if a == b else None)(button(), button()))
        s.press_at(rescan)
        pressed = session.within(session.PATIENCE, lambda: button() != hovered)
        s.screenshot("rescan-held")
        # Let go elsewhere: a press that leaves the button is no click.
        s.point(x + w // 2, y + h + 60)
        s.release()
        s.check(pressed, "the Rescan button looks pressed while it is held")

        s.step("the inspector beside a row far down")
        inspector_beside(s, program)

        s.step("quit")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

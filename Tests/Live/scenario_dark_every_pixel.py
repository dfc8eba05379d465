#!/usr/bin/python3
"""Dark, every pixel: with the desktop preferring dark, text the user types into each search field
(the sidebar's, History's) stands light on a dark field, each menu of the menu bar opens dark with
every enabled item readable, and so do Qt's own message box (About) and file chooser; read by
pixels, text at 4.5:1 or more against what lies behind it. When the desktop switches to light and
back, the menus follow."""

import sys

import looks
import session
from looks import TEXT, go_to, read
from session import Session, wait_for

MENUS = ["File", "Scan", "Help"]


def field(s, program, name, typed, label):
    """Types `typed` into the search field `name` and reads the field."""
    box = program.wait("text", name)
    s.click(box)
    s.key("ctrl+a")
    s.type(typed)
    wait_for(f"{typed!r} in {name!r}", lambda: program.find("text", name).text() == typed)
    # Read without its caret, which would count as ink.
    s.key("Tab")
    box = wait_for(f"the keyboard out of {name!r}",
                   lambda: (lambda n: n if "focused" not in n.states else None)(program.find("text", name)))
    return read(looks.screen(s, program, label), box.box)


def menu_readings(s, program, title, label):
    """Opens the menu `title` of the menu bar and reads it: its ground, and each enabled item."""
    s.click(program.wait("menu item", title, within=program.wait("menu bar")))
    popup = program.wait("popup menu")
    items = wait_for(f"the items of {title}", lambda: program.find_all("menu item", within=popup))
    picture = looks.screen(s, program, label)
    whole = read(picture, popup.box)
    readings = {item.name: read(picture, item.box) for item in items if "enabled" in item.states}
    s.key("Escape")
    program.wait_gone("popup menu")
    return whole, readings


def on(reading, scheme):
    """Whether `reading` stands on a ground of `scheme`, "dark" or "light"."""
    return reading.dark if scheme == "dark" else reading.light


def check_menus(s, program, scheme):
    bar = program.wait("menu bar")
    picture = s.screenshot(f"{scheme}-menu-bar")
    titles = {n.name: read(picture, n.box) for n in program.find_all("menu item", within=bar)}
    s.check(titles and all(on(r, scheme) and r.ratio >= TEXT for r in titles.values()),
            f"the menu bar is {scheme} with readable titles: {titles}")
    for title in MENUS:
        whole, items = menu_readings(s, program, title, f"{scheme}-menu-{title.lower()}")
        s.check(on(whole, scheme), f"the {title} menu opens {scheme}: {whole}")
        weak = {name: r for name, r in items.items() if r.ratio < TEXT or not on(r, scheme)}
        s.check(items and not weak, f"every enabled item of {title} reads at {TEXT}:1 on {scheme}: {weak or items}")


def dialog_reading(s, program, dialog, label):
    picture = looks.screen(s, program, label)
    whole = read(picture, dialog.box)
    # Its words: labels, and fields with something in them. Its buttons may be pictures (the
    # chooser's arrows), which need less contrast than text, or disabled, which need none.
    def words(n):
        return n.name if n.role == "label" else (n.text() or "") if n.role == "text" else ""
    texts = {words(n): read(picture, n.box) for n in program.find_all(within=dialog)
             if words(n).strip() and looks.on_screen(n.box) and n.box[2] > 4 and n.box[3] > 4}
    return whole, texts


def check_dialog(s, program, dialog, what, label):
    whole, texts = dialog_reading(s, program, dialog, label)
    s.check(whole.dark, f"{what} is dark: {whole}")
    weak = {name: r for name, r in texts.items() if r.ratio < TEXT}
    s.check(texts and not weak, f"the texts of {what} read at {TEXT}:1: {weak or texts}")


def scenario():
    with Session("dark_every_pixel", scheme=1) as s:
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        session.write_history(s.home, [{"entries": [{
            "itemID": "node.npm", "moduleID": "node", "title": "npm cache", "paths": [f"{s.home}/.npm/_cacache"],
            "bytes": 7_000_000, "method": "command", "regeneratedBy": {"command": {"_0": "npm cache verify"}}}]}])
        program = s.launch("--demo-data")
        program.wait_report()
        s.activate(program)

        s.step("the search fields")
        sidebar = field(s, program, "Search caches and projects", "cache", "sidebar-search")
        s.check(sidebar.dark and sidebar.ratio >= TEXT, f"the sidebar's search field is dark with light text: {sidebar}")
        go_to(s, program, "History")
        history = field(s, program, "Search clean-up history", "npm", "history-search")
        s.check(history.dark and history.ratio >= TEXT, f"History's search field is dark with light text: {history}")

        s.step("the menus")
        check_menus(s, program, "dark")

        s.step("a message box")
        s.click(program.wait("menu item", "Help", within=program.wait("menu bar")))
        s.click(program.wait("menu item", "About Plenwick"))
        about = wait_for("the About box", lambda: [n for n in program.find_all(name="About Plenwick")
                                                    if n.role in ("dialog", "alert")])[0]
        check_dialog(s, program, about, "the About box", "about")
        s.key("Escape")
        wait_for("the About box to close", lambda: not [n for n in program.find_all(name="About Plenwick")
                                                          if n.role in ("dialog", "alert")])

        s.step("the file chooser")
        go_to(s, program, "Duplicates")
        s.click(program.wait("push button", "Choose folder…"))
        chooser = program.wait("dialog")
        check_dialog(s, program, chooser, "the folder chooser", "chooser")
        s.key("Escape")
        program.wait_gone("dialog")

        s.step("the desktop switches to light and back")
        s.set_colour_scheme(2)
        s.check(session.within(20, lambda: read(s.screenshot(), program.wait("menu bar").box).light),
                "the menu bar follows the desktop to light")
        check_menus(s, program, "light")
        s.set_colour_scheme(1)
        s.check(session.within(20, lambda: read(s.screenshot(), program.wait("menu bar").box).dark),
                "the menu bar follows the desktop back to dark")
        check_menus(s, program, "dark")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

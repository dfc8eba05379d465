#!/usr/bin/python3
"""The smallest window, in every language: the window goes no smaller than 1060 × 680 when asked
to, and at that size each screen is shown from its sidebar row, in English, German, Spanish,
French and Portuguese; the sidebar keeps its width as the window shrinks, and a picture of each
screen is kept for a person to look at. In German, whose words push the projects' list below the
fold, Tab walks the projects screen: every stop in the window, showing the keyboard, alone. In
English and German, a finding clicked on the clean-up screen brings the inspector below the list
into view, the keyboard staying on the list; and copies of a duplicate whose paths outrun their
lines read whole, each beside its own buttons, which name its path, and Tab walks them. Over a
real scan with uv missing, the uv cache held back cannot be ticked by hand at that size."""

import json
import os
import re
import sys

import reader
import session
from looks import go_to
from session import Session, wait_for
from walk import Elsewhere, Walk

SMALLEST = (1060, 680)
LANGUAGES = ["en", "de", "es", "fr", "pt-PT"]
# The system locale of each language's users, as scripts/snapshot gives each language's run: the
# numbers and dates of a picture in that language in the forms its readers know.
LOCALES = {"en": "en_US.UTF-8", "de": "de_DE.UTF-8", "es": "es_ES.UTF-8", "fr": "fr_FR.UTF-8",
           "pt-PT": "pt_PT.UTF-8"}
# The sidebar's rows, in their order, by their English names.
ROUTES = ["Overview", "Clean up", "Projects", "History", "Duplicates", "Settings"]
# Where the inspector and the copies with long paths are looked at.
CLOSER_LOOK = ["en", "de"]
# Three copies of an Android export whose paths outrun a line at this size: two differ only at
# their ends, the third in the middle.
RELEASE = "orbit-android-2.4.1-release-candidate"
COPIES = [f"{RELEASE}/app/outputs/apk/release/app-release.apk",
          f"{RELEASE}/app/outputs/apk/release/app-release (1).apk",
          f"{RELEASE}-backup/app/outputs/apk/release/app-release.apk"]


def catalogue(language):
    """The interface's words in `language`, the interface's own catalogue before the engine's."""
    words = {}
    for folder in ("Strings", "InterfaceStrings"):
        path = os.path.join(session.SOURCE, "Resources", folder, f"{language}.json")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                words.update((k, v) for k, v in json.load(f).items() if isinstance(v, str))
    return words


def window_size(s, program):
    """The main window's size as the X server has it."""
    windows = wait_for("the program's window on the X server", program.x_windows)
    geometry = dict(line.split("=", 1) for line in s.x(["xdotool", "getwindowgeometry", "--shell", windows[-1]]).split())
    return int(geometry["WIDTH"]), int(geometry["HEIGHT"])


def resize(s, program, width, height):
    windows = wait_for("the program's window on the X server", program.x_windows)
    s.x(["xdotool", "windowsize", "--sync", windows[-1], str(width), str(height)], check=False)


def in_window(box, frame):
    """Whether `box` stands inside the window `frame`, below its toolbar."""
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return w > 0 and h > 0 and x >= fx and x + w <= fx + fw and y >= fy + 50 and y + h <= fy + fh


def inspector_after_click(s, program, language, words):
    """A finding clicked by the pointer: the inspector below the list comes into view, telling
    that finding, and the keyboard stays on the list's row."""
    title = words.get("npm cache", "npm cache")
    heading = words.get("What this actually is", "What this actually is")
    named = lambda n: n == title or n.startswith(title + ",")  # noqa: E731
    row = s.reveal(program, "list item", named)
    s.click(row)
    frame = program.window().box

    def shown():
        marks = [n for n in program.find_all("label") if n.name.casefold() == heading.casefold()]
        names = [n for n in program.find_all("label", title) if in_window(n.box, frame)]
        return marks and in_window(marks[0].box, frame) and names
    s.check(session.within(10, shown), f"{language}: a click on {title} brings the inspector telling it into view")
    here = reader.focused(program)
    s.check(here is not None and here.role == "list item" and named(here.name),
            f"{language}: the keyboard stays on the row clicked, not on {here}")
    s.screenshot(f"{language}-clean-up-inspector-after-click")


def long_copies(s, program, language, words, folder):
    """Copies whose paths outrun their lines: each reads whole, on lines of its own beside its
    buttons, and its buttons name it."""
    s.click(program.wait("push button", words.get("Choose folder…", "Choose folder…")))
    s.choose_folder(program, folder)
    frame = program.window().box
    boxes = []
    for name in COPIES:
        path = f"{folder}/{name}"
        s.reveal(program, "check box", path)
        text = program.wait("text", path)
        keep = program.wait("push button", words.get("Keep %@", "Keep %@").replace("%@", path))
        reveal = program.find("push button", words.get("Reveal %@", "Reveal %@").replace("%@", path))
        s.check(reveal is not None, f"{language}: the Reveal of {name} is named by its path")
        x, y, w, h = text.box
        s.check(in_window(text.box, frame) and x + w <= keep.box[0],
                f"{language}: {name} stands in the window left of its keep button: {text.box}, {keep.box}")
        s.check(h >= 24, f"{language}: {name}, longer than a line, wraps onto its own lines: {text.box}")
        boxes.append(text.box)
    boxes.sort(key=lambda box: box[1])
    apart = all(a[1] + a[3] <= b[1] for a, b in zip(boxes, boxes[1:]))
    s.check(apart, f"{language}: the copies' paths stand one below the other, none over another: {boxes}")
    s.screenshot(f"{language}-duplicates-long-paths")


def held_back_ticked(s):
    """With uv missing, the uv cache is held back: at the smallest window its clean-up row says why,
    and neither a click on its check box nor Space on its row ticks it or changes what Clean
    removes; a picture of the screen after both is kept."""
    s.step("a finding held back, ticked by hand at the smallest window")
    s.prepare_home()
    program = s.launch()
    program.wait_report()
    s.activate(program)
    resize(s, program, *SMALLEST)
    s.check(session.within(5, lambda: window_size(s, program) == SMALLEST),
            f"the window is {window_size(s, program)}, not {SMALLEST}")
    go_to(s, program, "Clean up")

    def clean_button():
        return program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None).name
    before = clean_button()
    row = s.reveal(program, "list item", "uv cache")
    s.check("Could not find uv" in row.description(),
            f"the uv cache's row says that uv is missing: {row.description()!r}")
    box = s.reveal(program, "check box", "Select uv cache")
    s.check("enabled" not in box.states and "checked" not in box.states,
            f"the uv cache's box cannot be ticked and is not: {sorted(box.states)}")

    def ticked():
        return "checked" in program.wait("check box", "Select uv cache").states or clean_button() != before
    s.click(box)
    s.check(not session.within(2, ticked), f"a click on its box ticks nothing: Clean reads {clean_button()!r}, "
                                           f"was {before!r}")
    s.click(s.reveal(program, "list item", "uv cache"))
    s.key("space")
    s.check(not session.within(2, ticked), f"Space on its row ticks nothing: Clean reads {clean_button()!r}, "
                                           f"was {before!r}")
    s.screenshot("held-back-ticked")
    s.check(s.quit(program) == 0, "quitting exits with 0")


def scenario():
    with Session("smallest_window") as s:
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        exports = f"{s.home}/Exports"
        session.write_settled(exports, {name: b"A" * 40_000 for name in COPIES})
        events = reader.FocusEvents(s)
        elsewhere = Elsewhere(s)
        for language in LANGUAGES:
            s.step(f"{language}")
            words = catalogue(language) if language != "en" else {}
            title = {route: words.get(route, route) for route in ROUTES}
            program = s.launch("--demo-data", env={"LANGUAGE": language, "LANG": LOCALES[language]})
            program.wait("label", words.get("What can go", "What can go"))
            s.activate(program)
            # Amounts in the forms the language's readers write them: "19.5 GB" in English,
            # "19,5 GB" in the others.
            amounts = [m.group(0) for n in program.find_all()
                       for m in re.finditer(r"\d+[.,]\d (?:KB|MB|GB|TB)", n.name or "")]
            mark = "." if language == "en" else ","
            s.check(amounts and all(mark in amount for amount in amounts),
                    f"{language}: the amounts shown are {sorted(set(amounts))}, not all written with \"{mark}\"")

            # Asked for less, the window stops at its smallest size.
            default = window_size(s, program)
            sidebar = program.wait("page tab", title["Overview"]).box
            resize(s, program, 900, 600)
            s.check(session.within(5, lambda: window_size(s, program) == SMALLEST),
                    f"{language}: asked for 900 × 600, the window is {window_size(s, program)}, not {SMALLEST}")
            # The sidebar's rows keep their width: the screen gives way, not the column of names.
            def rows_width():
                return program.wait("page tab", title["Overview"]).box[2]
            s.check(session.within(5, lambda: rows_width() == sidebar[2]),
                    f"{language}: the sidebar's rows are {rows_width()} wide at the smallest size, "
                    f"{sidebar[2]} at {default[0]} × {default[1]}")

            for route in ROUTES[1:] + ROUTES[:1]:
                s.click(program.wait("page tab", title[route]))
                program.wait_screen(title[route])
                s.screenshot(f"{language}-{route.lower().replace(' ', '-')}")
                if language in CLOSER_LOOK and route == "Clean up":
                    inspector_after_click(s, program, language, words)
                if language in CLOSER_LOOK and route == "Duplicates":
                    long_copies(s, program, language, words, exports)
                    # Each copy's path, check box and buttons by keyboard: shown, ringed, alone.
                    Walk(s, program, elsewhere, f"{language} {route} of long paths", events=events,
                         page=("filler", title[route])).run()
                if language == "de" and route == "Projects":
                    Walk(s, program, elsewhere, f"{language} {route}", events=events,
                         page=("filler", title[route])).run()
            s.check(s.quit(program) == 0, f"{language}: quitting exits with 0")
        held_back_ticked(s)
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

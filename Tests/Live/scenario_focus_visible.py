#!/usr/bin/python3
"""Where the keyboard is can be seen, everywhere: Tab walks the whole Tab chain of the first-run
page, of every screen and of the sheets of a clean-up and of the duplicates' question, and each
control that takes the keyboard must look otherwise while it holds it than when it does not. The
two pictures of a stop are taken at the same place, one with the keyboard on it and one while
another window has the keyboard (which takes it from every control of the program and scrolls
nothing), and compared over the control's box and a margin around it, where a ring drawn around
the control falls. Prints, per screen and sheet, the stops met and how many show it."""

import os
import re
import sys

import reader
import session
from scenario_duplicates import EXTRA, FILES
from session import Failure, Session

# Beyond a control's box, where a ring drawn around it may fall (a field's box is its text, inside
# the surface that wears the ring).
MARGIN = 16
# Tab presses before a walk gives up on coming back to where it began.
LIMIT = 160
CLEAN = re.compile(r"Clean [\d.]+ [KMGTP]?B")


class Elsewhere:
    """A small window of another program, bottom right, to give the keyboard to: the program's
    window then has none, and no control of it holds the keyboard."""

    def __init__(self, s):
        self.s = s
        s.spawn(["xmessage", "-geometry", "-0-0", "elsewhere"], env=s.side_environment(),
                stdout=open(os.devnull, "w"), stderr=open(os.devnull, "w"))
        self.window = session.wait_for("the other window", lambda: s.x(
            ["xdotool", "search", "--onlyvisible", "--class", "Xmessage"], check=False).split()[:1])[0]

    def take(self):
        self.s.x(["xdotool", "windowactivate", "--sync", self.window], check=False)


def settled(s, window, box):
    """The picture of `box` (on the screen) in `window` (the X window that holds it: a sheet's
    pixels are not in the root's picture) once two readings a moment apart agree (a few tries at
    most: a caret may blink in it)."""
    x, y, w, h = box
    info = s.x(["xwininfo", "-id", window])
    place = dict(line.strip().split(":", 1) for line in info.splitlines() if line.strip().startswith("Absolute upper-left"))
    left, top = int(place["Absolute upper-left X"]), int(place["Absolute upper-left Y"])
    last = None
    for _ in range(8):
        shot = s.capture("-id", window)
        if shot is None:
            raise Failure(f"xwd could not read the window {window}")
        crop = shot.crop(x - left, y - top, w, h)
        if last is not None and crop.rgb == last.rgb:
            return crop
        last = crop
        session.time.sleep(0.05)
    return last


def area(node):
    x, y, w, h = node.box
    left, top = max(0, x - MARGIN), max(0, y - MARGIN)
    right, bottom = min(session.SCREEN[0], x + w + MARGIN), min(session.SCREEN[1], y + h + MARGIN)
    return left, top, right - left, bottom - top


def focused_node(program, within=None):
    """The control that holds the keyboard, also where a container around it says it is not
    showing (which a reader's walk of the tree would not enter, but the focus event names): the
    showing tree is read first, the whole one, far slower, only when that finds none."""
    for showing_only in (True, False):
        found = [n for n in program.nodes(within, showing_only=showing_only)
                 if {"focused", "focusable", "showing"} <= n.states]
        if found:
            found.sort(key=lambda n: n.depth)
            return found[-1]
    return None


def holds(node):
    """Whether `node` holds the keyboard now: the one object read again, not the whole tree."""
    try:
        return "focused" in node.reader.node(node.owner, node.path).states
    except Failure:
        return False


class Walk:
    """The stops of one Tab chain, each checked for a look of its own while it holds the keyboard."""

    def __init__(self, s, program, elsewhere, where, within=None):
        self.s, self.program, self.elsewhere, self.where, self.within = s, program, elsewhere, where, within
        self.stops = []
        self.unseen = []

    def judge(self, node):
        """Whether `node`, holding the keyboard now, looks otherwise than when it does not."""
        box = area(node)
        if box[2] <= 2 * MARGIN or box[3] <= 2 * MARGIN:
            return None  # not on the screen
        window = self.s.x(["xdotool", "getactivewindow"]).strip()
        with_keyboard = settled(self.s, window, box)
        self.elsewhere.take()
        session.wait_for(f"{node} to lose the keyboard", lambda: not holds(node))
        without = settled(self.s, window, box)
        self.s.x(["xdotool", "windowactivate", "--sync", window], check=False)
        session.wait_for(f"the keyboard back on {node}", lambda: holds(node))
        if with_keyboard.rgb == without.rgb:
            name = re.sub(r"[^A-Za-z0-9]+", "-", f"{self.where}-{node.role}-{node.name}")[:80]
            with_keyboard.save_png(os.path.join(session.PICTURES, self.s.name, f"unseen-{name}.png"))
            return False
        return True

    def run(self):
        """Tab from where the keyboard is until it comes back to a stop met before."""
        seen = []
        for _ in range(LIMIT):
            self.s.key("Tab")
            node = session.wait_for("a stop of the keyboard", lambda: focused_node(self.program, self.within))
            if node.path in seen:
                break
            seen.append(node.path)
            why = reader.misfit(node)
            self.s.check(why is None, f"{self.where}: the keyboard met {why}")
            shows = self.judge(node)
            if shows is None:
                continue
            self.stops.append(node)
            if not shows:
                self.unseen.append(node)
        else:
            self.s.check(False, f"{self.where}: Tab did not come back to a stop met before in {LIMIT} presses")
        shown = len(self.stops) - len(self.unseen)
        sys.stderr.write(f"FOCUS {self.where}: {len(self.stops)} stops, {shown} show the keyboard\n")
        self.s.check(not self.unseen, f"{self.where}: {len(self.unseen)} of {len(self.stops)} stops look the same "
                                      "with and without the keyboard:\n    "
                     + "\n    ".join(f"{n.role} {n.name!r} at {n.box}" for n in self.unseen))
        return self


def screen(s, program, elsewhere, title):
    reader.open_screen(s, program, title)
    Walk(s, program, elsewhere, title).run()


def scenario():
    with Session("focus_visible") as s:
        s.prepare_home(onboarded=False)
        session.write_settled(f"{s.home}/Exports", FILES)
        uv = s.hold("uv", then='rm -rf "$HOME/.cache/uv/"*')
        program = s.launch()
        elsewhere = Elsewhere(s)
        scan = program.wait("push button", "Scan My Computer")
        s.activate(program)

        s.step("the first-run page")
        Walk(s, program, elsewhere, "Onboarding", within=reader.dialog(program)).run()
        s.click(scan)
        program.wait_report()
        s.activate(program)

        for title in reader.ROUTES:
            s.step(title)
            screen(s, program, elsewhere, title)

        s.step("the duplicates' question")
        reader.open_screen(s, program, "Duplicates")
        s.click(program.wait("push button", "Choose folder…"))
        s.choose_folder(program, f"{s.home}/Exports")
        program.wait("label", lambda n: n.startswith("Groups: 3"))
        for name in EXTRA:
            s.click(program.wait("check box", f"{s.home}/Exports/{name}", states=("enabled",)))
        s.click(program.wait("push button", f"Review selected copies ({len(EXTRA)})", states=("enabled",)))
        sheet = program.wait("dialog", "Move these duplicate archives to Trash?")
        Walk(s, program, elsewhere, "Duplicates' question", within=sheet).run()
        s.key("Escape")
        program.wait_gone("dialog", sheet.name)

        s.step("the clean-up's sheets")
        reader.open_screen(s, program, "Clean up")
        s.click(program.wait("push button", "Select safe only"))
        s.click(program.wait("push button", lambda n: CLEAN.fullmatch(n) is not None))
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Confirmation", within=sheet).run()
        here = focused_node(program, sheet)
        if here is None or not here.name.startswith("Remove "):
            reader.press_until(s, program, "Tab", lambda n: n.name.startswith("Remove "))
        s.key("Return")
        program.wait("label", lambda n: n.startswith("Removing "))
        session.wait_for("the clean-up at uv's cache", uv.asked)
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Cleaning", within=sheet).run()
        uv.release()
        program.wait("push button", "Done")
        sheet = reader.dialog(program)
        Walk(s, program, elsewhere, "Done", within=sheet).run()
        s.key("Escape")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

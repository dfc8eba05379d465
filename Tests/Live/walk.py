"""The walk of a Tab chain as a keyboard user sees it, for the live scenarios: at every stop the
keyboard must be somewhere a user sees it (inside the window, a stop taller than the window with
its top in it), the stop must look otherwise while it holds the keyboard than when it does not,
and nothing else in the window may look otherwise (a second ring, or a ring left behind).

One picture of the window is taken at each stop and compared with the one of the stop before:
between them only the ring that left and the ring that came may differ. Where that cannot tell
(the first stop, a page that scrolled, a stop inside the last one's box, something else that
changed), the keyboard is given to another window for a moment, which takes it from every control
of the program and scrolls nothing: the picture without it must differ from the picture with it
around the stop, and only there. Pictures of what fails are kept under the session's pictures.
The stop that holds the keyboard is the one a reader is told of (reader.FocusEvents), read alone;
the whole tree is read only where no such word comes."""

import os
import re
import sys
import time

import reader
import session
from session import Failure

# Beyond a control's box, where a ring drawn around it and a field's surface around its text may
# fall.
MARGIN = 16
# Beyond a control's box, where its own ring falls and no neighbour's: what must change as the
# keyboard comes and goes.
REACH = 6
# Tab presses before a walk gives up on coming back to where it began.
LIMIT = 160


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


def grown(box, by):
    x, y, w, h = box
    return x - by, y - by, w + 2 * by, h + 2 * by


def around(role, box):
    """Where the look of a stop of `role` and `box` may change with the keyboard: its box and the
    room of its ring around it, and for a text field the surface around its text, the
    magnifier and a shortcut's hint beside it included."""
    x, y, w, h = grown(box, MARGIN)
    side = 4 * MARGIN if role in ("text", "password text") else 0
    return x - side, y, w + 2 * side, h


def in_view(box, frame):
    """Whether a stop of `box` can be seen in the window of `frame` (both on the screen): wholly
    inside it, or, taller than half the window, across its width with its top in it."""
    x, y, w, h = box
    fx, fy, fw, fh = frame
    if w <= 0 or h <= 0 or x < fx or x + w > fx + fw or y < fy:
        return False
    return y + h <= fy + fh or (h > fh // 2 and y + 24 <= fy + fh)


class Window:
    """The X window that holds the keyboard during a walk, and pictures of it."""

    def __init__(self, s):
        self.s = s
        self.id = s.x(["xdotool", "getactivewindow"]).strip()
        info = s.x(["xwininfo", "-id", self.id])
        place = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        self.frame = (int(place["Absolute upper-left X"]), int(place["Absolute upper-left Y"]), int(place["Width"]),
                      int(place["Height"]))

    def picture(self):
        shot = self.s.shot(self.id, self.frame[2], self.frame[3])
        if shot is None:
            raise Failure(f"the window {self.id} could not be read")
        return shot

    def local(self, box):
        """`box` on the screen in the window's own coordinates."""
        return box[0] - self.frame[0], box[1] - self.frame[1], box[2], box[3]

    def activate(self):
        self.s.x(["xdotool", "windowactivate", "--sync", self.id], check=False)


class Walk:
    """The stops of one Tab chain, each checked for where it is and how it looks."""

    def __init__(self, s, program, elsewhere, where, within=None, events=None, page=None):
        self.s, self.program, self.elsewhere, self.where, self.within = s, program, elsewhere, where, within
        self.events = events
        self.page = page
        self.stops = []
        self.unseen = []
        self.out_of_view = []
        self.second = []
        self.stayed = []
        self.window = None
        self.last = None  # (node, picture) of the stop before
        self.definitive = 0  # stops judged with the keyboard given elsewhere

    def keep(self, picture, label):
        name = re.sub(r"[^A-Za-z0-9]+", "-", f"{self.where}-{label}")[:90]
        picture.save_png(os.path.join(session.PICTURES, self.s.name, f"{name}.png"))

    def without_keyboard(self, node):
        """The window's picture while another window has the keyboard, and then again with it
        back on `node`."""
        self.elsewhere.take()
        session.wait_for(f"{node} to lose the keyboard", lambda: not holds(node))
        without = self.settled()
        self.window.activate()
        session.wait_for(f"the keyboard back on {node}", lambda: holds(node))
        return without, self.settled()

    def settled(self):
        """The window's picture once two taken a moment apart agree (a few tries at most: a caret
        may blink in it)."""
        last = None
        for _ in range(6):
            shot = self.window.picture()
            if last is not None and shot.pixels() == last.pixels():
                return shot
            last = shot
            time.sleep(0.05)
        return last

    def judge(self, node, picture=None):
        """Whether `node`, holding the keyboard now, looks otherwise than when it does not, with
        nothing else in its window looking otherwise; with `picture`, the window's picture taken
        at this stop, first by comparing it with the stop before. Notes what fails."""
        if self.window is None:
            self.window = Window(self.s)
        box = self.window.local(node.box)
        area = around(node.role, box)
        if self.last is not None and picture is not None:
            before_node, before = self.last
            before_box = self.window.local(before_node.box)
            before_area = around(before_node.role, before_box)
            for attempt in range(2):
                if attempt:
                    time.sleep(0.1)  # not drawn yet, maybe
                    picture = self.window.picture()
                if picture.changes_outside(before, [area, before_area]) is not None:
                    continue  # something else changed: a page that scrolled, or a second ring
                came = picture.differs_in(before, area, without=grown(before_box, REACH))
                went = picture.differs_in(before, before_area, without=grown(box, REACH))
                if came and went:
                    return True, picture
                if attempt and not went:
                    self.stayed.append(before_node)
                    self.keep(picture, f"stayed-{before_node.role}-{before_node.name}")
        self.definitive += 1
        without, with_keyboard = self.without_keyboard(node)
        shows = with_keyboard.differs_in(without, area)
        elsewhere = with_keyboard.changes_outside(without, [area])
        if elsewhere is not None:
            # What changes by itself (a spinner) is no ring: taken again, it changes again.
            again = self.window.picture()
            moving = again.changes_outside(with_keyboard, [area])
            if moving is None or not _overlaps(moving, elsewhere):
                self.second.append((node, elsewhere))
                self.keep(with_keyboard, f"second-ring-{node.role}-{node.name}")
        if not shows:
            self.keep(with_keyboard, f"unseen-{node.role}-{node.name}")
        return shows, with_keyboard

    def frames_nothing(self, what):
        """Checks that nothing in the window shows the keyboard's place now, after `what` (a click,
        the program putting the keyboard somewhere): its picture with the keyboard and without it
        are alike."""
        if self.window is None:
            self.window = Window(self.s)
        with_keyboard = self.settled()
        self.elsewhere.take()
        session.wait_for("the other window to take the keyboard", lambda: self.s.x(
            ["xdotool", "getactivewindow"], check=False).strip() != self.window.id)
        without = self.settled()
        self.window.activate()
        box = with_keyboard.changes_outside(without, [])
        if box is not None and box[2] <= 2:
            box = None  # a text field's caret, which shows in the window that has the keyboard
        if box is not None:
            self.keep(with_keyboard, f"framed-after-{what}")
        self.s.check(box is None, f"{self.where}: after {what}, something shows the keyboard's place at "
                                  f"{box and (self.window.frame[0] + box[0], self.window.frame[1] + box[1], box[2], box[3])}")

    def land(self, since):
        """The stop the keyboard reached after the first `since` focus words."""
        node = self.events.landing(self.program, since) if self.events else None
        if node is None:
            node = session.wait_for("a stop of the keyboard", lambda: focused_node(self.program, self.within))
        elif self.within is not None and not self.inside(node):
            node = session.wait_for("a stop of the keyboard", lambda: focused_node(self.program, self.within))
        # The page may still be scrolling it into view: read until it stands still.
        for _ in range(10):
            again = node.reader.node(node.owner, node.path)
            if again.box == node.box:
                break
            node = again
            time.sleep(0.05)
        return node

    def check_order(self):
        """On a screen of the window (`page`, the role and name of its page, given): the screen's
        stops come in one run, its page first, before Tab leaves for the window's other parts: a
        part made after the rest of the window does not wait until after them, and what holds
        the parts comes before them."""
        if not self.page:
            return
        pages = [n for n in self.stops if (n.role, n.name) == self.page]
        if not self.s.check(pages, f"{self.where}: Tab never stops on the page {self.page}"):
            return
        page = pages[0].box
        inside = [_centre_in(n.box, page) for n in self.stops]
        # Runs of the screen's stops, round the chain.
        runs = sum(1 for i, here in enumerate(inside) if here and not inside[i - 1])
        if all(inside):
            runs = 1
        at = self.stops.index(pages[0])
        chain = "\n    ".join(f"{'screen' if i else 'window'}: {n.role} {n.name!r}" for n, i in zip(self.stops, inside))
        self.s.check(runs == 1, f"{self.where}: the screen's stops come in {runs} runs, with the window's other "
                                f"parts between them:\n    {chain}")
        self.s.check(runs != 1 or not inside[at - 1], f"{self.where}: the page comes after the parts it holds:\n    "
                                                      f"{chain}")

    def inside(self, node):
        if not hasattr(self, "_inside"):
            self._inside = {n.path for n in self.program.nodes(self.within, showing_only=False)}
        if node.path not in self._inside:
            self._inside = {n.path for n in self.program.nodes(self.within, showing_only=False)}
        return node.path in self._inside

    def run(self):
        """Tab from where the keyboard is until it comes back to a stop met before."""
        seen = []
        for _ in range(LIMIT):
            since = self.events.heard() if self.events else 0
            started = time.monotonic()
            self.s.key("Tab")
            node = self.land(since)
            if session.TRACE:
                sys.stderr.write(f"    landed on {node.role} {node.name!r} in {time.monotonic() - started:.2f}s\n")
            if node.path in seen:
                break
            seen.append(node.path)
            why = reader.misfit(node)
            self.s.check(why is None, f"{self.where}: the keyboard met {why}")
            self.stops.append(node)
            if self.window is None:
                self.window = Window(self.s)
            if not in_view(node.box, self.window.frame):
                self.out_of_view.append(node)
                self.keep(self.window.picture(), f"out-of-view-{node.role}-{node.name}")
                self.last = None
                continue
            shows, picture = self.judge(node, self.window.picture())
            self.last = (node, picture)
            if not shows:
                self.unseen.append(node)
        else:
            self.s.check(False, f"{self.where}: Tab did not come back to a stop met before in {LIMIT} presses")
        shown = len(self.stops) - len(self.unseen) - len(self.out_of_view)
        sys.stderr.write(f"FOCUS {self.where}: {len(self.stops)} stops, {shown} show the keyboard, "
                         f"{len(self.out_of_view)} out of view\n")
        if session.TRACE:
            sys.stderr.write(f"    {self.definitive} judged with the keyboard given elsewhere\n")
        self.s.check(not self.out_of_view, f"{self.where}: {len(self.out_of_view)} of {len(self.stops)} stops hold "
                                           f"the keyboard out of the window {self.window and self.window.frame}:\n    "
                     + "\n    ".join(f"{n.role} {n.name!r} at {n.box}" for n in self.out_of_view))
        self.s.check(not self.unseen, f"{self.where}: {len(self.unseen)} of {len(self.stops)} stops look the same "
                                      "with and without the keyboard:\n    "
                     + "\n    ".join(f"{n.role} {n.name!r} at {n.box}" for n in self.unseen))
        self.s.check(not self.second, f"{self.where}: at {len(self.second)} stops something else in the window "
                                      "looks otherwise while the keyboard is on the stop (a second ring):\n    "
                     + "\n    ".join(f"{n.role} {n.name!r} at {n.box}: also at {self.window.frame[0] + b[0]}, "
                                     f"{self.window.frame[1] + b[1]}, {b[2]} x {b[3]}" for n, b in self.second))
        self.check_order()
        self.s.check(not self.stayed, f"{self.where}: {len(self.stayed)} stops still look as if they held the "
                                      "keyboard once it left them:\n    "
                     + "\n    ".join(f"{n.role} {n.name!r} at {n.box}" for n in self.stayed))
        return self


def _centre_in(box, area):
    x, y = box[0] + box[2] // 2, box[1] + box[3] // 2
    return area[0] <= x < area[0] + area[2] and area[1] <= y < area[1] + area[3]


def _overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]

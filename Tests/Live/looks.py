"""What the screen shows as a person reads it: text against what lies behind it, by pixels.

Contrast is WCAG's: the ratio of the relative luminances of two colours, each plus 0.05, the
lighter over the darker; ordinary text needs at least 4.5:1. A picture of a piece of text (a
field, a menu item, a dialog) is read as its ground, the colour most of its pixels have, and its
ink, the colour of its third pixel furthest in contrast from that ground: the cores of the
letters' strokes, while a stray pixel or two decide nothing. A field is read without the
keyboard in it, as its caret would count as ink.

Menus and other popups are windows of their own that the window manager does not manage: they
are not in the screen's picture of session.py, and are read here window by window.
"""

import os

import session
from session import SCREEN, Failure, wait_for

TEXT = 4.5  # the least contrast for ordinary text
DARK = 0.05  # the highest relative luminance of a ground that reads as dark (#3A3A3A is about 0.04)
# Roles of the sidebar's rows, which name the screen each one shows.
ROUTE_ROLES = ("check box", "page tab", "radio button", "push button", "list item")


def luminance(colour):
    """WCAG's relative luminance of an sRGB colour (r, g, b), 0 to 1."""
    def linear(channel):
        c = channel / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def hex_colour(colour):
    return "#%02X%02X%02X" % tuple(colour)


class Reading:
    """A picture of text read as its ground, its ink and their contrast."""

    def __init__(self, picture, rank=3):
        counts = picture.colours()
        if not counts:
            raise Failure("an empty picture has no text to read")
        self.ground = max(counts, key=counts.get)
        furthest = sorted(counts, key=lambda c: contrast(c, self.ground), reverse=True)
        seen = 0
        for colour in furthest:
            seen += counts[colour]
            if seen >= rank:
                break
        self.ink = colour
        self.ratio = contrast(self.ink, self.ground)

    @property
    def dark(self):
        return luminance(self.ground) < DARK

    @property
    def light(self):
        return luminance(self.ground) > 1 - DARK * 4

    def __repr__(self):
        return f"{hex_colour(self.ink)} on {hex_colour(self.ground)} at {self.ratio:.2f}:1"


def read(picture, box, origin=(0, 0)):
    """The reading of `box` (x, y, width, height on the screen) in `picture`, whose top-left
    corner stands at `origin` on the screen."""
    x, y, w, h = box
    return Reading(picture.crop(x - origin[0], y - origin[1], w, h))


def popups(s, program):
    """The program's windows that the window manager leaves alone (open menus, popups), each as
    (box on the screen, its picture)."""
    out = []
    for window in program.shown_windows():
        info = s.x(["xwininfo", "-id", window], check=False)
        if "Override Redirect State: yes" not in info:
            continue
        place = {k.strip(): v.strip() for k, v in (line.split(":", 1) for line in info.splitlines() if ":" in line)}
        box = (int(place["Absolute upper-left X"]), int(place["Absolute upper-left Y"]), int(place["Width"]),
               int(place["Height"]))
        picture = s.capture("-id", window)
        if picture is not None:
            out.append((box, picture))
    return out


def screen(s, program, label=None):
    """What the screen shows now with the program's open menus and popups laid in their places;
    kept as a PNG beside the session's other pictures when `label` is given."""
    picture = s.screenshot()
    for (x, y, _, _), shot in popups(s, program):
        picture.paste(shot, x, y)
    if label:
        s.pictures += 1
        picture.save_png(os.path.join(session.PICTURES, s.name, f"{s.pictures:02d}-{label}.png"))
    return picture


def on_screen(box):
    x, y, w, h = box
    return w > 0 and h > 0 and x >= 0 and y >= 0 and x + w <= SCREEN[0] and y + h <= SCREEN[1]


def go_to(s, program, title):
    """Shows the screen `title` with a click on its sidebar row, whatever role the row plays."""
    rows = wait_for(f"the sidebar row {title!r}",
                    lambda: sorted((n for n in program.find_all(name=title) if n.role in ROUTE_ROLES),
                                   key=lambda n: ROUTE_ROLES.index(n.role)))
    row = rows[0]
    s.click(row)
    return program.wait_screen(title)

"""One live test's own desktop, and the real program on it.

A `Session` starts, for one test and nothing else: an X server (Xvfb on a display it picks
itself), the openbox window manager, a private session bus with the accessibility bus that
at-spi2-core's launcher starts on it (accessibility switched on, as a screen reader does), the
stand-ins of the desktop services a test must control (standins.py: the portal's colour scheme
and a notification recorder) and a temporary home. It then runs the built program as its own
process (QT_QPA_PLATFORM=xcb) and drives it as a person and a screen reader do: controls found
in the accessibility tree by role and name, real pointer and key input with xdotool at the
places the tree reports, screenshots with xwd read as pixels. Every wait is for a state, never a
fixed time. Everything started is ended, by its process id, and the temporary folder removed.

Only the program sees the temporary home; the window manager and the buses keep their own
folders beside it, so nothing but the program writes there.
"""

import contextlib
import ctypes
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import traceback
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("PLENWICK_BUILD_DIR") or os.path.join(SOURCE, "build")
PROGRAM = os.environ.get("PLENWICK_PROGRAM") or os.path.join(BUILD, "bin", "plenwick")
PICTURES = os.environ.get("PLENWICK_LIVE_PICTURES") or os.path.join(BUILD, "test-pictures", "live")
# How long any one awaited state may take, under a loaded machine. A state that comes at all
# comes within a few seconds; this only bounds a test that would otherwise hang.
PATIENCE = float(os.environ.get("PLENWICK_LIVE_PATIENCE", "60"))
SCREEN = (1600, 1000)
# The search path of everything a session starts: the system's own programs, none of a user's.
SYSTEM_PATH = "/usr/local/bin:/usr/bin:/bin"
# Tells how long each wait and each reading of the tree took.
TRACE = bool(os.environ.get("PLENWICK_LIVE_TRACE"))


class Failure(AssertionError):
    pass


_LIBC = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _ends_with_the_test():
    """Run in each child before its program: the child is killed when the test process ends,
    however it ends (ctest kills a test at its timeout), so no server, bus or program is left."""
    _LIBC.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def wait_for(what, condition, timeout=None, interval=0.1):
    """The first true value of `condition()`, polled until `timeout` seconds have passed.

    Errors raised by the condition count as "not yet" (an accessible object can go away while it
    is read); the last one is told when the wait fails."""
    started = time.monotonic()
    deadline = started + (PATIENCE if timeout is None else timeout)
    last = None
    while True:
        try:
            value = condition()
            if value:
                if TRACE:
                    sys.stderr.write(f"    waited {time.monotonic() - started:.2f}s for {what}\n")
                return value
        except Failure:
            raise
        except Exception as error:  # noqa: BLE001 - see above
            last = error
        if time.monotonic() > deadline:
            detail = f" (last error: {last!r})" if last is not None else ""
            raise Failure(f"timed out waiting for {what}{detail}")
        time.sleep(interval)


def within(seconds, condition):
    """Whether `condition()` comes true within `seconds`, for a check that lets the scenario go
    on when it fails."""
    try:
        return bool(wait_for("a checked state", condition, timeout=seconds))
    except Failure:
        return False


# --- Pictures -----------------------------------------------------------------------------------

class Comparable:
    """What two pictures of one window, taken at two moments, are compared by: where they differ.
    A subclass holds `width`, `height` and its pixels, `bpp` bytes each, row after row, in
    `pixels()`."""

    def differs_in(self, other, box, without=None):
        """Whether `other`, a picture of the same size, differs from this one inside `box` (x, y,
        width, height in the picture), leaving out what also lies in the box `without`."""
        mine, theirs, bpp = self.pixels(), other.pixels(), self.bpp
        x0, y0, x1, y1 = _clipped(box, self.width, self.height)
        cut = _clipped(without, self.width, self.height) if without else None
        for y in range(y0, y1):
            spans = [(x0, x1)]
            if cut and cut[1] <= y < cut[3]:
                spans = [(x0, min(x1, cut[0])), (max(x0, cut[2]), x1)]
            row = y * self.width
            for left, right in spans:
                if left < right and mine[(row + left) * bpp:(row + right) * bpp] != theirs[(row + left) * bpp:(row + right) * bpp]:
                    return True
        return False

    def changes_outside(self, other, boxes):
        """Where `other`, a picture of the same size, differs from this one outside all of
        `boxes` (x, y, width, height in the picture): the box around those differences, or None."""
        mine, theirs, bpp = self.pixels(), other.pixels(), self.bpp
        width = self.width
        kept = [_clipped(b, self.width, self.height) for b in boxes]
        found = None
        stride = width * bpp
        for y in range(self.height):
            start = y * stride
            if mine[start:start + stride] == theirs[start:start + stride]:
                continue
            # The parts of the row that no box covers.
            covered = sorted((b[0], b[2]) for b in kept if b[1] <= y < b[3])
            spans, at = [], 0
            for left, right in covered:
                if left > at:
                    spans.append((at, left))
                at = max(at, right)
            if at < width:
                spans.append((at, width))
            for left, right in spans:
                a = mine[start + left * bpp:start + right * bpp]
                b = theirs[start + left * bpp:start + right * bpp]
                if a == b:
                    continue
                first = next(i for i in range(0, len(a), bpp) if a[i:i + bpp] != b[i:i + bpp]) // bpp + left
                last = next(i for i in range(len(a) - bpp, -1, -bpp) if a[i:i + bpp] != b[i:i + bpp]) // bpp + left
                if found is None:
                    found = [first, y, last + 1, y + 1]
                else:
                    found = [min(found[0], first), found[1], max(found[2], last + 1), y + 1]
        return None if found is None else (found[0], found[1], found[2] - found[0], found[3] - found[1])


class Picture(Comparable):
    """An RGB picture: what the X server shows, read from xwd's dump."""

    bpp = 3

    def pixels(self):
        return self.rgb

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = bytearray(rgb)  # 3 bytes a pixel, rows top to bottom

    @staticmethod
    def from_xwd(data):
        fields = struct.unpack(">25I", data[:100])
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order, _unit, _bit_order,
         _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_per_rgb,
         _entries, colours) = fields[:20]
        size = bits_per_pixel // 8
        if pixmap_format != 2 or size not in (3, 4) or (red_mask, green_mask, blue_mask) != (0xFF0000, 0xFF00, 0xFF):
            raise Failure(f"unexpected xwd picture: format {pixmap_format}, {bits_per_pixel} bits, "
                          f"masks {red_mask:x} {green_mask:x} {blue_mask:x}")
        start = header_size + colours * 12
        pixels = data[start:start + bytes_per_line * height]
        if bytes_per_line != width * size:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * size] for y in range(height))
        # Pixels 0xRRGGBB in the server's byte order, 3 or 4 bytes each.
        if byte_order == 0:
            r, g, b = 2, 1, 0
        else:
            r, g, b = size - 3, size - 2, size - 1
        rgb = bytearray(width * height * 3)
        rgb[0::3] = pixels[r::size]
        rgb[1::3] = pixels[g::size]
        rgb[2::3] = pixels[b::size]
        return Picture(width, height, rgb)

    def crop(self, x, y, width, height):
        x, y = max(0, int(x)), max(0, int(y))
        width, height = min(int(width), self.width - x), min(int(height), self.height - y)
        rows = [self.rgb[((y + row) * self.width + x) * 3:((y + row) * self.width + x + width) * 3]
                for row in range(height)]
        return Picture(width, height, b"".join(rows))

    def paste(self, other, x, y):
        """Lays `other` over this picture with its top-left corner at (x, y), clipped."""
        for row in range(other.height):
            target = y + row
            if not 0 <= target < self.height:
                continue
            left, right = max(0, x), min(self.width, x + other.width)
            if left >= right:
                continue
            start = (target * self.width + left) * 3
            source = (row * other.width + (left - x)) * 3
            self.rgb[start:start + (right - left) * 3] = other.rgb[source:source + (right - left) * 3]

    def colours(self):
        """How many pixels have each colour, as {(r, g, b): count}."""
        counts = {}
        view = memoryview(self.rgb)
        for i in range(0, len(self.rgb), 3):
            key = bytes(view[i:i + 3])
            counts[key] = counts.get(key, 0) + 1
        return {tuple(k): v for k, v in counts.items()}

    def luminance(self):
        """The mean luminance, 0 (black) to 255 (white)."""
        total = self.width * self.height or 1
        r = sum(self.rgb[0::3]) / total
        g = sum(self.rgb[1::3]) / total
        b = sum(self.rgb[2::3]) / total
        return 0.2126 * r + 0.7152 * g + 0.0722 * b

    def save_png(self, path):
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))
        png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png)


class Shot(Comparable):
    """A window's pixels as the X server gives them (4 bytes each, blue, green, red and a fourth),
    taken in this process: far cheaper than xwd, for pictures that are only compared. picture()
    makes an RGB Picture of it to keep or read colours."""

    bpp = 4

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixels(self):
        return self.data

    def picture(self):
        rgb = bytearray(self.width * self.height * 3)
        rgb[0::3] = self.data[2::4]
        rgb[1::3] = self.data[1::4]
        rgb[2::3] = self.data[0::4]
        return Picture(self.width, self.height, rgb)

    def save_png(self, path):
        self.picture().save_png(path)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class Screen:
    """This process's own connection to the session's X server, to read windows' pixels."""

    _ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.failed = False
        # Xlib's own handler ends the process on an error (a window gone meanwhile).
        self._handler = self._ERROR_HANDLER(self._error)
        self.x11.XSetErrorHandler(self._handler)
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            raise Failure(f"could not open the display {display}")

    def _error(self, _display, _event):
        self.failed = True
        return 0

    def shot(self, window, width, height):
        """The pixels of `window` (an X window id), `width` by `height`; None where it cannot be
        read (gone, or not shown)."""
        self.failed = False
        image = self.x11.XGetImage(self.display, int(window, 0) if isinstance(window, str) else window, 0, 0,
                                   width, height, 0xFFFFFFFF, 2)  # ZPixmap
        self.x11.XSync(self.display, 0)
        if self.failed or not image:
            return None
        try:
            content = image.contents
            if content.bits_per_pixel != 32:
                return None
            stride = content.bytes_per_line
            raw = ctypes.string_at(content.data, stride * content.height)
            if stride != content.width * 4:
                raw = b"".join(raw[y * stride:y * stride + content.width * 4] for y in range(content.height))
            return Shot(content.width, content.height, raw)
        finally:
            self.x11.XFree(image.contents.data)
            self.x11.XFree(image)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None


def _clipped(box, width, height):
    """`box` (x, y, width, height) as (left, top, right, bottom) inside a picture of that size."""
    x, y, w, h = (int(v) for v in box)
    return max(0, x), max(0, y), min(width, x + w), min(height, y + h)


# --- Accessibility ------------------------------------------------------------------------------

ROOT_PATH = "/org/a11y/atspi/accessible/root"
ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Node:
    """One accessible object as read at one moment: role, name, states, place on the screen."""

    def __init__(self, reader, owner, path, depth):
        self.reader = reader
        self.owner = owner  # the program's name on the accessibility bus
        self.path = path
        self.depth = depth
        self.role = ""
        self.name = ""
        self.states = set()
        self.box = (0, 0, 0, 0)
        self.children = []
        self.parent_path = None

    @property
    def centre(self):
        x, y, w, h = self.box
        return x + w // 2, y + h // 2

    def call(self, interface, method, *args, signature=None):
        return self.reader.call(self.owner, self.path, interface, method, *args, signature=signature)

    def parent(self):
        return self.reader.node(self.owner, self.parent_path, self.depth - 1)

    def description(self):
        return str(self.call(PROPERTIES, "Get", ACCESSIBLE, "Description", signature="ss"))

    def text(self):
        try:
            return str(self.call("org.a11y.atspi.Text", "GetText", 0, -1, signature="ii"))
        except Exception:  # noqa: BLE001 - no such interface
            return None

    def __repr__(self):
        return f"<{self.role} {self.name!r} {sorted(self.states)} {self.box}>"


def matches(node, role=None, name=None, states=()):
    if role is not None and node.role != role:
        return False
    if name is not None:
        if callable(name):
            if not name(node.name):
                return False
        elif node.name != name:
            return False
    return all(state in node.states for state in states)


def pick(nodes, role=None, name=None, states=()):
    """The one object of `nodes` of `role` and `name`, or None (see Program.find)."""
    found = [n for n in nodes if matches(n, role, name, states)]
    if len(found) > 1:
        raise Failure(f"{len(found)} objects of role {role!r} named {name!r}: {found}")
    return found[0] if found else None


class AtSpi:
    """The accessibility bus as a screen reader reads it, over AT-SPI's own D-Bus interfaces.

    A program answers one question at a time on its interface thread, so reading a tree object by
    object, each waiting for the last, takes seconds; here every question of one level of the tree
    goes out at once and the answers are gathered as they come."""

    def __init__(self, address):
        import dbus
        import dbus.mainloop.glib
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        self.dbus = dbus
        self.GLib = GLib
        self.Atspi = Atspi
        self.bus = dbus.bus.BusConnection(address, mainloop=dbus.mainloop.glib.DBusGMainLoop())
        self.roles = {}
        self.state_names = {}

    def call(self, owner, path, interface, method, *args, signature=None):
        return self.bus.call_blocking(owner, path, interface, method, signature, args, timeout=PATIENCE)

    def role_name(self, number):
        if number not in self.roles:
            self.roles[number] = self.Atspi.role_get_name(self.Atspi.Role(number))
        return self.roles[number]

    def states_of(self, words):
        out = set()
        for w, word in enumerate(words):
            for bit in range(32):
                if int(word) >> bit & 1:
                    number = w * 32 + bit
                    if number not in self.state_names:
                        try:
                            self.state_names[number] = self.Atspi.StateType(number).value_nick
                        except ValueError:
                            self.state_names[number] = str(number)
                    out.add(self.state_names[number])
        return out

    def owner_of(self, pid):
        """The accessibility bus name of the program with process `pid`, or None."""
        children = self.call("org.a11y.atspi.Registry", ROOT_PATH, ACCESSIBLE, "GetChildren")
        for owner, _ in children:
            try:
                found = self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "GetConnectionUnixProcessID", owner)
            except self.dbus.DBusException:
                continue
            if int(found) == pid:
                return str(owner)
        return None

    def node(self, owner, path, depth=0):
        """One object read alone."""
        return self.read(owner, path, depth, descend=False)[path]

    def tree(self, owner, path=ROOT_PATH, showing_only=True):
        """Every object below `path`, depth first. Objects that are not showing, and all below
        them, are left out unless asked for: they are not there for a user."""
        nodes = self.read(owner, path, -1, descend=True, showing_only=showing_only)
        out = []

        def collect(node):
            for child in node.children:
                child = nodes.get(child)
                if child is None or child.gone or (showing_only and "showing" not in child.states):
                    continue
                out.append(child)
                collect(child)
        collect(nodes[path])
        return out

    def read(self, owner, path, depth, descend, showing_only=True):
        """The object at `path` (and, with `descend`, all below it) as {path: Node}. At a depth
        below 0 the object is only the start of the reading: its children are all read."""
        loop = self.GLib.MainLoop()
        nodes = {}
        pending = [0]

        def ask(node, interface, method, args, signature, on_reply):
            pending[0] += 1

            def answered(*values):
                on_reply(*values)
                finish()

            def failed(_):
                node.gone = True  # it went away while it was read: left out
                finish()

            def finish():
                pending[0] -= 1
                if pending[0] == 0:
                    loop.quit()
            self.bus.call_async(owner, node.path, interface, method, signature, args, answered, failed,
                                timeout=PATIENCE)

        def visit(path, depth, parent):
            node = Node(self, owner, path, depth)
            node.parent_path, node.gone, node.known = parent, False, set()
            nodes[path] = node
            start = depth < 0

            def settle(fact):
                node.known.add(fact)
                if descend and node.known == {"children", "states"} and not node.gone:
                    if start or not showing_only or "showing" in node.states:
                        for child in node.children:
                            visit(child, depth + 1, path)

            def children(refs):
                node.children = [str(p) for _, p in refs]
                settle("children")

            def states(words):
                node.states = self.states_of(words)
                settle("states")

            def role(number):
                node.role = self.role_name(int(number))

            def name(value):
                node.name = str(value)

            def extents(box):
                node.box = tuple(int(v) for v in box)

            ask(node, ACCESSIBLE, "GetChildren", (), None, children)
            ask(node, ACCESSIBLE, "GetState", (), None, states)
            if not start:
                ask(node, ACCESSIBLE, "GetRole", (), None, role)
                # One property at a time: Qt 6.4 dies on GetAll of this interface.
                ask(node, PROPERTIES, "Get", (ACCESSIBLE, "Name"), "ss", name)
                ask(node, "org.a11y.atspi.Component", "GetExtents", (0,), "u", extents)

        visit(path, depth, None)
        timer = self.GLib.timeout_add(int(PATIENCE * 1000), loop.quit)
        loop.run()
        self.GLib.source_remove(timer)
        if pending[0]:
            raise Failure("the program did not answer on the accessibility bus")
        return nodes


# --- The session --------------------------------------------------------------------------------

class Program:
    """One run of the built program in the session."""

    def __init__(self, session, process, log):
        self.session = session
        self.process = process
        self.pid = process.pid
        self.log = log
        self.owner = None

    def running(self):
        return self.process.poll() is None

    def exit_code(self, timeout=None):
        try:
            return self.process.wait(timeout=PATIENCE if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program {self.pid} did not end") from None

    def signal(self, number):
        if self.running():
            os.kill(self.pid, number)

    def output(self):
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def application(self):
        """The program's name on the accessibility bus, once it is there."""
        def found():
            owner = self.session.atspi.owner_of(self.pid)
            if owner is None and not self.running():
                raise Failure(f"the program ended with {self.process.returncode}:\n{self.output()}")
            return owner
        if self.owner is None:
            self.owner = wait_for(f"program {self.pid} on the accessibility bus", found)
        return self.owner

    def nodes(self, within=None, showing_only=True):
        """Every accessible object of the program (or below `within`), depth first. Only those
        that are showing, unless asked otherwise: hidden ones do not count for a user."""
        if not self.running():
            raise Failure(f"the program ended with {self.process.returncode} (a negative code is the "
                          f"signal that ended it):\n{self.output()[-3000:]}")
        owner = self.application()
        path = within.path if isinstance(within, Node) else ROOT_PATH
        started = time.monotonic()
        nodes = self.session.atspi.tree(owner, path, showing_only)
        if TRACE:
            sys.stderr.write(f"      read {len(nodes)} objects in {time.monotonic() - started:.2f}s\n")
        return nodes

    def find_all(self, role=None, name=None, states=(), within=None, showing_only=True):
        return [n for n in self.nodes(within, showing_only) if matches(n, role, name, states)]

    def find(self, role=None, name=None, states=(), within=None):
        """The one showing object of `role` and `name` (None when there is none); more than one
        is a failure, since a user could not tell them apart."""
        found = self.find_all(role, name, states, within)
        if len(found) > 1:
            raise Failure(f"{len(found)} objects of role {role!r} named {name!r}: {found}")
        return found[0] if found else None

    def wait(self, role=None, name=None, states=(), within=None, timeout=None, what=None):
        """The one showing object of `role` and `name` once there is one. `what` tells a failure
        what was awaited where `name` is a test, whose own text says nothing."""
        if what is None:
            what = f"{role or 'object'} {'named by a test' if callable(name) else repr(name)}"
            what += f" {list(states)}" if states else ""
        return wait_for(what, lambda: self.find(role, name, states, within), timeout)

    def wait_gone(self, role=None, name=None, within=None, timeout=None):
        wait_for(f"{role or 'object'} {name!r} to go", lambda: self.find(role, name, (), within) is None, timeout)

    def window(self):
        """The program's main window as the accessibility tree reports it."""
        return self.wait("frame", lambda n: n.endswith("Plenwick"))

    def wait_screen(self, title, timeout=None):
        """The main window once it shows the screen `title` ("Clean up" for "Clean up — Plenwick")."""
        return self.wait("frame", f"{title} — Plenwick", timeout=timeout)

    def wait_report(self, timeout=None):
        """The overview once a scan has published its report."""
        return self.wait("label", "What can go", timeout=timeout)

    def shown_windows(self):
        """The program's top-level windows that the X server shows now."""
        out = []
        for window in self.x_windows():
            info = self.session.x(["xwininfo", "-id", window], check=False)
            if "IsViewable" in info:
                out.append(window)
        return out

    def x_windows(self):
        out = self.session.x(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)], check=False)
        return [w for w in out.split()]

    def dump(self):
        return "\n".join("  " * n.depth + repr(n) for n in self.nodes(showing_only=False))


# Sessions started and not yet closed.
OPEN_SESSIONS = []
SESSION_PREFIX = "plenwick-live-"


def process_identity(pid):
    """The process `pid` told apart from a later one with the same number: its id and start
    time; empty when there is no such process."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f"{pid} {f.read().rsplit(')', 1)[1].split()[19]}"
    except (OSError, IndexError):
        return ""


def remove_abandoned_sessions():
    """Removes the folders of sessions whose test process is gone without ending them (a test
    killed at its timeout); its servers and program went with it."""
    folder = tempfile.gettempdir()
    for name in os.listdir(folder):
        if not name.startswith(SESSION_PREFIX):
            continue
        path = os.path.join(folder, name)
        try:
            with open(os.path.join(path, "owner")) as f:
                owner = f.read()
        except OSError:
            continue  # being made, or not a session's
        if owner and process_identity(owner.split()[0]) != owner:
            shutil.rmtree(path, ignore_errors=True)


class Session:
    def __init__(self, name, scheme=None, old_portal=False, tray=False):
        """`scheme`: the desktop's colour-scheme preference as the portal stand-in answers it
        (1 dark, 2 light, None unset); `old_portal`: a portal that predates ReadOne; `tray`: a
        panel that shows tray items (openbox shows none), as the stand-ins' watcher."""
        self.name = name
        self.scheme = scheme
        self.old_portal = old_portal
        self.tray = tray
        self.processes = []
        self.programs = []
        self.failures = []
        self.pictures = 0
        self.started = time.monotonic()

    # -- life ----------------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, kind, error, trace):
        if error is not None and self.programs:
            sys.stderr.write(f"--- program output ---\n{self.programs[-1].output()}\n")
        self.close()
        return False

    def start(self):
        OPEN_SESSIONS.append(self)
        shutil.rmtree(os.path.join(PICTURES, self.name), ignore_errors=True)
        remove_abandoned_sessions()
        self.root = tempfile.mkdtemp(prefix=f"{SESSION_PREFIX}{self.name}-")
        with open(self.path("owner"), "w") as f:
            f.write(process_identity(os.getpid()))
        self.home = self.path("home")
        self.runtime = self.path("run")
        self.side = self.path("side")  # the home of everything but the program
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.side)
        self.start_x()
        self.start_window_manager()
        self.start_bus()
        self.start_accessibility()
        self.start_standins()

    def close(self):
        if self in OPEN_SESSIONS:
            OPEN_SESSIONS.remove(self)
        if getattr(self, "_screen", None) is not None:
            self._screen.close()
            self._screen = None
        for program in self.programs:
            if program.running():
                program.signal(signal.SIGKILL)
                program.process.wait()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        root = getattr(self, "root", None)
        if root and os.path.isdir(root):
            shutil.rmtree(root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def spawn(self, argv, env=None, **kwargs):
        process = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, preexec_fn=_ends_with_the_test, **kwargs)
        self.processes.append(process)
        return process

    def side_environment(self):
        return {
            "PATH": SYSTEM_PATH,
            "HOME": self.side,
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": self.side,
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
            **({"DBUS_SESSION_BUS_ADDRESS": self.bus} if hasattr(self, "bus") else {}),
        }

    def start_x(self):
        read, write = os.pipe()
        log = open(self.path("xvfb.log"), "w")
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write,), stdout=log, stderr=log)
        os.close(write)
        number = b""
        deadline = time.monotonic() + PATIENCE
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                os.close(read)
                with open(self.path("xvfb.log")) as f:
                    raise Failure(f"Xvfb gave no display:\n{f.read()}")
            number += chunk
        os.close(read)
        self.display = f":{number.decode().strip()}"

    def x(self, argv, check=True, env=None):
        result = subprocess.run(argv, env={**self.side_environment(), **(env or {})}, capture_output=True,
                                text=True, timeout=PATIENCE)
        if check and result.returncode != 0:
            raise Failure(f"{argv} failed with {result.returncode}: {result.stderr}")
        return result.stdout

    def start_window_manager(self):
        log = open(self.path("openbox.log"), "w")
        self.spawn(["openbox", "--sm-disable"], env=self.side_environment(), stdout=log, stderr=log)
        wait_for("the window manager",
                 lambda: "window id" in self.x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))

    def start_bus(self):
        os.makedirs(self.path("bus"))
        config = self.path("bus.conf")
        with open(config, "w") as f:
            f.write(f"""<busconfig><type>session</type><listen>unix:dir={self.path("bus")}</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>""")
        process = self.spawn(["dbus-daemon", f"--config-file={config}", "--nofork", "--print-address=1"],
                             env=self.side_environment(), stdout=subprocess.PIPE,
                             stderr=open(self.path("bus.log"), "w"))
        self.bus = process.stdout.readline().decode().strip()
        if not self.bus:
            raise Failure("dbus-daemon gave no address")

    def set_colour_scheme(self, value):
        """The desktop switches its preference: the portal stand-in stores it and signals it."""
        self.bus_call("org.plenwick.LiveTest", "/org/freedesktop/portal/desktop", "org.plenwick.LiveTest",
                      "SetColorScheme", value, signature="u")

    def portal_calls(self):
        return [str(c) for c in self.bus_call("org.plenwick.LiveTest", "/org/freedesktop/portal/desktop",
                                              "org.plenwick.LiveTest", "Calls")]

    def bus_call(self, service, path, interface, method, *args, signature=None):
        import dbus
        bus = dbus.bus.BusConnection(self.bus)
        try:
            proxy = bus.get_object(service, path, introspect=False)
            return getattr(proxy, method)(*args, dbus_interface=interface, signature=signature)
        finally:
            bus.close()

    def name_owned(self, name):
        return bool(self.bus_call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "NameHasOwner", name))

    def start_accessibility(self):
        log = open(self.path("a11y.log"), "w")
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.side_environment(),
                   stdout=log, stderr=log)
        wait_for("the accessibility bus launcher", lambda: self.name_owned("org.a11y.Bus"))
        import dbus
        self.bus_call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      "org.a11y.Status", "IsEnabled", dbus.Boolean(True, variant_level=1), signature="ssv")
        wait_for("accessibility switched on", lambda: self.bus_call(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get", "org.a11y.Status", "IsEnabled"))
        address = self.bus_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress")
        # This process is the screen reader, on this session's buses.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        os.environ["AT_SPI_BUS_ADDRESS"] = str(address)
        self.atspi = AtSpi(str(address))

    def start_standins(self):
        self.notifications = self.path("notifications.jsonl")
        argv = [sys.executable, os.path.join(HERE, "standins.py"), "--address", self.bus,
                "--notifications", self.notifications]
        if self.scheme is not None:
            argv += ["--scheme", str(self.scheme)]
        if self.old_portal:
            argv.append("--old-portal")
        if self.tray:
            argv.append("--tray")
        process = self.spawn(argv, env=self.side_environment(), stdout=subprocess.PIPE)
        if process.stdout.readline().strip() != b"ready":
            raise Failure("the desktop stand-ins did not start")
        wait_for("the stand-ins on the bus", lambda: self.name_owned("org.plenwick.LiveTest"))

    # -- the tray ------------------------------------------------------------------------------

    def tray_items(self):
        """The bus names of the items that registered with the tray's watcher."""
        return [str(name) for name in self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get",
            "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems", signature="ss")]

    def click_tray_item(self, item, x, y):
        """A click on the tray item `item` as a panel passes it on: the pointer at (x, y), where
        the icon would stand, and the item's Activate."""
        self.point(x, y)
        self.bus_call(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", x, y, signature="ii")

    # -- the program ---------------------------------------------------------------------------

    def prepare_home(self, files=1200, projects=2, onboarded=True):
        """The scan benchmarks' developer home; with `onboarded`, one whose user has been through
        the first-run page, so the program scans as it starts."""
        home_fixture(self.home, files, projects)
        if onboarded:
            write_preferences(self.home, {"plenwick.onboarded": True})

    def hold(self, name, then="exit 0", folder=None):
        """A stand-in for the tool `name` that waits for the test (see Hold); by default in the
        session's folder of stand-in tools, which every launch puts in place of /usr/local/bin:
        the program runs tools only from folders nobody but root or the user may change, which
        nothing under the system's temporary folder is."""
        return Hold(self, folder or self.path("tools"), name, then)

    def tally(self, name, real):
        """A stand-in for the tool `name` that counts its runs and runs `real` (see Tally)."""
        return Tally(self, name, real)

    def environment(self, extra=None):
        environment = {
            "PATH": SYSTEM_PATH,
            "HOME": self.home,
            "USER": os.environ.get("USER", "root"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus,
            # Nothing of the machine's own system bus either.
            "DBUS_SYSTEM_BUS_ADDRESS": self.bus,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "LANGUAGE": "en",
            "GSETTINGS_BACKEND": "memory",
            "PLENWICK_NO_INSTALL_PROMPT": "1",
            # Freed memory is overwritten at once: a use after free shows at its first use.
            "MALLOC_PERTURB_": "165",
        }
        environment.update(extra or {})
        # None takes a variable away (the install offer's switch, for a start that shows it).
        return {name: value for name, value in environment.items() if value is not None}

    def launch(self, *arguments, env=None, tools=None):
        """Starts the program. `tools`: a folder of stand-in tools that the program finds before
        the machine's (it stands in for /usr/local/bin, the first folder of the program's tool
        search path that exists here, in a mount namespace of the program's own); the session's
        own folder of stand-ins when it has one."""
        log = self.path(f"program-{len(self.programs) + 1}.log")
        argv = [PROGRAM, *arguments]
        if tools is None and os.path.isdir(self.path("tools")):
            tools = self.path("tools")
        if tools:
            # unshare and sh exec into the program: the process id stays the program's.
            argv = ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                    'mount --bind "$0" /usr/local/bin && exec "$@"', tools, *argv]
        with open(log, "w") as out:
            process = subprocess.Popen(argv, env=self.environment(env), cwd=self.root, preexec_fn=_ends_with_the_test,
                                       stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
        program = Program(self, process, log)
        self.programs.append(program)
        return program

    # -- input ---------------------------------------------------------------------------------

    def point(self, x, y):
        """Moves the pointer to (x, y) and waits until the server has it there."""
        here = self.x(["xdotool", "getmouselocation", "--shell"])
        place = dict(line.split("=", 1) for line in here.split())
        # xdotool waits for a motion that never comes when the pointer is there already.
        if (int(place["X"]), int(place["Y"])) != (int(x), int(y)):
            self.x(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y))])

    def click(self, target, button=1):
        """A real pointer click at the middle of `target` (a Node or a point)."""
        x, y = target.centre if isinstance(target, Node) else target
        if isinstance(target, Node) and (target.box[2] <= 0 or target.box[3] <= 0):
            raise Failure(f"{target} has no place on the screen to click")
        self.point(x, y)
        self.x(["xdotool", "click", str(button)])

    def reveal(self, program, role=None, name=None, within=None):
        """The object of `role` and `name`, scrolled into the program's window first with the
        mouse wheel, as a user scrolls to a control below the fold."""
        frame = program.window()
        fx, fy, fw, fh = frame.box
        node = program.wait(role, name, within=within)
        for _ in range(200):
            x, y, w, h = node.box
            if y >= fy + 60 and y + h <= min(fy + fh, SCREEN[1]) - 4:
                return node
            # Over the target's column, in the middle of the window: the scroll area it is in.
            wheel_x = min(max(x + min(w, 40) // 2, fx + 10), fx + fw - 20)
            self.point(wheel_x, fy + fh // 2)
            self.x(["xdotool", "click", "5" if y + h > fy + fh - 4 else "4"])
            node = program.wait(role, name, within=within)
        raise Failure(f"could not scroll {node} into the window {frame.box}")

    def press_at(self, target):
        """Holds the first button down at `target`; release() lets go."""
        x, y = target.centre if isinstance(target, Node) else target
        self.point(x, y)
        self.x(["xdotool", "mousedown", "1"])

    def release(self):
        self.x(["xdotool", "mouseup", "1"])

    def key(self, *keys):
        """Real key presses to the focused window, xdotool's names ("ctrl+k", "Tab", "Return")."""
        self.x(["xdotool", "key", "--clearmodifiers", *keys])

    def type(self, text):
        self.x(["xdotool", "type", "--clearmodifiers", "--delay", "20", text])

    def hold_key(self, key, seconds=3.0, load=4):
        """Holds `key` down for `seconds`, as a user leaning on it does: the X server repeats it
        meanwhile to whatever window holds the keyboard. With `load` busy processes running
        beside it, as on a busy machine, where Qt leaves some of the repeats unflagged."""
        with self.holding(key, load):
            time.sleep(seconds)

    @contextlib.contextmanager
    def holding(self, key, load=4):
        """Holds `key` down, as hold_key() does, while the block runs (a program started, say)."""
        busy = [subprocess.Popen(["sh", "-c", "while :; do :; done"], preexec_fn=_ends_with_the_test)
                for _ in range(load)]
        try:
            self.x(["xdotool", "keydown", key])
            yield
        finally:
            self.x(["xdotool", "keyup", key], check=False)
            for process in busy:
                process.kill()
                process.wait()

    def choose_folder(self, program, folder):
        """Answers the program's folder chooser: the folder's path typed where the chooser takes
        one, then Return."""
        dialog = program.wait("dialog")
        field = program.wait("text", within=dialog)
        self.click(field)
        self.key("ctrl+a")
        self.type(folder)
        self.key("Return")
        program.wait_gone("dialog", dialog.name)

    def clean_safe_only(self, program):
        """Starts the clean-up a user starts with the fewest choices: the Clean up screen, "Select
        safe only", the Clean button, and Return on the question that follows."""
        self.click(program.wait("page tab", "Clean up"))
        program.wait_screen("Clean up")
        self.click(program.wait("push button", "Select safe only"))
        self.click(program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None))
        program.wait("label", lambda n: n.startswith("Remove ") and n.endswith("?"))
        self.key("Return")

    def quit(self, program):
        """Ctrl+Q in the program's window; its exit status."""
        self.activate(program)
        self.key("ctrl+q")
        return program.exit_code()

    def quit_told_not_saved(self, program, title="A change to your settings was not saved"):
        """Ctrl+Q in the program's window, which keeps a change the settings file did not take (or
        leaves its record of them as the next start should hear of): the alert or dialog titled
        `title` that says so, once it shows (the program waits for it to be closed)."""
        self.activate(program)
        self.key("ctrl+q")
        return wait_for(
            "the program to say what was not saved",
            lambda: next((n for n in program.nodes() if n.role in ("alert", "dialog")
                          and n.name == title), None), timeout=30)

    def activate(self, program):
        """Gives the program's main window the keyboard, as a click on its title bar would."""
        windows = wait_for("the program's window on the X server", program.x_windows)
        self.x(["xdotool", "windowactivate", "--sync", windows[-1]], check=False)

    # -- looking -------------------------------------------------------------------------------

    def shot(self, window, width, height):
        """The pixels of the X window `window`, `width` by `height`, read by this process (see
        Screen); through xwd where that cannot read them."""
        if getattr(self, "_screen", None) is None:
            self._screen = Screen(self.display)
        taken = self._screen.shot(window, width, height)
        if taken is not None:
            return taken
        picture = self.capture("-id", str(window))
        if picture is None:
            return None
        bgra = bytearray(picture.width * picture.height * 4)
        bgra[0::4] = picture.rgb[2::3]
        bgra[1::4] = picture.rgb[1::3]
        bgra[2::4] = picture.rgb[0::3]
        return Shot(picture.width, picture.height, bytes(bgra))

    def capture(self, *argv):
        result = subprocess.run(["xwd", "-silent", *argv], env=self.side_environment(), capture_output=True,
                                timeout=PATIENCE)
        return Picture.from_xwd(result.stdout) if result.returncode == 0 and result.stdout else None

    def screenshot(self, label=None):
        """What the screen shows now; kept as a PNG under the build's test pictures when
        `label` is given."""
        picture = self.capture("-root")
        if picture is None:
            raise Failure("xwd could not read the screen")
        # The server keeps a dialog's pixels apart (a window with "save under", or one transient
        # for another, such as a message box), and the root's picture shows it black: each such
        # window, bottom to top, is read on its own and laid in its place.
        stacking = self.x(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False)
        for window in stacking.split("#")[-1].replace(",", " ").split() if "#" in stacking else []:
            info = self.x(["xwininfo", "-id", window], check=False)
            if "IsViewable" not in info:
                continue
            if "Save Under State: yes" not in info and "window id # 0x" not in self.x(
                    ["xprop", "-id", window, "WM_TRANSIENT_FOR"], check=False):
                continue
            place = dict(line.strip().split(":", 1) for line in info.splitlines()
                         if line.strip().startswith("Absolute upper-left"))
            shot = self.capture("-id", window)
            if shot is not None:
                picture.paste(shot, int(place["Absolute upper-left X"]), int(place["Absolute upper-left Y"]))
        if label:
            self.pictures += 1
            picture.save_png(os.path.join(PICTURES, self.name, f"{self.pictures:02d}-{label}.png"))
        return picture

    # -- checking ------------------------------------------------------------------------------

    def check(self, condition, message):
        """A check that lets the scenario go on when it fails; the test fails at its end."""
        if not condition:
            where = traceback.extract_stack(limit=2)[0]
            self.failures.append(f"{os.path.basename(where.filename)}:{where.lineno}: {message}")
            sys.stderr.write(f"CHECK FAILED: {message}\n")
        return bool(condition)

    def step(self, text):
        sys.stderr.write(f"[{time.monotonic() - self.started:6.1f}s] {text}\n")
        sys.stderr.flush()


# Before a removal command runs, the program asks the tool where it would act, holding it to the
# place the scan measured: stand-ins answer with that place at once (uv's, npm's and pnpm's are
# the option's value; go's is its variable) and hold only the removal itself.
WHERE_TOOLS_ACT = (
    'case "$1 $2" in\n'
    '    "cache dir") echo "$4"; exit 0 ;;\n'
    '    "config get") echo "$5"; exit 0 ;;\n'
    '    "store path") echo "$4/v3"; exit 0 ;;\n'
    '    "env GOMODCACHE") echo "$GOMODCACHE"; exit 0 ;;\n'
    'esac\n')


class Hold:
    """A stand-in tool that, once started, waits until the test lets it go, then runs `then`."""

    def __init__(self, session, folder, name, then):
        self.asked_marker = session.path(f"{name}.asked")
        self.held = session.path(f"{name}.held")
        open(self.held, "w").close()
        os.makedirs(folder, exist_ok=True)
        # Only root and the user may change where the program finds its tools.
        os.chmod(folder, 0o755)
        path = self.path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\n{WHERE_TOOLS_ACT}: > '{self.asked_marker}'\n"
                    f"while [ -e '{self.held}' ]; do sleep 0.05; done\n{then}\n")
        os.chmod(path, 0o755)

    def asked(self):
        return os.path.exists(self.asked_marker)

    def release(self):
        if os.path.exists(self.held):
            os.remove(self.held)

    def running(self):
        """Whether a process of the stand-in is still there."""
        wanted = self.path.encode()
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/cmdline", "rb") as f:
                    if wanted in f.read().split(b"\0"):
                        return True
            except OSError:
                continue  # ended while it was read
        return False


class Tally:
    """A stand-in for the tool `name` that notes each run's arguments, one line a run, and runs
    the system's own tool with them."""

    def __init__(self, session, name, real):
        folder = session.path("tools")
        os.makedirs(folder, exist_ok=True)
        # Only root and the user may change where the program finds its tools.
        os.chmod(folder, 0o755)
        self.log = session.path(f"{name}.runs")
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '{self.log}'\nexec '{real}' \"$@\"\n")
        os.chmod(path, 0o755)

    def runs(self, words):
        """How many runs so far held all of `words` in their arguments."""
        if not os.path.exists(self.log):
            return 0
        with open(self.log, errors="replace") as f:
            return sum(1 for line in f if all(word in line.split() for word in words))


class HistoryWriter:
    """Another writer of the history file, as a second copy of the program would be: it holds the
    history's file lock until let go, and every receipt waits for it meanwhile."""

    def __init__(self, home):
        folder = os.path.join(home, ".local", "share", "Plenwick")
        os.makedirs(folder, exist_ok=True)
        self.file = open(os.path.join(folder, ".history.json.lock"), "w")
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def release(self):
        if not self.file.closed:
            self.file.close()


def home_fixture(home, files=1200, projects=2):
    """Fills `home` with the scan benchmarks' developer home: caches with real bytes in every
    module's places and real Git projects."""
    subprocess.run([os.path.join(SOURCE, "bench", "make-fixture-home"), home, str(files), str(projects)],
                   check=True, stdout=subprocess.DEVNULL, timeout=PATIENCE)


def du(*paths):
    """Allocated bytes as du counts them (hard links once), as the program must."""
    out = subprocess.run(["du", "-s", "-B1", "-c", *paths], capture_output=True, text=True, check=True).stdout
    return int(out.strip().splitlines()[-1].split()[0])


def trash_list(home):
    """The original paths of what is in the home's Trash, as trash-list (trash-cli) lists them."""
    out = subprocess.run(["trash-list"], env={**os.environ, "HOME": home, "XDG_DATA_HOME": f"{home}/.local/share"},
                         capture_output=True, text=True, timeout=PATIENCE).stdout
    return {line.split(" ", 2)[2] for line in out.splitlines() if line.count(" ") >= 2}


def write_settled(folder, files):
    """Writes `files` ({relative path: bytes}) under `folder`, each last changed a day ago: the
    duplicate finder leaves files changed in the last minutes alone."""
    day_ago = time.time() - 86_400
    for name, data in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (day_ago, day_ago))


def write_preferences(home, values):
    folder = os.path.join(home, ".config", "Plenwick")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "preferences.json"), "w", encoding="utf-8") as f:
        json.dump(values, f)


def short(count):
    """Bytes as the program shows them: decimal units, one fraction digit."""
    if count < 1000:
        return f"{count} B"
    value, unit = count / 1000, 0
    units = ["KB", "MB", "GB", "TB", "PB"]
    while value >= 1000 and unit < 4:
        value /= 1000
        unit += 1
    return f"{value:.1f} {units[unit]}"


def preferences(home):
    path = os.path.join(home, ".config", "Plenwick", "preferences.json")
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def files_in(folder):
    """How many files the tree at `folder` holds."""
    return sum(len(names) for _, _, names in os.walk(folder))


def protected_paths(home):
    """The paths the settings file protects, sorted."""
    return sorted(preferences(home).get("plenwick.protectedPaths", []))


def record_path(home):
    """Where the program keeps the changes to its settings that the file did not take."""
    return os.path.join(home, ".config", "Plenwick", "changes-not-saved.json")


def record(home):
    """The names of the changes kept in the record of changes not saved; none without a record."""
    if not os.path.exists(record_path(home)):
        return []
    with open(record_path(home), encoding="utf-8") as f:
        return [change["name"] for change in json.load(f)["changes"]]


def history(home):
    path = os.path.join(home, ".local", "share", "Plenwick", "history.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def write_history(home, receipts):
    """Writes `receipts` (newest first) as the home's history file, in the form the program
    keeps it: each a dict of "entries" (dicts with at least "itemID", "moduleID", "title",
    "paths", "bytes" and "method"), with an "id", a "performedAt" time and "wasDryRun" added
    where the receipt leaves them out."""
    folder = os.path.join(home, "Library", "Application Support", "Plenwick")
    os.makedirs(folder, exist_ok=True)
    stored = []
    for number, receipt in enumerate(receipts):
        stored.append({"id": f"00000000-0000-4000-8000-{number + 1:012x}",
                       "performedAt": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() - 3600 * (number + 1))),
                       "wasDryRun": False, **receipt})
    with open(os.path.join(folder, "history.json"), "w", encoding="utf-8") as f:
        json.dump(stored, f, indent=2, sort_keys=True)


def _stopped_from_outside(number, _frame):
    """SIGTERM: every open session is ended and its folder removed, then the test ends. Done here
    and not by an exception, which a callback of the accessibility reader could swallow."""
    for session in list(OPEN_SESSIONS):
        session.close()
    os._exit(128 + number)


def run(scenario):
    """Runs `scenario(session_factory)` as a test program: exit 0 when every check held."""
    started = time.monotonic()
    failures = []
    signal.signal(signal.SIGTERM, _stopped_from_outside)
    try:
        failures = scenario() or []
    except Failure as error:
        failures.append(str(error))
        traceback.print_exc()
    except Exception:  # noqa: BLE001 - any error fails the test with its trace
        failures.append(traceback.format_exc())
        traceback.print_exc()
    took = time.monotonic() - started
    if failures:
        sys.stderr.write(f"\n{len(failures)} check(s) failed in {took:.1f}s:\n")
        for failure in failures:
            sys.stderr.write(f"  - {failure}\n")
        return 1
    sys.stderr.write(f"passed in {took:.1f}s\n")
    return 0

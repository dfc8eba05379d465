"""What a screen reader meets, for the live scenarios: the object that holds the keyboard, the
dialogs with the name and description a reader announces as they open, the roles that fit a stop
of the keyboard, and keys pressed until the keyboard lands somewhere. Reads the tree through the
session's Program (session.py), nothing else."""

import session
from session import Failure, wait_for

# Roles a stop of the keyboard may have: each tells a user what the control does.
CONTROL_ROLES = {
    "push button", "toggle button", "check box", "radio button", "page tab", "page tab list", "text",
    "password text", "combo box", "menu item", "link", "spin button", "slider", "list", "list item", "table",
    "table cell", "tree", "tree item", "progress bar",
}
# Containers that take the keyboard to scroll what they hold; each must be named after it.
SCROLLING_ROLES = {"filler", "panel", "scroll pane"}
# The sidebar's rows, in order; each names its screen.
ROUTES = ["Overview", "Clean up", "Projects", "History", "Duplicates", "Settings"]


def stops(program, within=None):
    """The showing objects that can take the keyboard."""
    return [n for n in program.nodes(within) if "focusable" in n.states]


def misfit(node):
    """Why `node`, a stop of the keyboard, would leave a screen reader's user guessing, or None."""
    if not node.name.strip():
        return f"{node.role} at {node.box} has no name"
    if node.role in CONTROL_ROLES or node.role in SCROLLING_ROLES:
        return None
    # Text that can be selected but not edited reads as a label with its text.
    if node.role == "label" and "read-only" in node.states:
        return None
    return f"{node.role} {node.name!r} at {node.box} has a role that names no control"


def misfits(program, where, within=None):
    """Every stop of the keyboard that is nameless or has no fitting role, as "<where>: why"."""
    return [f"{where}: {why}" for n in stops(program, within) for why in [misfit(n)] if why]


def showing_under_hidden(program):
    """The objects that tell a reader they show below one that tells it it does not: parts of a
    screen not shown, or of a closed list, that a reader would meet though nothing of them is on
    the screen."""
    nodes = program.nodes(showing_only=False)
    by_path = {n.path: n for n in nodes}
    out = []
    for node in nodes:
        if "showing" not in node.states:
            continue
        above = by_path.get(node.parent_path)
        while above is not None and "showing" in above.states:
            above = by_path.get(above.parent_path)
        if above is not None:
            out.append(f"{node.role} {node.name!r} under {above.role} {above.name!r}")
    return out


class NameChanges:
    """The changes of names a reader is told of, registered for as a reader registers: the paths
    of the objects whose name changed, in the order told. Made before the program starts, so that
    it knows of the listener from its first event."""

    def __init__(self, session_):
        self.atspi = session_.atspi
        self.paths = []
        self.atspi.bus.add_signal_receiver(self._told, signal_name="PropertyChange",
                                           dbus_interface="org.a11y.atspi.Event.Object", path_keyword="path")
        self.atspi.call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                        "RegisterEvent", "object:property-change:accessible-name", signature="s")

    def _told(self, detail, *_, path=None):
        if str(detail) == "accessible-name":
            self.paths.append(str(path))

    def heard(self):
        """How many changes were told so far, once those that came are taken in."""
        context = self.atspi.GLib.MainContext.default()
        while context.iteration(False):
            pass
        return len(self.paths)

    def wait(self, what, path, since):
        """Waits until a change of the name of the object at `path` is told after the first
        `since` changes."""
        wait_for(f"a change of {what}'s name told to readers",
                 lambda: self.heard() and path in self.paths[since:])


class FocusEvents:
    """The objects a reader is told took the keyboard, as a reader registers for it: the (bus name,
    path) of each, in the order told. Made before the program starts, so that it knows of the
    listener from its first event. Reading the one object told of is far cheaper than reading the
    whole tree to find the focused one."""

    def __init__(self, session_):
        self.atspi = session_.atspi
        self.told = []
        self.atspi.bus.add_signal_receiver(self._told, signal_name="StateChanged",
                                           dbus_interface="org.a11y.atspi.Event.Object", path_keyword="path",
                                           sender_keyword="sender")
        self.atspi.call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                        "RegisterEvent", "object:state-changed:focused", signature="s")

    def _told(self, detail, gained, *_, path=None, sender=None):
        if str(detail) == "focused" and int(gained) == 1:
            self.told.append((str(sender), str(path)))

    def heard(self):
        """How many were told so far, once those that came are taken in."""
        context = self.atspi.GLib.MainContext.default()
        while context.iteration(False):
            pass
        return len(self.told)

    def since(self, count):
        """Those told after the first `count`."""
        self.heard()
        return self.told[count:]

    def landing(self, program, since, timeout=3.0):
        """The object that took the keyboard last after the first `since` told, once it still
        holds it and no other was told for a moment; None when none is told within `timeout`
        (the keyboard did not move: a chain of one stop)."""
        owner = program.application()
        deadline = session.time.monotonic() + timeout
        last, quiet = None, None
        while session.time.monotonic() < deadline:
            mine = [path for sender, path in self.since(since) if sender == owner]
            if mine and mine[-1] != last:
                last, quiet = mine[-1], session.time.monotonic() + 0.08
            if last is not None and session.time.monotonic() >= quiet:
                try:
                    node = self.atspi.node(owner, last)
                except Exception:  # noqa: BLE001 - gone meanwhile
                    last = None
                    continue
                if "focused" in node.states:
                    return node
                last = None
            session.time.sleep(0.02)
        return None

    def was_told(self, path):
        """Whether a reader was told that the object at `path` took the keyboard; waits a while
        for the event, which comes apart from the tree."""
        return session.within(5, lambda: self.heard() and any(p == path for _, p in self.told))


def walk(s, program, key, within, limit=80):
    """The objects the keyboard stops on as `key` is pressed from where it is until it stops on
    one it met already (a list walked to its end), each checked to lie wholly inside the object
    `within` shows on the screen (scrolled into view). The objects met, in order."""
    met = []
    here = focused(program)
    for _ in range(limit):
        if here is None or (met and here.path == met[-1].path):
            break
        met.append(here)
        x, y, w, h = within.box
        bx, by, bw, bh = here.box
        s.check(bx >= x and by >= y and bx + bw <= x + w and by + bh <= y + h,
                f"{here.role} {here.name!r} at {here.box} is scrolled wholly into view in {within.box}")
        s.key(key)
        here = focused(program)
    return met


def focused(program, within=None):
    """The object that holds the keyboard now, or None."""
    found = [n for n in program.nodes(within) if "focused" in n.states]
    # A container and its active descendant may both say so, and a scroll area's viewport says
    # what the area says: the innermost object that can take the keyboard is the one read.
    found.sort(key=lambda n: ("focusable" in n.states, n.depth))
    return found[-1] if found else None


def enclosing(node, role, limit=8):
    """The nearest object of `role` that holds `node`, found through the parents a reader asks
    for (not the tree read downwards), or None."""
    here = node
    for _ in range(limit):
        owner, path = here.call(session.PROPERTIES, "Get", session.ACCESSIBLE, "Parent", signature="ss")
        if str(path) == session.ROOT_PATH:
            return None
        here = here.reader.node(str(owner), str(path))
        if here.role == role:
            return here
    return None


def wait_focus(program, what, predicate, timeout=None):
    """The focused object once `predicate(node)` holds for it."""
    return wait_for(f"the keyboard on {what}", lambda: (lambda n: n if n is not None and predicate(n) else None)(
        focused(program)), timeout)


def focus_lands(program, predicate, seconds=15):
    """The focused object when `predicate(node)` comes to hold for it within `seconds`, else None
    (for a check that lets the scenario go on)."""
    try:
        return wait_focus(program, "the expected object", predicate, timeout=seconds)
    except Failure:
        return None


def press_until(s, program, key, predicate, limit=40):
    """Presses `key` until the focused object satisfies `predicate`; that object, or None after
    `limit` presses. Each object met on the way must be named and fit its role."""
    for _ in range(limit):
        s.key(key)
        node = focused(program)
        if node is None:
            continue
        why = misfit(node)
        s.check(why is None, f"the keyboard, walking with {key}, met {why}")
        if predicate(node):
            return node
    return None


def dialog(program, timeout=None):
    """The one dialog that shows now."""
    return program.wait("dialog", timeout=timeout)


def check_dialog(s, program, what, name, description):
    """A dialog as a screen reader announces it: named `name` (a text or a test), described by
    `description` (the same), the keyboard on a named control inside it, and every stop of the
    keyboard in it named with a role that fits. The dialog, and the focused object."""
    sheet = dialog(program)
    named = name(sheet.name) if callable(name) else sheet.name == name
    s.check(named, f"the {what} dialog is named after its heading, not {sheet.name!r}")
    words = sheet.description()
    described = description(words) if callable(description) else words == description
    s.check(described, f"the {what} dialog announces its question, not {words!r}")
    inside = {n.path for n in program.nodes(sheet)}
    here = focus_lands(program, lambda n: n.path in inside)
    s.check(here is not None and misfit(here) is None,
            f"the keyboard lands on a named control of the {what} dialog, not on {here}")
    missing = misfits(program, f"the {what} dialog", within=sheet)
    s.check(not missing, f"every stop of the {what} dialog is named and fits its role:\n    " + "\n    ".join(missing))
    return sheet, here


# AT-SPI's relation types that the scenarios read.
LABELLED_BY = 2


def labels(program, node):
    """The names of the objects that label `node` (its "labelled by" relation)."""
    out = []
    for kind, targets in node.call(session.ACCESSIBLE, "GetRelationSet"):
        if int(kind) == LABELLED_BY:
            out += [program.session.atspi.node(str(owner), str(path)).name for owner, path in targets]
    return out


def open_screen(s, program, title):
    """Shows the screen `title` through its sidebar tab, as a user clicks it."""
    nodes = program.nodes()
    tab = session.pick(nodes, "page tab", title)
    if not s.check(tab is not None, f"the sidebar's row {title} reads as a page tab"):
        tab = session.pick(nodes, "check box", title) or program.wait("page tab", title)
    s.click(tab)
    return program.wait_screen(title)


def route_tabs(program):
    """The sidebar's tabs by title, each with its states."""
    nodes = program.nodes()
    return {title: session.pick(nodes, "page tab", title) for title in ROUTES}


ACTION = "org.a11y.atspi.Action"


def actions(node):
    """The names of the actions `node` offers a reader, in order; the first is the one a reader
    performs when the user asks for the object's action (Orca's "activate")."""
    count = int(node.call(session.PROPERTIES, "Get", ACTION, "NActions", signature="ss"))
    return [str(node.call(ACTION, "GetName", i, signature="i")) for i in range(count)]


def act(node, index=0):
    """Performs the action `index` of `node` as a reader does, through AT-SPI's action interface;
    False when the object offers none at that place."""
    if index >= len(actions(node)):
        return False
    return bool(node.call(ACTION, "DoAction", index, signature="i"))

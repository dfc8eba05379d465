#!/usr/bin/python3
"""Every screen and sheet as a screen reader meets it: each stop of the keyboard is named and
has a role that says what it does; the first-run sheet and the clean-up's confirmation are
dialogs named after their headings that announce their questions, with the keyboard on their
default buttons; the first-run sheet gives the keyboard to the overview's page, where the first
scan's end leaves it; the scanning panel's dial is a progress bar whose name counts the tools as a
person would, and each module's chip is named and says whether it is done; the sidebar's rows are page tabs and the storage views radio buttons, the
current one chosen; the classification filter is a list of tabs whose chosen tab moves with the
arrow keys; a checklist row clicked is told once, without the list before it, and with the
keyboard says whether it is selected; the partial-scan
details open where a reader finds them, fit one entry without a scroll bar in English and German,
and give the keyboard back on Escape; the duplicate
groups are named lists whose kept copy says so; Settings' "Clear trend" and language picker read
as what they are; and nothing of a screen not shown, nor of a closed list, tells a reader that it
shows."""

import re
import sys
import time

import reader
import session
from reader import ROUTES
from session import Session

MODULES = ["xcode", "docker", "node", "python", "android", "homebrew", "ide", "rust", "go", "system", "projects",
           "tools", "leftovers", "ai"]
STORAGE_VIEWS = ["Size map", "Age map", "Largest items", "Trend"]
FILTERS = ["All", "Safe", "Review", "Protected"]
# Archives with an extra copy each: two groups of two.
ARCHIVES = {"app.apk": b"A" * 50_000, "old/app.apk": b"A" * 50_000,
            "lib.whl": b"W" * 30_000, "old/lib.whl": b"W" * 30_000}


def chosen(node):
    """Whether a tab or radio button reads as the chosen one."""
    return "selected" in node.states if node.role == "page tab" else "checked" in node.states


def first_run(s, program):
    s.step("the first-run sheet")
    program.wait("push button", "Scan My Computer")
    s.screenshot("first-run")
    _, here = reader.check_dialog(
        s, program, "first-run", "Let's find what's eating your disk.",
        lambda words: words.startswith("Plenwick looks at the places developer tools quietly fill up"))
    s.check(here is not None and here.name == "Scan My Computer",
            f"the first-run sheet opens with the keyboard on its scan button, not on {here}")
    if here is not None and here.name == "Scan My Computer":
        s.key("Return")
    else:
        s.click(program.wait("push button", "Scan My Computer"))
    program.wait_gone("push button", "Scan My Computer")
    here = reader.focus_lands(program, on_the_overview)
    s.check(here is not None, f"the first-run sheet gives the keyboard to the overview's page, not to "
                              f"{reader.focused(program)}")


def on_the_overview(node):
    """The overview's page, where a reader hears the screen's name."""
    return node.name == "Overview" and node.role in reader.SCROLLING_ROLES


def scanning_panel(s, program, git):
    s.step("the scanning panel")
    # git, held, keeps the scan, and the panel, up: every module but the projects reports.
    session.wait_for("the scan at git", git.asked)
    is_dial = lambda n: re.fullmatch(r"\d+ of \d+ tools? scanned", n) is not None
    # The other modules go on reporting while git is held, so the dial and its chips are read
    # together: a reading counts once the dial's name is the same before and after the chips'.
    for _ in range(50):
        dial = program.wait(None, is_dial)
        labels = [n for n in program.nodes(dial.parent()) if n.role == "label"]
        chips = {n.name: n.description() for n in labels if n.description() in ("Scanned", "Not scanned yet")}
        if program.wait(None, is_dial).name == dial.name:
            break
        time.sleep(0.1)
    done, total = (int(x) for x in re.findall(r"\d+", dial.name))
    noun = "tool" if total == 1 else "tools"
    s.check(dial.name == f"{done} of {total} {noun} scanned", f"the dial's name takes the total's number: {dial.name!r}")
    s.check(dial.role == "progress bar", f"the dial reads as a progress bar, not a {dial.role}")
    # One chip for each tool the dial counts, named after its module, saying whether it is done.
    s.check(len(chips) == total and all(name.strip() for name in chips),
            f"each of the {total} tools has a named chip that says whether it is done: {chips}, among "
            f"{[(n.name, n.description()) for n in labels]}")
    s.check(list(chips.values()).count("Scanned") == done, f"{done} chips say they are done: {chips}")
    s.screenshot("scanning")
    git.release()
    program.wait_report()
    here = reader.focus_lands(program, on_the_overview)
    s.check(here is not None, f"the first scan's end leaves the keyboard on the overview's page, not on "
                              f"{reader.focused(program)}")


def one_tool(s):
    s.step("the scanning panel with one tool")
    # Everything but the projects switched off: the dial counts one tool, and git, held again,
    # keeps it at none done.
    others = [m for m in MODULES if m != "projects"]
    session.write_preferences(s.home, {**session.preferences(s.home), "plenwick.disabledModules": others})
    git = s.hold("git", then='exec /usr/bin/git "$@"')
    program = s.launch()
    dial = program.wait(None, lambda n: re.fullmatch(r"0 of 1 tools? scanned", n) is not None)
    s.check(dial.name == "0 of 1 tool scanned", f"one tool is counted in the singular: {dial.name!r}")
    s.check(dial.role == "progress bar", f"the dial reads as a progress bar, not a {dial.role}")
    git.release()
    s.check(s.quit(program) == 0, "quitting exits with 0")


def walk_screens(s, program):
    s.step("every screen")
    missing = []
    for route in ROUTES[1:] + ROUTES[:1]:
        reader.open_screen(s, program, route)
        tabs = {r: n for r in ROUTES for n in [session.pick(program.nodes(), "page tab", r)] if n is not None}
        chosen_tabs = [r for r, n in tabs.items() if "selected" in n.states]
        s.check(chosen_tabs == [route], f"on {route} the sidebar's tabs tell that {route} is chosen: {chosen_tabs}")
        missing += reader.misfits(program, route)
        if route != "Overview":
            # The overview is made ahead, out of sight, while another screen shows.
            session.wait_for("the overview made ahead", lambda: any(
                n.name == "What can go" for n in program.nodes(showing_only=False)))
        strays = reader.showing_under_hidden(program)
        s.check(not strays, f"on {route} nothing that is not on the screen tells a reader it shows:\n    "
                + "\n    ".join(strays))
    s.check(not missing, "every stop of the keyboard is named and fits its role:\n    " + "\n    ".join(missing))


def storage_views(s, program):
    s.step("the storage views")
    nodes = program.nodes()
    views = [n for n in nodes if n.name in STORAGE_VIEWS and "focusable" in n.states and n.role != "panel"]
    roles = {n.role for n in views}
    s.check(len(views) == 4 and roles <= {"radio button", "page tab"},
            f"the storage views read as radio buttons or page tabs: {views}")
    s.check([n.name for n in views if chosen(n)] == ["Size map"], f"the size map reads as the chosen view: {views}")


def classification_filter(s, program):
    s.step("the classification filter")
    group = program.find("page tab list", "Filter by classification")
    if not s.check(group is not None, "the classification filter reads as a list of tabs named "
                                      "'Filter by classification'"):
        return
    tabs = program.find_all("page tab", within=group)
    s.check([t.name for t in tabs] == FILTERS, f"its tabs are {FILTERS}: {[t.name for t in tabs]}")
    s.check([t.name for t in tabs if "selected" in t.states] == ["All"], "All is the chosen tab")
    s.click(program.wait("page tab", "Safe", within=group))
    here = reader.focus_lands(program, lambda n: n.role == "page tab" and n.name == "Safe" and "selected" in n.states)
    s.check(here is not None, "a click on Safe chooses it and puts the keyboard there")
    s.key("Right")
    here = reader.focus_lands(program, lambda n: n.role == "page tab" and n.name == "Review" and "selected" in n.states)
    s.check(here is not None, f"Right moves the chosen tab, with the keyboard, to Review: {reader.focused(program)}")
    s.key("Left")
    s.key("Left")
    here = reader.focus_lands(program, lambda n: n.role == "page tab" and n.name == "All" and "selected" in n.states)
    s.check(here is not None, "Left twice comes back to All")


def checklist_row(s, program, focus):
    s.step("a checklist row with the keyboard")
    row = s.reveal(program, "list item", "Poetry cache")
    since = focus.heard()
    s.click(row)
    here = reader.focus_lands(program, lambda n: n.role == "list item" and n.name == "Poetry cache")
    if not s.check(here is not None, f"a click puts the keyboard on the Poetry cache row: {reader.focused(program)}"):
        return
    # The keyboard came from the filter: a reader is told of the row it lands on, once, not of the
    # list first.
    owner = program.application()
    told = [path for sender, path in focus.since(since) if sender == owner]
    s.check(told == [here.path], f"a reader is told of the row clicked alone, once: {told}, the row {here.path}")
    s.check("checked" not in here.states and here.description().startswith("Not selected, "),
            f"the focused row says it is not selected: {sorted(here.states)}, {here.description()!r}")
    s.key("space")
    here = reader.focus_lands(program, lambda n: n.name == "Poetry cache" and "checked" in n.states
                              and n.description().startswith("Selected, "))
    s.check(here is not None, f"Space selects the row, and the row says so: {reader.focused(program)}")
    s.key("space")
    reader.focus_lands(program, lambda n: n.name == "Poetry cache" and "checked" not in n.states)


def partial_scan(s, program):
    s.step("the partial-scan details")
    chip = program.wait("push button", lambda n: n.startswith("Partial scan"))
    s.click(chip)
    def details():
        return session.pick(program.nodes(), "frame", chip.name)
    opened = session.within(15, details)
    s.screenshot("partial-scan")
    if not s.check(opened, f"the partial-scan details are in the tree, a window named {chip.name!r}"):
        s.key("Escape")
        return
    inside = program.nodes(details())
    s.check(any(", " in n.name for n in inside), "the details read each location with its reason and remedy")
    details_fit(s, program, details(), "English")
    here = reader.focus_lands(program, lambda n: n.path in {m.path for m in inside})
    s.check(here is not None and reader.misfit(here) is None,
            f"the details open with the keyboard on a named object inside them: {here}")
    missing = reader.misfits(program, "the partial-scan details", within=details())
    s.check(not missing, "every stop of the details is named and fits its role:\n    " + "\n    ".join(missing))
    s.key("Escape")
    session.wait_for("the details to close", lambda: details() is None)
    here = reader.focus_lands(program, lambda n: n.name == chip.name and n.role == "push button")
    s.check(here is not None, f"Escape gives the keyboard back to the chip: {reader.focused(program)}")


def details_fit(s, program, window, language):
    """The partial-scan details of one entry show all of it at once: no scroll bar, and nothing
    of them reaching out of their window."""
    inside = program.nodes(window)
    bars = [n for n in inside if n.role == "scroll bar"]
    s.check(not bars, f"in {language} the details of one entry show no scroll bar: {bars}")
    x, y, w, h = window.box
    out = [n for n in inside if n.box[2] > 0 and n.box[3] > 0
           and (n.box[0] < x or n.box[1] < y or n.box[0] + n.box[2] > x + w or n.box[1] + n.box[3] > y + h)]
    s.check(not out, f"in {language} everything of the details lies inside them {window.box}:\n    "
            + "\n    ".join(map(repr, out)))


def partial_scan_german(s):
    s.step("the partial-scan details in German")
    program = s.launch("-AppleLanguages", "(de)")
    s.activate(program)
    # Ctrl+K shows the clean-up screen, where the chip stands once the scan has reported.
    s.key("ctrl+k")
    chip = program.wait("push button", lambda n: n.startswith("Teilweiser Scan"), what="the German partial-scan chip")
    s.click(chip)
    window = program.wait("frame", chip.name, what="the partial-scan details, named as the chip")
    s.screenshot("partial-scan-de")
    details_fit(s, program, window, "German")
    s.key("Escape")
    s.check(s.quit(program) == 0, "quitting exits with 0")


def projects(s, program):
    s.step("projects")
    s.check(program.find("list", "Projects") is not None, "the projects' list is named Projects")


def duplicates(s, program, folder):
    s.step("duplicate groups")
    s.click(program.wait("push button", "Choose folder…"))
    s.choose_folder(program, folder)
    program.wait("label", lambda n: n.startswith("Groups: 2"))
    keeps = sorted(b.description() for b in program.find_all("push button", lambda n: n.startswith("Keep ")))
    s.check(keeps == ["Keep this copy"] * 2 + ["Keeping this copy"] * 2,
            f"the keep buttons tell the two kept copies from the others: {keeps}")
    groups = program.find_all("list", lambda n: n.split(" · ")[1:2] == ["2 identical files"])
    places = sorted(g.description() for g in groups)
    s.check(sorted(g.name.split(" · ")[0] for g in groups) == ["app.apk", "lib.whl"]
            and places == ["group 1 of 2", "group 2 of 2"],
            f"each group reads as a list named after its file and its header, and says which of the two it is: "
            f"{groups} described {places}")
    for group in groups:
        files = program.find_all("list item", within=group)
        paths = {f"{folder}/{n}" for n in ARCHIVES}
        s.check(len(files) == 2 and all(f.name in paths for f in files), f"{group.name} lists its two copies: {files}")
        keeps = [b for b in program.find_all("push button", lambda n: n.startswith("Keep "), within=group)]
        told = sorted(b.description() for b in keeps)
        s.check(told == ["Keep this copy", "Keeping this copy"],
                f"in {group.name} the kept copy's button tells it apart from the other's: {told}")


def settings(s, program):
    s.step("settings")
    button = s.reveal(program, "push button", lambda n: n in ("Clear trend", "Storage trends"))
    s.check(button.name == "Clear trend", f"the trend's button reads Clear trend, not {button.name!r}")
    # As every combo box of the desktop: named by its value, labelled by the text beside it.
    picker = program.find("combo box", "Same as the system")
    if s.check(picker is not None, "the language picker is a combo box that reads its value"):
        s.check(reader.labels(program, picker) == ["Interface language"],
                f"labelled Interface language, not {reader.labels(program, picker)}")


def confirmation(s, program):
    s.step("the confirmation")
    s.click(program.wait("push button", "Select safe only"))
    s.click(program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None))
    title = program.wait("label", lambda n: n.startswith("Remove ") and n.endswith(" from this computer?"))
    sheet = reader.dialog(program)
    subtitle = program.find("label", lambda n: " across " in n, within=sheet)
    amount = title.name[len("Remove "):-len(" from this computer?")]
    _, here = reader.check_dialog(s, program, "confirmation", title.name, subtitle.name if subtitle else "")
    s.check(here is not None and here.role == "push button" and here.name == f"Remove {amount}",
            f"the keyboard is on the confirmation's default button Remove {amount}, not on {here}")
    s.screenshot("confirmation")
    s.key("Escape")
    program.wait_gone("dialog")


def scenario():
    with Session("screen_reader") as s:
        s.prepare_home(onboarded=False)
        folder = f"{s.home}/Exports"
        session.write_settled(folder, ARCHIVES)
        git = s.hold("git", then='exec /usr/bin/git "$@"')
        # Docker's command without its daemon: the report leaves Docker's data out, and is partial.
        s.hold("docker", then="exit 1").release()
        focus = reader.FocusEvents(s)
        program = s.launch()
        first_run(s, program)
        scanning_panel(s, program, git)
        walk_screens(s, program)
        storage_views(s, program)
        reader.open_screen(s, program, "Clean up")
        classification_filter(s, program)
        checklist_row(s, program, focus)
        partial_scan(s, program)
        reader.open_screen(s, program, "Projects")
        projects(s, program)
        reader.open_screen(s, program, "Settings")
        settings(s, program)
        reader.open_screen(s, program, "Duplicates")
        duplicates(s, program, folder)
        reader.open_screen(s, program, "Clean up")
        confirmation(s, program)
        s.check(s.quit(program) == 0, "quitting exits with 0")
        partial_scan_german(s)
        one_tool(s)
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

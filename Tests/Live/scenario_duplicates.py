#!/usr/bin/python3
"""Duplicates: a folder picked through the chooser is compared; a copy's box is ticked and
unticked by a reader's action as by a click, and reads what the review counts; the extra copies of
developer archives go to the Trash, through a question a screen reader announces, whose copies the keyboard
walks as one list, which a held Return opens once without answering it, and which gives the
keyboard back to Review when left and to the page when answered; trash-list lists them, and one copy of each always stays. Other matches are only
shown. In a report of far more groups than the lines made near the view, the keyboard stays on the
copy it is on while the wheel scrolls far away, and Tab and Shift+Tab walk on through the copies;
a reader, shown only the cards near the view, hears from the list how many groups it holds and
from the card the keyboard is in which group of how many it is, named by its file."""

import os
import sys

import reader
import session
from session import Session, trash_list

# Archives with an extra copy each, and a document whose copies may only be looked at.
FILES = {
    "app.apk": b"A" * 50_000,
    "old/app.apk": b"A" * 50_000,
    "lib.whl": b"W" * 30_000,
    "old/lib.whl": b"W" * 30_000,
    "notes.pdf": b"N" * 20_000,
    "old/notes.pdf": b"N" * 20_000,
}
EXTRA = ["old/app.apk", "old/lib.whl"]
# The long report's groups, and the Tabs that walk it.
LONG = 300
TABS = 150


def group_of(name, folder):
    """The group of a control named after a copy of the long report (its path, or "Keep"/"Reveal"
    and its path), or None."""
    _, found, rest = name.partition(f"{folder}/g")
    return int(rest[:3]) if found and rest[:3].isdigit() else None


def inside(box, frame):
    x, y, w, h = box
    fx, fy, fw, fh = frame
    return x >= fx and y >= fy and x + w <= fx + fw and y + h <= fy + fh


def scenario():
    with Session("duplicates") as s:
        s.prepare_home(files=240, projects=0)
        folder = f"{s.home}/Exports"
        session.write_settled(folder, FILES)
        focus = reader.FocusEvents(s)
        program = s.launch()
        program.wait_report()

        s.step("compare")
        s.click(program.wait("page tab", "Duplicates"))
        program.wait_screen("Duplicates")
        s.click(program.wait("push button", "Choose folder…"))
        s.choose_folder(program, folder)
        program.wait("label", lambda n: n.startswith("Groups: 3"))
        s.screenshot("groups")
        for name in ("notes.pdf", "old/notes.pdf"):
            box = program.wait("check box", f"{folder}/{name}")
            s.check("enabled" not in box.states, f"{name} can only be looked at, not moved")

        s.step("tick as a reader")
        # A reader's action on a copy's box (its first, Toggle, as a screen reader performs it)
        # ticks it as a click does, and unticks one a click ticked: each box reads what the review
        # counts, and the review moves only what the boxes read ticked. A box that stays offers a
        # reader nothing.
        app, lib = (f"{folder}/{name}" for name in EXTRA)

        def reads(count, ticked, unticked):
            """Whether the review counts `count` copies while the box of `ticked` reads checked and
            that of `unticked` does not."""
            review = session.within(10, lambda: program.find("push button", f"Review selected copies ({count})"))
            boxes = [program.wait("check box", name) for name in (ticked, unticked)]
            return (bool(review) and "checked" in boxes[0].states and "checked" not in boxes[1].states,
                    f"{review}; {boxes}")

        box = program.wait("check box", app, states=("enabled",))
        s.check(reader.act(box), f"a copy's box offers a reader its action: {reader.actions(box)}")
        ok, seen = reads(1, app, lib)
        s.check(ok, f"a reader's action ticks the copy, and the review counts it: {seen}")
        s.click(program.wait("check box", lib, states=("enabled",)))
        program.wait("push button", "Review selected copies (2)", states=("enabled",))
        s.check(reader.act(program.wait("check box", lib, states=("enabled",))), "a reader's action on a ticked box")
        ok, seen = reads(1, app, lib)
        s.check(ok, f"a reader's action unticks a copy a click ticked, and the review lets it go: {seen}")
        stays = program.wait("check box", f"{folder}/notes.pdf")
        s.check(not reader.actions(stays) and not reader.act(stays),
                f"the box of a copy that stays offers a reader nothing: {reader.actions(stays)}")
        s.check(program.find("push button", "Review selected copies (1)") is not None
                and "checked" not in program.wait("check box", f"{folder}/notes.pdf").states,
                "a reader's action asked of a box that stays changes nothing")
        s.screenshot("ticked-by-a-reader")

        s.step("move the extra copies")
        s.click(program.wait("check box", lib, states=("enabled",)))
        s.click(program.wait("push button", f"Review selected copies ({len(EXTRA)})", states=("enabled",)))
        program.wait("dialog", "Move these duplicate archives to Trash?")
        # As a screen reader announces it: the question, what happens, the keyboard on Cancel.
        sheet, here = reader.check_dialog(
            s, program, "review", "Move these duplicate archives to Trash?",
            "They are compared again, and one copy always stays. Empty the Trash to free the space.")
        s.check(here is not None and here.role == "push button" and here.name == "Cancel",
                f"the question opens with the keyboard on Cancel, which keeps every copy: {here}")
        listed = {n.name for n in program.find_all("text", within=sheet)}
        s.check({f"{folder}/{name}" for name in EXTRA} <= listed, f"the question lists the copies that go: {listed}")
        s.screenshot("question")

        # The copies that go by keyboard, as a reader walks them: one stop, each copy in turn.
        first = reader.press_until(s, program, "Tab", lambda n: n.role == "list item", limit=4)
        if s.check(first is not None, "Tab reaches the list of the copies that go"):
            copies = reader.walk(s, program, "Down", program.find("scroll pane", within=sheet) or sheet)
            s.check([c.name for c in copies] == [f"{folder}/{name}" for name in EXTRA],
                    f"Down walks every copy that goes, each read by its path: {[c.name for c in copies]}")
            untold = [c.name for c in copies if not focus.was_told(c.path)]
            s.check(not untold, f"a reader is told of each copy the keyboard reaches: not of {untold}")
        s.key("Escape")
        program.wait_gone("dialog", sheet.name)
        here = reader.focus_lands(program, lambda n: n.name.startswith("Review selected copies"))
        s.check(here is not None, f"Escape gives the keyboard back to Review, not to {reader.focused(program)}")
        # Return held on Review, on a busy machine: the question opens once and stays, the held key
        # answering nothing, where its repeats pressed Cancel and Review by turns.
        since = focus.heard()
        s.hold_key("Return")
        sheet = session.within(10, lambda: program.find("dialog", "Move these duplicate archives to Trash?"))
        back = [p for _, p in focus.since(since) if here is not None and p == here.path]
        kept = all(os.path.exists(f"{folder}/{name}") for name in FILES)
        s.check(sheet and not back and kept,
                f"Return held on Review opens the question once and answers nothing (open: {sheet}, "
                f"the keyboard back on Review {len(back)} times, every copy kept: {kept})")
        if not sheet:
            s.key("space")
        sheet = program.wait("dialog", "Move these duplicate archives to Trash?")
        s.click(program.wait("push button", "Move to Trash", within=sheet))
        program.wait_gone("dialog", sheet.name)
        here = reader.focus_lands(program, lambda n: n.name == "Duplicates" and n.role in reader.SCROLLING_ROLES)
        s.check(here is not None, f"the move gives the keyboard to the page, not to {reader.focused(program)}")
        session.wait_for("the copies to leave", lambda: not any(os.path.exists(f"{folder}/{n}") for n in EXTRA))

        in_trash = trash_list(s.home)
        for name in EXTRA:
            s.check(f"{folder}/{name}" in in_trash, f"trash-list lists {name}: {sorted(in_trash)}")
        for name in ("app.apk", "lib.whl", "notes.pdf", "old/notes.pdf"):
            s.check(os.path.exists(f"{folder}/{name}"), f"{name} stays")
        # The receipt goes in once the last copy has left: it is waited for, not read at once.
        receipts = session.wait_for("the move's receipt", lambda: session.history(s.home) or None)
        s.check(len(receipts) == 1 and {e["method"] for e in receipts[0]["entries"]} == {"trashed"},
                f"the history keeps one receipt of the copies moved to the Trash: {receipts}")
        s.screenshot("after")

        s.step("the keyboard in a long report")
        # Far more groups than the lines made near the view, the largest first, as they list.
        long = f"{s.home}/Builds"
        session.write_settled(long, {f"g{g:03d}/{copy}": b"%03d" % g * (1000 + LONG - g)
                                     for g in range(LONG) for copy in ("a.apk", "b.apk")})
        s.click(program.wait("push button", "Choose folder…", states=("enabled",)))
        s.choose_folder(program, long)
        program.wait("label", lambda n: n.startswith(f"Groups: {LONG}"))
        box = program.wait("check box", f"{long}/g000/b.apk", states=("enabled",))
        s.click(box)
        held = reader.focus_lands(program, lambda n: n.name == box.name)
        s.check(held is not None, f"a click on the first copy's box gives it the keyboard, not {reader.focused(program)}")
        # 400 wheel steps down: the keyboard stays on the box, out of sight, and a reader is told of no other.
        since = focus.heard()
        window = program.window()
        s.point(window.box[0] + window.box[2] // 2, window.box[1] + window.box[3] // 2)
        s.x(["xdotool", "click", "--repeat", "400", "--delay", "2", "5"])
        session.time.sleep(1)
        moved = focus.since(since)
        after = s.atspi.node(program.application(), held.path) if held is not None else None
        s.check(not moved and after is not None and after.name == box.name and "focused" in after.states,
                f"400 wheel steps leave the keyboard on the box it was on, telling a reader of no other: "
                f"{len(moved)} told, the box now {after}")
        # Tab walks on from it through groups far past those made, each shown; Shift+Tab back.
        since = focus.heard()
        s.key(*["Tab"] * TABS)
        last = focus.landing(program, since)
        reached = group_of(last.name if last else "", long)
        s.check(reached is not None and reached >= 15 and inside(last.box, window.box),
                f"{TABS} Tabs walk the long report's copies to group 15 or further, shown: {last}")
        # Where a reader is: the card around the keyboard says which group of how many, and is
        # named by its file; the list around the cards says how many it holds.
        card = reader.enclosing(last, "list") if last is not None else None
        place = card.description() if card is not None else None
        s.check(reached is not None and place == f"group {reached + 1} of {LONG}"
                and card.name.startswith("a.apk · 2 identical files · "),
                f"the card the keyboard is in says which group of {LONG} it is and names its file: "
                f"{card} described {place!r}, at group {reached}")
        cards = reader.enclosing(card, "panel") if card is not None else None
        s.check(cards is not None and cards.name == "Groups of identical files"
                and cards.description() == f"{LONG} groups",
                f"the list of cards is named and says how many groups it holds: {cards} described "
                f"{cards.description() if cards is not None else None!r}")
        since = focus.heard()
        s.key(*["shift+Tab"] * 30)
        back = focus.landing(program, since)
        behind = group_of(back.name if back else "", long)
        s.check(reached is not None and behind is not None and reached - 6 <= behind < reached,
                f"Shift+Tab walks back through the copies: from group {reached} to {back}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

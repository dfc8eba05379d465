#!/usr/bin/python3
"""Duplicates: a folder picked through the chooser is compared; the extra copies of developer
archives go to the Trash, through a question a screen reader announces, as trash-list lists
them, and one copy of each always stays. Other matches are only shown."""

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


def scenario():
    with Session("duplicates") as s:
        s.prepare_home(files=240, projects=0)
        folder = f"{s.home}/Exports"
        session.write_settled(folder, FILES)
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

        s.step("move the extra copies")
        for name in EXTRA:
            s.click(program.wait("check box", f"{folder}/{name}", states=("enabled",)))
        s.click(program.wait("push button", f"Review selected copies ({len(EXTRA)})", states=("enabled",)))
        program.wait("dialog", "Move these duplicate archives to Trash?")
        # As a screen reader announces it: the question, what happens, the keyboard on Cancel.
        sheet, here = reader.check_dialog(
            s, program, "review", "Move these duplicate archives to Trash?",
            "They are compared again, and one copy always stays. Empty the Trash to free the space.")
        s.check(here is not None and here.role == "push button" and here.name == "Cancel",
                f"the question opens with the keyboard on Cancel, which keeps every copy: {here}")
        listed = {n.name for n in program.find_all("label", within=sheet)}
        s.check({f"{folder}/{name}" for name in EXTRA} <= listed, f"the question lists the copies that go: {listed}")
        s.screenshot("question")
        s.click(program.wait("push button", "Move to Trash", within=sheet))
        program.wait_gone("dialog", sheet.name)
        session.wait_for("the copies to leave", lambda: not any(os.path.exists(f"{folder}/{n}") for n in EXTRA))

        in_trash = trash_list(s.home)
        for name in EXTRA:
            s.check(f"{folder}/{name}" in in_trash, f"trash-list lists {name}: {sorted(in_trash)}")
        for name in ("app.apk", "lib.whl", "notes.pdf", "old/notes.pdf"):
            s.check(os.path.exists(f"{folder}/{name}"), f"{name} stays")
        receipts = session.history(s.home)
        s.check(len(receipts) == 1 and {e["method"] for e in receipts[0]["entries"]} == {"trashed"},
                f"the history keeps one receipt of the copies moved to the Trash: {receipts}")
        s.screenshot("after")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

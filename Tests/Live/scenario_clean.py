#!/usr/bin/python3
"""A clean-up as a user makes one: the safe findings and two to review selected, Clean, the
confirmation with Return. Each sheet's window is as tall as the sheet in it; the deleted folders
are gone, the reviewed ones are in the Trash as trash-list lists them, the receipt in the history
file names exactly what went with du's bytes, History shows it, and the rescan offers none of it
again."""

import os
import re
import sys

import session
from session import Session, du, trash_list

# The fixture's safe findings that are folders (the others are tools' commands), and the two
# findings to review that this clean-up also takes, each with its folder under the home.
DELETED = {
    "pip cache": "Library/Caches/pip",
    "DerivedData": "Library/Developer/Xcode/DerivedData",
    "Simulator caches": "Library/Developer/CoreSimulator/Caches",
    "CocoaPods cache": "Library/Caches/CocoaPods",
    "Yarn cache": "Library/Caches/Yarn",
    "VS Code caches": "Library/Application Support/Code/CachedData",
    "Gradle cache": ".gradle/caches",
    "Android build cache": ".android/build-cache",
    "Cargo registry": ".cargo/registry",
    "Crash reports": "Library/Logs/DiagnosticReports",
}
TRASHED = {
    "Poetry cache": "Library/Caches/pypoetry",
    "Hugging Face model cache": ".cache/huggingface/hub",
}


def check_gone(s, deleted, trashed):
    """The folders of `deleted` ({title: folder under the home}) are gone, those of `trashed`
    are in the Trash as trash-list lists them, and nothing else is."""
    for title, folder in deleted.items():
        s.check(not os.path.exists(f"{s.home}/{folder}"), f"{title} ({folder}) is deleted")
    in_trash = trash_list(s.home)
    for title, folder in trashed.items():
        s.check(not os.path.exists(f"{s.home}/{folder}"), f"{title} ({folder}) left its place")
        s.check(f"{s.home}/{folder}" in in_trash, f"trash-list lists {folder}: {sorted(in_trash)}")
    s.check(len(in_trash) == len(trashed), f"only the findings to review are in the Trash: {sorted(in_trash)}")


def selected_bytes(program):
    """The clean button's amount, as shown."""
    button = program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None)
    return button.name.split(" ", 1)[1]


def select(s, program, title):
    """Adds one finding to the selection as a user does: a click on its check box in the list,
    found by the name a screen reader reads; the box then tells that it is selected."""
    before = selected_bytes(program)
    box = s.reveal(program, "check box", f"Select {title}")
    s.check("checked" not in box.states, f"'Select {title}' starts unselected")
    s.click(box)
    session.wait_for(f"{title} in the selection", lambda: selected_bytes(program) != before)
    program.wait("check box", f"Select {title}", states=("checked",))


def fits(s, program, label):
    """Whether the sheet's window is as tall as the sheet it shows, once the window manager has
    had time to follow a change of size."""
    def heights():
        dialog = program.wait("dialog")
        return dialog.box[3], program.find_all(within=dialog)[0].box[3]
    settled = session.within(session.PATIENCE, lambda: (lambda window, sheet: abs(window - sheet) <= 2)(*heights()))
    s.screenshot(label)
    window, sheet = heights()
    return s.check(settled, f"the {label} sheet's window is {window} tall for a sheet of {sheet}")


def scenario():
    with Session("clean") as s:
        s.prepare_home()
        # uv's cache is cleared by uv itself: a stand-in that waits keeps the clean-up running
        # while the cleaning sheet is looked at.
        uv = s.hold("uv", then='rm -rf "$HOME/.cache/uv/"*')
        sizes = {title: du(f"{s.home}/{folder}") for title, folder in {**DELETED, **TRASHED}.items()}
        program = s.launch()
        program.wait_report()

        s.step("select")
        s.click(program.wait("page tab", "Clean up"))
        program.wait_screen("Clean up")
        s.click(program.wait("push button", "Select safe only"))
        for title in TRASHED:
            select(s, program, title)
        s.click(program.wait("push button", lambda n: re.fullmatch(r"Clean [\d.]+ [KMGTP]?B", n) is not None))

        s.step("confirm")
        program.wait("label", lambda n: n.startswith("Remove ") and n.endswith("?"))
        fits(s, program, "confirm")
        s.key("Return")
        program.wait("label", lambda n: n.startswith("Removing "))
        session.wait_for("the clean-up at uv's cache", uv.asked)
        fits(s, program, "cleaning")
        uv.release()
        done = program.wait("push button", "Done")
        fits(s, program, "done")
        s.check(program.find("label", lambda n: n.endswith(" removed")) is not None, "the done sheet says what was removed")
        s.click(done)
        program.wait_gone("dialog")

        s.step("disk")
        check_gone(s, DELETED, TRASHED)

        receipts = session.history(s.home)
        s.check(len(receipts) == 1, f"one receipt in the history, not {len(receipts)}")
        if receipts:
            entries = receipts[0]["entries"]
            went = {e["title"]: e for e in entries if e["method"] in ("deleted", "trashed")}
            s.check(set(went) == set(DELETED) | set(TRASHED),
                    f"the receipt names exactly the folders that went: {sorted(went)}")
            for title, entry in went.items():
                if title in sizes:
                    s.check(entry["bytes"] == sizes[title], f"{title}: the receipt says {entry['bytes']} bytes, du {sizes[title]}")
                    s.check(entry["method"] == ("trashed" if title in TRASHED else "deleted"), f"{title} was {entry['method']}")
            uv_entry = [e for e in entries if e["itemID"] == "python.uv"]
            s.check(uv_entry and uv_entry[0]["method"] == "command", f"uv's cache went through its command: {uv_entry}")

        s.step("history")
        s.click(program.wait("page tab", "History"))
        program.wait_screen("History")
        s.check(program.find("label", "Nothing cleaned yet") is None, "History shows the clean-up")
        s.check(program.find("label", lambda n: n.endswith(" removed")) is not None, "History tells what it removed")
        s.screenshot("history")

        s.step("rescan")
        s.click(program.wait("page tab", "Overview"))
        program.wait_screen("Overview")
        s.click(program.wait("push button", "Rescan", states=("enabled",)))
        program.wait("push button", "Rescan", states=("enabled",))
        program.wait_report()
        card = program.find("label", "What can go").parent()
        offered = {n.name.split(", ")[0] for n in program.find_all("push button", within=card)}
        s.check(not offered & (set(DELETED) | set(TRASHED)),
                f"the rescan offers nothing that went: {sorted(offered & (set(DELETED) | set(TRASHED)))}")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

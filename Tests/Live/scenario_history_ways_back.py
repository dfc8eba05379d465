#!/usr/bin/python3
"""History, receipt by receipt: a history holding every kind of way back (a command, actions of
an editor and of a duplicates move, automatic rebuilds, none at all, items in the Trash, failures
and a partial removal) is clicked through row by row, newest to oldest and back, and between the
two receipts whose ways back are actions again and again; the program stays up and the detail
shows each receipt's own ways back and none of the last one's."""

import os
import sys

import session
from looks import go_to
from session import Session, wait_for

EDITOR = "Relaunch VS Code"
DEVICE = "Recreate the device in Android Studio's Device Manager"
RESTORE = "Restore from Trash or copy the retained archive"
REBUILT = "Rebuilt by the tools on their next run"
NPM = "npm cache verify"
CARGO = "cargo fetch"


def way(kind, text):
    return {kind: {"_0": text}}


def entry(item, module, title, method, bytes=0, regeneration=None, **more):
    out = {"itemID": item, "moduleID": module, "title": title, "paths": [f"/home/u/{item}"], "bytes": bytes,
           "method": method, **more}
    if regeneration:
        out["regeneratedBy"] = way(*regeneration)
    return out


def receipts(home):
    """The history, newest first, each receipt with the ways back its detail must show."""
    trash = os.path.join(home, ".local", "share", "Trash", "files")
    os.makedirs(trash, exist_ok=True)
    for name in ("app.apk", "lib.whl", "pypoetry"):
        open(os.path.join(trash, name), "w").close()
    return [
        # A duplicates move: copies of export archives in the Trash, put back by hand.
        ([entry(f"{home}/Exports/old/app.apk", "tools", "app.apk", "trashed", 50_000, ("action", RESTORE),
                classification="review", trashedPaths=[f"{trash}/app.apk"]),
          entry(f"{home}/Exports/old/lib.whl", "tools", "lib.whl", "trashed", 30_000, ("action", RESTORE),
                classification="review", trashedPaths=[f"{trash}/lib.whl"])], [RESTORE]),
        # An editor's caches: an action.
        ([entry("ide.vscode", "ide", "VS Code caches", "deleted", 4_000_000, ("action", EDITOR),
                classification="safe")], [EDITOR]),
        # A tool's own command.
        ([entry("node.npm", "node", "npm cache", "command", 7_000_000, ("command", NPM),
                action="npm cache clean --force")], [NPM]),
        # Rebuilt by itself.
        ([entry("xcode.derivedData", "xcode", "DerivedData", "deleted", 9_000_000, ("automatic", REBUILT))],
         [REBUILT]),
        # No way back at all, and a failure beside it.
        ([entry("system.crashReports", "system", "Crash reports", "deleted", 1_000),
          entry("python.pip", "python", "pip cache", "failed", note="Permission denied")], []),
        # In the Trash, and a removal that left a path behind.
        ([entry("python.poetry", "python", "Poetry cache", "trashed", 2_000_000, classification="review",
                trashedPaths=[f"{trash}/pypoetry"]),
          entry("rust.registry", "rust", "Cargo registry", "deleted", 3_000_000, ("command", CARGO),
                pathFailures=["/home/u/.cargo/registry/cache: Permission denied"])], [CARGO]),
        # Another action: the one a click from the editor's receipt lands on.
        ([entry("android.avd", "android", "Emulator images", "deleted", 5_000_000, ("action", DEVICE))], [DEVICE]),
        # Every kind at once.
        ([entry("node.npm", "node", "npm cache", "command", 1_000, ("command", NPM)),
          entry("ide.vscode", "ide", "VS Code caches", "deleted", 1_000, ("action", EDITOR)),
          entry("xcode.derivedData", "xcode", "DerivedData", "deleted", 1_000, ("automatic", REBUILT)),
          entry("refused.one", "projects", "app/node_modules", "refused", note="Uncommitted work")],
         [NPM, EDITOR, REBUILT]),
    ]


ALL_WAYS = {EDITOR, DEVICE, RESTORE, REBUILT, NPM, CARGO}


def shown_ways(program):
    """The ways back the detail shows now, as a screen reader finds them."""
    return {n.name for n in program.nodes() if n.name in ALL_WAYS}


def scenario():
    with Session("history_ways_back") as s:
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        history = receipts(s.home)
        session.write_history(s.home, [{"entries": entries} for entries, _ in history])
        program = s.launch("--demo-data")
        program.wait_report()
        s.activate(program)
        go_to(s, program, "History")
        rows_list = program.wait("list", "Every clean-up")
        rows = wait_for("a row per receipt", lambda: (lambda found: found if len(found) == len(history) else None)(
            program.find_all("list item", within=rows_list)))
        s.check(shown_ways(program) == set(history[0][1]), f"the newest receipt's ways back show first: "
                                                           f"{shown_ways(program)}")

        s.step("every receipt, newest to oldest and back, and between the two with actions")
        editor, device = 1, 6
        order = list(range(len(history))) + list(reversed(range(len(history)))) + [editor, device] * 3
        wrong = []
        names = [row.name for row in rows]
        for number in order:
            s.click(s.reveal(program, "list item", names[number]))
            expected = set(history[number][1])
            if not session.within(10, lambda: shown_ways(program) == expected):
                wrong.append(f"receipt {number}: {sorted(shown_ways(program))}, not {sorted(expected)}")
            if number in (0, editor, device):
                s.screenshot(f"receipt-{number}")
        s.check(not wrong, f"each receipt shows its own ways back and none of the last one's: {wrong}")
        s.check(program.running(), "the program is still running after every click")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

#!/usr/bin/python3
"""A first start on a fresh home: the first-run page, its scan, and the overview with the home's
findings, each folder's figure as du counts it."""

import os
import re
import sys

import session
from session import Session, du, short

# Where the developer home of the fixture keeps the bytes of each finding that is a list of
# folders (findings that a tool's command clears count what the tool decides).
FOLDERS = {
    "pip cache": ["Library/Caches/pip"],
    "Poetry cache": ["Library/Caches/pypoetry"],
    "Shared virtualenvs": [".virtualenvs"],
    "pyenv versions": [".pyenv/versions"],
    "DerivedData": ["Library/Developer/Xcode/DerivedData"],
    "Simulator caches": ["Library/Developer/CoreSimulator/Caches"],
    "CocoaPods cache": ["Library/Caches/CocoaPods"],
    "Dart / Flutter hosted packages": [".pub-cache/hosted"],
    "Hugging Face model cache": [".cache/huggingface/hub"],
    "Yarn cache": ["Library/Caches/Yarn"],
    "VS Code caches": ["Library/Application Support/Code/CachedData"],
    "JetBrains caches": ["Library/Caches/JetBrains"],
    "Gradle cache": [".gradle/caches"],
    "Android build cache": [".android/build-cache"],
    "Cargo registry": [".cargo/registry"],
    "Crash reports": ["Library/Logs/DiagnosticReports"],
}

ROW = re.compile(r"^(?P<title>.+), (?P<size>[\d.]+ [KMGTP]?B), (?P<class>safe|review|held back)$")


def installed_window_class():
    """The StartupWMClass of the desktop entry the build installs."""
    for name in os.listdir(os.path.join(session.BUILD, "desktop")):
        if name.endswith(".desktop.in"):
            with open(os.path.join(session.BUILD, "desktop", name), encoding="utf-8") as entry:
                for line in entry:
                    if line.startswith("StartupWMClass="):
                        return line.strip().split("=", 1)[1]
    return None


def window_classes(s, program):
    """The class parts of WM_CLASS of the program's shown windows."""
    classes = []
    for window in program.shown_windows():
        out = s.x(["xprop", "-id", window, "WM_CLASS"], check=False)
        classes += re.findall(r'"([^"]*)"', out)[1:2]
    return classes


def scenario():
    with Session("first_start") as s:
        s.prepare_home(onboarded=False)
        program = s.launch()
        s.step("the first-run page")
        scan = program.wait("push button", "Scan My Computer")
        s.check(program.find("dialog") is not None, "the first-run page is a sheet over the window")
        s.check(program.find("label", "What can go") is None, "nothing is scanned before the user asks")
        s.screenshot("first-run")

        s.click(scan)
        program.wait_gone("push button", "Scan My Computer")
        program.wait_report()
        s.step("the overview")
        s.check(session.preferences(s.home).get("plenwick.onboarded") is True,
                "the first-run page is recorded as done")
        s.check(program.find("frame", "Overview — Plenwick") is not None, "the window is titled after the overview")
        window_class = window_classes(s, program)
        s.check(installed_window_class() in window_class,
                f"the window's class {window_class} is the one the installed desktop entry names")
        headline = program.find("label", lambda n: n.endswith(" can go now"))
        s.check(headline is not None, "the overview's headline says how much can go")
        s.screenshot("overview")

        card = program.find("label", "What can go").parent()
        rows = [(m.group("title"), m.group("size"), m.group("class"), node)
                for node in program.find_all("push button", within=card)
                for m in [ROW.match(node.name)] if m]
        s.check(len(rows) == 10, f"the list of what can go shows ten rows: {[r[0] for r in rows]}")
        measured = 0
        for title, size, classification, _ in rows:
            if title not in FOLDERS:
                continue
            expected = short(du(*(f"{s.home}/{folder}" for folder in FOLDERS[title])))
            s.check(size == expected, f"{title} shows {size}; du counts {expected}")
            measured += 1
        s.check(measured >= 6, f"at least six folder findings were compared with du ({measured})")
        titles = {r[0] for r in rows}
        for protected in ("Ollama models", "Claude Code session history"):
            s.check(protected not in titles, f"{protected} is protected and never offered")
            s.check(program.find("label", lambda n, p=protected: n.startswith(p + ", ")) is not None,
                    f"{protected} is listed among the protected findings")

        s.step("quit")
        s.check(s.quit(program) == 0, "quitting after the first scan exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

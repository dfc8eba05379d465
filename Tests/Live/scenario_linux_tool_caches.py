#!/usr/bin/python3
"""A Linux home's tool caches where the tools keep them (~/.cache/go-build, ~/go/pkg/mod, ~/.npm,
~/.cache/pip), filled by the real tools where this machine has them (npm caches a package of our
own, pip builds a wheel of one; both offline), by hand in the tool's own layout where it has not:
the scan finds each, the overview shows each at the size du gives what the finding removes, the
clean-up inspector names its Linux place, and the clean-up's total is their sum. One whose tool is
missing here (go) is named held back, with why, on each surface a reader meets it: the overview's
card, Largest items, the clean-up list and the inspector's verdict."""

import os
import shutil
import subprocess
import sys

import session
from looks import go_to
from session import SYSTEM_PATH, Session, du, short, wait_for

# Each finding: its title, the place it stands for as the inspector shows it, and what it removes.
FINDINGS = {
    "Go build cache": ("~/.cache/go-build", [".cache/go-build"]),
    "Go module cache": ("~/go/pkg/mod", ["go/pkg/mod"]),
    "npm cache": ("~/.npm/_cacache", [".npm/_cacache"]),
    "pip cache": ("~/.cache/pip", [".cache/pip"]),
}

# The findings a tool's own command clears, and that tool: where it is missing they are listed,
# but not preselected.
COMMANDS = {"Go module cache": "go", "npm cache": "npm"}


def tool(name):
    return shutil.which(name, path=SYSTEM_PATH)


def run(s, argv, cwd):
    """A tool run as the home's user runs it, offline, seeing nothing of this machine's own home."""
    environment = {"PATH": SYSTEM_PATH, "HOME": s.home, "TMPDIR": s.root, "LANG": "C.UTF-8",
                   "npm_config_update_notifier": "false", "npm_config_fund": "false", "npm_config_audit": "false",
                   "PIP_NO_INDEX": "1", "PIP_DISABLE_PIP_VERSION_CHECK": "1"}
    result = subprocess.run(argv, cwd=cwd, env=environment, capture_output=True, text=True, timeout=session.PATIENCE)
    if result.returncode != 0:
        raise session.Failure(f"{argv} failed with {result.returncode}:\n{result.stdout}\n{result.stderr}")


def put(path, size, mode=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))
    if mode is not None:
        os.chmod(path, mode)


def fill_npm(s):
    """npm's own cache of a package of ours: `npm pack`, then `npm cache add` of the tarball."""
    if not tool("npm"):
        s.step("npm is not installed here: its cache is filled by hand")
        put(f"{s.home}/.npm/_cacache/content-v2/sha512/ab/cd/0123", 180_000)
        put(f"{s.home}/.npm/_cacache/index-v5/12/34/5678", 600)
        return "by hand"
    package = s.path("npm-package")
    os.makedirs(package)
    with open(os.path.join(package, "package.json"), "w") as f:
        f.write('{"name": "plenwick-live-fixture", "version": "1.0.0", "license": "MIT"}\n')
    put(os.path.join(package, "data.bin"), 150_000)
    run(s, ["npm", "pack", "--offline", "--pack-destination", s.root], package)
    run(s, ["npm", "cache", "add", "--offline", os.path.join(s.root, "plenwick-live-fixture-1.0.0.tgz")], s.root)
    return "by npm"


def fill_pip(s):
    """pip's own cache of a wheel it built from a source archive of ours, without an index."""
    python = tool("python3")
    usable = python and all(
        subprocess.run([python, *check], capture_output=True, env={"PATH": SYSTEM_PATH, "HOME": s.home}).returncode == 0
        for check in (["-m", "pip", "--version"], ["-c", "import setuptools, wheel"]))
    if not usable:
        s.step("pip (with setuptools and wheel) is not installed here: its cache is filled by hand")
        put(f"{s.home}/.cache/pip/wheels/62/d7/07/0123/plenwick_live_fixture-1.0.0-py3-none-any.whl", 120_000)
        put(f"{s.home}/.cache/pip/http-v2/a/b/c/d/e/0123", 40_000)
        return "by hand"
    source = s.path("plenwick-live-fixture-1.0.0")
    os.makedirs(os.path.join(source, "plenwick_live_fixture"))
    with open(os.path.join(source, "pyproject.toml"), "w") as f:
        f.write('[build-system]\nrequires = ["setuptools"]\nbuild-backend = "setuptools.build_meta"\n'
                '[project]\nname = "plenwick-live-fixture"\nversion = "1.0.0"\n')
    with open(os.path.join(source, "plenwick_live_fixture", "__init__.py"), "w") as f:
        f.write(f"DATA = {os.urandom(60_000).hex()!r}\n")
    archive = s.path("plenwick-live-fixture-1.0.0.tar.gz")
    subprocess.run(["tar", "czf", archive, "-C", s.root, "plenwick-live-fixture-1.0.0"], check=True)
    run(s, [python, "-m", "pip", "wheel", "--no-build-isolation", "-w", s.path("wheels"), archive], s.root)
    return "by pip"


def fill_go(s):
    """Go's build cache and module cache as go leaves them: objects in hashed folders, modules
    read-only."""
    if tool("go"):
        s.step("go is installed, but a build or a download would need a network: its caches are filled by hand")
    else:
        s.step("go is not installed here: its caches are filled by hand")
    cache = f"{s.home}/.cache/go-build"
    put(f"{cache}/README", 400)
    put(f"{cache}/trim.txt", 11)
    for number, size in enumerate((90_000, 45_000, 120_000, 7_000)):
        put(f"{cache}/{number * 37:02x}/{number:064x}-a", 160)
        put(f"{cache}/{number * 37:02x}/{number + 1:064x}-d", size)
    modules = f"{s.home}/go/pkg/mod"
    put(f"{modules}/cache/download/example.com/lib/@v/v1.2.0.zip", 70_000)
    put(f"{modules}/cache/download/example.com/lib/@v/v1.2.0.mod", 90)
    for name, size in (("lib.go", 30_000), ("lib_test.go", 12_000), ("go.mod", 90)):
        put(f"{modules}/example.com/lib@v1.2.0/{name}", size, 0o444)
    for folder in (f"{modules}/example.com/lib@v1.2.0", f"{modules}/example.com"):
        os.chmod(folder, 0o555)
    return "by hand"


def scenario():
    with Session("linux_tool_caches") as s:
        session.write_preferences(s.home, {"plenwick.onboarded": True})
        filled = {"npm cache": fill_npm(s), "pip cache": fill_pip(s)}
        filled["Go build cache"] = filled["Go module cache"] = fill_go(s)
        sizes = {title: du(*(f"{s.home}/{p}" for p in paths)) for title, (_, paths) in FINDINGS.items()}
        s.step(f"filled: {filled}; du: {sizes}")
        program = s.launch()
        program.wait_report()

        s.step("the overview")
        card = program.find("label", "What can go").parent()
        rows = {n.name.split(", ")[0]: n.name for n in program.find_all("push button", within=card)}
        # A finding whose tool is missing is named held back, as every other surface names it.
        words = {title: "held back" if title in COMMANDS and not tool(COMMANDS[title]) else "safe" for title in sizes}
        for title, size in sizes.items():
            s.check(rows.get(title) == f"{title}, {short(size)}, {words[title]}",
                    f"the overview shows {title} ({filled[title]}) at du's {size} bytes: {rows.get(title)}")
        s.screenshot("overview")

        s.step("Largest items, everything")
        for choice in ("Largest items", "Everything"):
            role = next(n.role for n in program.find_all(None, choice)
                        if n.role in ("radio button", "page tab", "push button"))
            s.click(s.reveal(program, role, choice))
        for title, size in sizes.items():
            name = f"{title}, {short(size)}, {words[title]}"
            # The card names it so too: Largest items' row is the other.
            largest = lambda: [n for n in program.find_all("push button", name)
                               if n.path not in {c.path for c in program.find_all("push button", within=card)}]
            session.within(10, largest)
            row = next(iter(largest()), None)
            s.check(row is not None, f"Largest items names {title} as the card does: {name!r}")
            if row is not None and words[title] == "held back":
                s.check(f"Could not find {COMMANDS[title]}" in row.description(),
                        f"Largest items says why {title} is held back: {row.description()!r}")

        s.step("the clean-up screen")
        go_to(s, program, "Clean up")
        runnable = {title: size for title, size in sizes.items() if title not in COMMANDS or tool(COMMANDS[title])}
        total = short(sum(runnable.values()))
        s.check(program.find("push button", f"Clean {total}") is not None,
                f"the clean-up takes {sorted(runnable)} at du's {sum(runnable.values())} bytes: "
                f"{[n.name for n in program.find_all('push button') if n.name.startswith('Clean ')]}")
        for title in sizes.keys() - runnable.keys():
            row = s.reveal(program, "list item", title)
            s.check(f"held back, Could not find {COMMANDS[title]}" in row.description(),
                    f"the row of {title} says it is held back as {COMMANDS[title]} is missing: {row.name!r} "
                    f"{row.description()!r}")
        for title, (place, _) in FINDINGS.items():
            s.click(s.reveal(program, "list item", title))
            shown = session.within(10, lambda: program.find_all("label", place)
                                   and program.find_all("label", short(sizes[title])))
            s.check(shown, f"the inspector of {title} names {place} and its {short(sizes[title])}")
            # Its verdict, as its row's word: held back, with why, or its class's.
            verdict = "Held back" if words[title] == "held back" else "Safe to remove"
            s.check(session.within(10, lambda: program.find_all("label", verdict)),
                    f"the inspector of {title} says {verdict!r}")
        s.screenshot("inspector")
        s.check(s.quit(program) == 0, "quitting exits with 0")
        return s.failures


if __name__ == "__main__":
    sys.exit(session.run(scenario))

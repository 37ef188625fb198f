#!/usr/bin/env python3
"""Fails on an include that runs against the layer order.

The layers, lowest first: platform <- concurrency <- core <- store <- undo <-
inputlist <- shell, with the window's parts beside them (platform/ui over
platform, inputlist/view over inputlist); app may use every layer. The product never includes test support.
The QtCore-only layers may include only what QtCore provides, so a widget
header there fails even when spelled <QtWidgets/...>. Inside a folder the
files (a header and its source counting as one) include each other without
a loop, so every folder reads bottom-up.

Usage: check_includes.py [QT_HEADERS_DIR]
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# What each product folder may include from the project.
ALLOWED = {
    "platform": {"platform"},
    "platform/ui": {"platform", "platform/ui"},
    "concurrency": {"concurrency"},
    "core": {"platform", "concurrency", "core"},
    "store": {"platform", "core", "store"},
    "undo": {"platform", "concurrency", "core", "undo"},
    "inputlist": {"platform", "concurrency", "store", "core", "inputlist"},
    "inputlist/view": {"platform", "platform/ui", "core", "inputlist", "inputlist/view"},
    "shell": {"platform", "platform/ui", "concurrency", "store", "core", "undo", "inputlist",
              "inputlist/view", "shell"},
    "app": {"platform", "platform/ui", "concurrency", "store", "core", "undo", "inputlist",
            "inputlist/view", "shell", "app"},
}
QTCORE_ONLY = {"platform", "concurrency", "store", "core", "undo", "inputlist"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
QT_HEADER = re.compile(r"^(Qt\w*/.*|Q\w+|q\w+\.h)$")


def qt_headers_dir():
    if len(sys.argv) > 1:
        return pathlib.Path(sys.argv[1])
    out = subprocess.run(["qmake6", "-query", "QT_INSTALL_HEADERS"],
                         capture_output=True, text=True, check=True)
    return pathlib.Path(out.stdout.strip())


def loops():
    """One line per folder whose files include each other in a loop."""
    found = []
    for layer in ALLOWED:
        folder = ROOT / layer
        edges = {}
        for src in sorted(folder.glob("*")):
            if src.suffix not in (".h", ".cpp"):
                continue
            deps = edges.setdefault(src.stem, set())
            for line in src.read_text(encoding="utf-8").splitlines():
                m = INCLUDE.match(line)
                if m and m.group(1) == '"' and m.group(2).startswith(layer + "/"):
                    name = m.group(2)[len(layer) + 1:]
                    if "/" not in name and pathlib.Path(name).stem != src.stem:
                        deps.add(pathlib.Path(name).stem)
        state = {}

        def visit(node, path):
            state[node] = "open"
            for dep in sorted(edges.get(node, ())):
                if state.get(dep) == "open":
                    cycle = path[path.index(dep):] + [dep]
                    found.append(f"{layer}/: include loop " + " -> ".join(cycle))
                elif dep not in state:
                    visit(dep, path + [dep])
            state[node] = "done"

        for node in sorted(edges):
            if node not in state:
                visit(node, [node])
    return found


def main():
    qtcore = qt_headers_dir() / "QtCore"
    if not qtcore.is_dir():
        sys.exit(f"check_includes: no QtCore headers in {qtcore}")
    problems = []
    for layer, allowed in ALLOWED.items():
        for src in sorted((ROOT / layer).glob("*")):
            if src.suffix not in (".h", ".cpp"):
                continue
            rel = src.relative_to(ROOT)
            for number, line in enumerate(src.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                where = f"{rel}:{number}: {line.strip()}"
                if kind == '"':
                    if ".." in name.split("/"):
                        problems.append(f"{where}: climbs out of its folder")
                        continue
                    folder = name.rsplit("/", 1)[0] if "/" in name else None
                    if folder is None:
                        if not (src.parent / name).exists():
                            problems.append(f"{where}: not a header of {layer}/")
                    elif folder not in allowed:
                        problems.append(f"{where}: {layer}/ may not use {folder}/")
                elif layer in QTCORE_ONLY and QT_HEADER.match(name):
                    header = name.split("/", 1)[1] if name.startswith("QtCore/") else name
                    if "/" in header or not (qtcore / header).exists():
                        problems.append(f"{where}: {layer}/ uses QtCore only")
    problems += loops()
    for p in problems:
        print(p)
    if problems:
        sys.exit(f"check_includes: {len(problems)} include(s) against the layers")
    print("check_includes: every include keeps to the layers")


if __name__ == "__main__":
    main()

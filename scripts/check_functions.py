#!/usr/bin/env python3
"""Fails on a product function that is too long or takes a bool& flag.

A function (lambdas included) may span at most MAX_LINES lines, from the line
that names it to its closing brace: longer ones are split into named steps.
No function, prototype or lambda takes a non-const bool& parameter: an in/out
flag is returned instead, or kept in a small struct.

The functions are found by Universal Ctags. Only the product folders are
checked, not tests/ nor bench/.

Usage: check_functions.py [FOLDER...]   (default: the product folders)
"""
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
PRODUCT = ["app", "concurrency", "core", "inputlist", "platform", "shell", "store", "undo"]
MAX_LINES = 50
# A bool& as a parameter of its own: right after the opening parenthesis, a
# comma or a template's '<'; never "const bool&", never "bool&&".
BOOL_REF = re.compile(r"(?:^|[(,<])\s*bool\s*&(?!&)")


def require_ctags():
    """Stops with a clear message where Universal Ctags is missing."""
    try:
        version = subprocess.run(["ctags", "--version"], capture_output=True, text=True).stdout
    except FileNotFoundError:
        version = ""
    if "Universal Ctags" not in version:
        sys.exit("check_functions: needs Universal Ctags (bash scripts/setup.sh test)")


def tags(folders):
    """Every function definition and prototype, as dicts of ctags fields."""
    out = subprocess.run(
        ["ctags", "-R", "-f", "-", "--sort=no", "--excmd=number", "--fields=+neSK",
         "--languages=C++", "--kinds-C++=fp", *folders],
        cwd=ROOT, capture_output=True, text=True, check=True)
    for line in out.stdout.splitlines():
        cols = line.split("\t")
        if len(cols) < 4:
            continue
        tag = {}
        for col in cols[3:]:
            key, sep, value = col.partition(":")
            tag[key if sep else "kind"] = value if sep else key
        # The name and path last: a field may be named "file" too.
        tag["name"], tag["path"] = cols[0], cols[1]
        yield tag


def label(tag):
    """How a report names a function; a lambda by where it is."""
    if not tag["name"].startswith("__anon"):
        return tag["name"]
    around = tag.get("function") or tag.get("class") or tag.get("namespace")
    return "a lambda in " + around.split("::")[-1] if around else "a lambda"


def problems(folders):
    found = []
    for tag in tags(folders):
        where = f"{tag['path']}:{tag.get('line', '?')}"
        if tag.get("kind") == "function" and "end" in tag and "line" in tag:
            length = int(tag["end"]) - int(tag["line"]) + 1
            if length > MAX_LINES:
                found.append(f"{where}: {label(tag)} is {length} lines long "
                             f"(at most {MAX_LINES}); split it into named steps")
        if BOOL_REF.search(tag.get("signature", "")):
            found.append(f"{where}: {label(tag)} takes a bool& {tag['signature']}; "
                         "return the flag or keep it in a struct")
    return found


def main():
    folders = sys.argv[1:] or PRODUCT
    require_ctags()
    found = problems(folders)
    for problem in found:
        print(problem, file=sys.stderr)
    if found:
        sys.exit(1)
    print(f"check_functions: functions in {', '.join(folders)} are short and take no bool&")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks that the folders of src/ depend on each other only downward.

The compiler sees to it that a folder includes only the folders it declares: each library's
include path holds its own folder and those of the targets it links, nothing else. It cannot
see the order of the folders, which this check does: every qv_<b> target that
src/<a>/CMakeLists.txt links its library with must name a folder that comes before <a> in the
folder tables of docs/architecture.md (lowest first), and every folder must be listed there.

Usage: check_layering.py [source directory]; exit status 0 when the layering holds, 1 with
one line per fault otherwise.
"""

import pathlib
import re
import sys

TABLE_ROW = re.compile(r"^\|\s*`([A-Za-z0-9_]+)/`\s*\|")
LINKED = re.compile(r"\bqv_([A-Za-z0-9_]+)\b")


def folder_order(architecture):
    """The folders in the order of the tables under "Folders, lowest first"."""
    order = []
    in_section = False
    for line in architecture.read_text(encoding="utf-8").splitlines():
        if line.startswith("## "):
            in_section = line.startswith("## Folders")
            continue
        match = TABLE_ROW.match(line) if in_section else None
        if match and match.group(1) not in order:
            order.append(match.group(1))
    return order


def declared_links(cmake_file, folder, folders):
    """The folders whose qv_ targets the CMakeLists.txt of `folder` links its library with."""
    text = re.sub(r"#[^\n]*", "", cmake_file.read_text(encoding="utf-8"))
    links = set()
    calls = re.finditer(r"\b(qv_library|target_link_libraries)\s*\(([^)]*)\)", text)
    for call in calls:
        args = call.group(2).split()
        if not args:
            continue
        owner = args[0] if call.group(1) == "qv_library" else args[0].removeprefix("qv_")
        if owner != folder:
            continue
        links.update(name for name in LINKED.findall(" ".join(args[1:])) if name in folders)
    links.discard(folder)
    return links


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    src = top / "src"
    folders = sorted(p.name for p in src.iterdir() if (p / "CMakeLists.txt").is_file())
    order = folder_order(top / "docs" / "architecture.md")
    faults = []
    for folder in folders:
        if folder not in order:
            faults.append(f"src/{folder}: not listed in the folder tables of docs/architecture.md")
            continue
        cmake_file = src / folder / "CMakeLists.txt"
        for used in sorted(declared_links(cmake_file, folder, folders)):
            if used in order and order.index(used) > order.index(folder):
                faults.append(f"{cmake_file.relative_to(top)}: links {used}/, which comes after "
                              f"{folder}/ in docs/architecture.md (an upward dependency)")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

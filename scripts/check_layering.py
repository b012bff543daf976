#!/usr/bin/env python3
"""Checks that every include between the folders of src/ follows the layering.

Every library exports all of src/ as its include path, so the compiler lets any folder include
any other. This check stands in for it: an `#include "folder/..."` from src/<a>/ is refused
unless <b> is among the folders that <a> declares in src/<a>/CMakeLists.txt (the qv_<b>
targets it links, followed transitively) and <b> comes before <a> in the folder tables of
docs/architecture.md (lowest first). A folder missing from those tables is refused too.

Usage: check_layering.py [source directory]; exit status 0 when every include is allowed,
1 with one line per fault otherwise.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/')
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


def closure(direct):
    """Every folder reachable through the declared links, per folder."""
    reach = {}
    for start in direct:
        seen, todo = set(), list(direct[start])
        while todo:
            name = todo.pop()
            if name not in seen:
                seen.add(name)
                todo.extend(direct.get(name, ()))
        reach[start] = seen
    return reach


def main():
    top = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    src = top / "src"
    architecture = top / "docs" / "architecture.md"
    folders = sorted(p.name for p in src.iterdir() if (p / "CMakeLists.txt").is_file())
    order = folder_order(architecture)
    faults = []
    for folder in folders:
        if folder not in order:
            faults.append(f"src/{folder}: not listed in the folder tables of docs/architecture.md")
    direct = {f: declared_links(src / f / "CMakeLists.txt", f, folders) for f in folders}
    reach = closure(direct)
    for folder in folders:
        for path in sorted((src / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp") or not path.is_file():
                continue
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) == folder or match.group(1) not in folders:
                    continue
                used = match.group(1)
                where = f"{path.relative_to(top)}:{number}"
                if used not in reach[folder]:
                    faults.append(f"{where}: includes {used}/, which src/{folder}/CMakeLists.txt "
                                  f"does not declare")
                elif used in order and folder in order and order.index(used) > order.index(folder):
                    faults.append(f"{where}: includes {used}/, which comes after {folder}/ in "
                                  f"docs/architecture.md (an upward include)")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

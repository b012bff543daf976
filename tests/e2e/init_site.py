#!/usr/bin/python3
"""-init writes the starter site, and the starter site builds at once without warnings.

Usage: init_site.py <quorvel binary> <source tree>
"""

import filecmp
import os
import re
import subprocess
import sys
import tempfile

LEVEL = re.compile(r"\u25b6 ([A-Z]{4}) ")


def run(binary, args, cwd):
    proc = subprocess.run([binary] + args, cwd=cwd, capture_output=True, text=True, timeout=60)
    levels = LEVEL.findall(proc.stderr)
    return proc.returncode, levels, proc.stderr


def main():
    binary, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    starter = os.path.join(source, "starter")
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        # A missing directory is made with its parents; an empty one is used as it is.
        os.mkdir(os.path.join(tmp, "empty"))
        for site in ("new/mysite", "empty"):
            status, levels, err = run(binary, ["-init", site], tmp)
            if status != 0 or levels != ["NOTI"]:
                problems.append(f"-init {site}: status {status}, log:\n{err}")
                continue
            cmp = filecmp.dircmp(starter, os.path.join(tmp, site))
            stack = [cmp]
            while stack:
                c = stack.pop()
                different = c.left_only + c.right_only + c.diff_files + c.funny_files
                if different:
                    problems.append(f"-init {site} differs from starter/: {different}")
                stack.extend(c.subdirs.values())

        site = "new/mysite"
        status, levels, err = run(binary, ["-in", site, "-out", site + "/html", "-create"], tmp)
        if status != 0 or any(level in ("WARN", "ERRO", "CRIT") for level in levels):
            problems.append(f"building the starter site: status {status}, log:\n{err}")
        if not err.rstrip().endswith("done"):
            problems.append(f"building the starter site did not end with done:\n{err}")

        html = os.path.join(tmp, site, "html")
        expected = {
            "index.html": ['href="assets/css/site.css"', '<a href="guide/">Guide</a>',
                           "<title>Home · My site</title>"],
            "guide/writing.html": ['href="../assets/css/site.css"', 'class="active"',
                                   'class="brand" href="../index.html"', "<h1>Writing pages</h1>"],
            "guide/templates.html": ["{% extends &quot;base.html&quot; %}"],
            "guide/index.html": ['href="writing.html"'],
            "assets/css/site.css": [":root"],
        }
        for name, texts in expected.items():
            try:
                with open(os.path.join(html, name), encoding="utf-8") as f:
                    text = f.read()
            except OSError as e:
                problems.append(f"{name}: {e}")
                continue
            for t in texts:
                if t not in text:
                    problems.append(f"{name} lacks {t!r}")
            if "__ASSETS__" in text:
                problems.append(f"{name} still holds the asset marker")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

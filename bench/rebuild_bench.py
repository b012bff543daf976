#!/usr/bin/env python3
"""A second build of an unchanged site with gzip and Brotli companions of every page.

Usage: bench/rebuild_bench.py [--sections 100] [--pages 100] [--runs 5]
       QUORVEL=path/to/quorvel to choose the binary; BENCH_DIR=work directory.

Builds the synthetic site of gen_site.py with companions for .html: clean builds (output
removed before each), then second builds into the output of a clean build (nothing changed),
and after that one edited page. Prints the medians, the ratio, and whether the rebuilt output
is byte for byte a clean build's. Hugo writes no companions: no peer here.
"""
import argparse
import filecmp
import os
import shutil
import subprocess

import benchlib

CONFIG = """Webserver: {Type: apache}
Compress:
  GZIP: true
  Brotli: true
  Extensions: {.html: text/html, .css: text/css, .js: application/javascript}
"""


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    stack = [cmp]
    while stack:
        c = stack.pop()
        if c.left_only or c.right_only or c.diff_files or c.funny_files:
            return False
        _, mismatch, errors = filecmp.cmpfiles(c.left, c.right, c.common_files, shallow=False)
        if mismatch or errors:
            return False
        stack.extend(c.subdirs.values())
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sections", type=int, default=100)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    work = os.environ.get("BENCH_DIR", os.path.join(benchlib.TOP, "bench", "out", "rebuild"))
    project, _ = benchlib.generate(work, args.sections, args.pages)
    with open(os.path.join(project, "config.yml"), "w") as f:
        f.write(CONFIG)
    out = os.path.join(work, "html")
    build = [benchlib.quorvel_binary(), "-in", project, "-out", out, "-create"]
    pages = args.sections * (args.pages + 1) + 1
    print(f"site: {pages} pages, .br and .gz of each; load average {benchlib.load_average():.2f}")

    clean = benchlib.median_of(args.runs, build, before=benchlib.remover(out))
    benchlib.row("clean build", clean)
    again = benchlib.median_of(args.runs, build)
    benchlib.row("second build, nothing changed", again, f"  ({clean['wall'] / again['wall']:.1f}x faster)")

    page = os.path.join(project, "content", "section000", "page000.md")
    def edit():
        with open(page, "a") as f:
            f.write("\nOne more line.\n")
    edited = benchlib.median_of(args.runs, build, before=edit)
    benchlib.row("second build, one page edited", edited)

    reference = os.path.join(work, "html-clean")
    shutil.rmtree(reference, ignore_errors=True)
    subprocess.run(build[:-3] + ["-out", reference, "-create"], check=True,
                   stderr=subprocess.DEVNULL)
    print("rebuilt output equals a clean build's:", "yes" if same_tree(out, reference) else "NO")
    print(f"load average after: {benchlib.load_average():.2f}")


if __name__ == "__main__":
    main()

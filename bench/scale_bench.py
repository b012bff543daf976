#!/usr/bin/env python3
"""Scaling: the synthetic site at 1,000, 10,000 and 100,000 pages, quorvel and Hugo.

Usage: bench/scale_bench.py [--runs 5] [--sizes 1000,10000,100000]
       QUORVEL=path/to/quorvel to choose the binary; BENCH_DIR=work directory.

100 sections of equal size (the navigation of every page lists all 100); clean builds
(output removed before each); medians of wall time, pages per second and peak memory.
The 100,000-page site takes about 0.3 GB for the sources and as much for each output.
"""
import argparse
import os
import shutil

import benchlib


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sizes", default="1000,10000,100000")
    args = ap.parse_args()
    benchlib.need("hugo")
    work = os.environ.get("BENCH_DIR", os.path.join(benchlib.TOP, "bench", "out", "scale"))
    print(f"load average {benchlib.load_average():.2f}")
    for size in (int(s) for s in args.sizes.split(",")):
        sections = 100 if size >= 1000 else 10
        project, hugo_project = benchlib.generate(os.path.join(work, "site"), sections,
                                                  size // sections)
        out = os.path.join(work, "html")
        pages = sections * (size // sections + 1) + 1
        for name, cmd in (
                ("quorvel", [benchlib.quorvel_binary(), "-in", project, "-out", out, "-create"]),
                ("hugo", ["hugo", "--quiet", "-s", hugo_project, "-d", out])):
            m = benchlib.median_of(args.runs, cmd, before=benchlib.remover(out))
            benchlib.row(f"{pages} pages, {name}", m, f"  {pages / m['wall']:8.0f} pages/s")
        shutil.rmtree(out, ignore_errors=True)
    print(f"load average after: {benchlib.load_average():.2f}")


if __name__ == "__main__":
    main()

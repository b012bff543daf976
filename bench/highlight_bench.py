#!/usr/bin/env python3
"""The synthetic site with two highlighted code blocks per page, quorvel and Hugo.

Usage: bench/highlight_bench.py [--sections 100] [--pages 100] [--runs 5] [--before BINARY]
       QUORVEL=path/to/quorvel to choose the binary; BENCH_DIR=work directory.

Every page holds a Python block that is the same on all pages and a C++ block of its own
(gen_site.py --highlight); the same site without highlighting shows what highlighting costs.
Clean builds (output removed before each), medians. --before adds another quorvel binary (one
without the cache of highlighted blocks, say) to the same run.
"""
import argparse
import os

import benchlib


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sections", type=int, default=100)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--before")
    args = ap.parse_args()
    benchlib.need("hugo")
    work = os.environ.get("BENCH_DIR", os.path.join(benchlib.TOP, "bench", "out", "highlight"))
    plain_q, _ = benchlib.generate(os.path.join(work, "plain"), args.sections, args.pages)
    code_q, code_h = benchlib.generate(os.path.join(work, "code"), args.sections, args.pages,
                                       "--highlight")
    out = os.path.join(work, "html")
    print(f"site: {args.sections * (args.pages + 1) + 1} pages, load average "
          f"{benchlib.load_average():.2f}")
    binaries = [("quorvel", benchlib.quorvel_binary())]
    if args.before:
        binaries.append(("quorvel --before", args.before))
    for name, binary in binaries:
        for label, project in (("two highlighted blocks", code_q), ("no highlighting", plain_q)):
            m = benchlib.median_of(args.runs, [binary, "-in", project, "-out", out, "-create"],
                                   before=benchlib.remover(out))
            benchlib.row(f"{name}, {label}", m)
    m = benchlib.median_of(args.runs, ["hugo", "--quiet", "-s", code_h, "-d", out],
                           before=benchlib.remover(out))
    benchlib.row("hugo, two highlighted blocks", m)
    print(f"load average after: {benchlib.load_average():.2f}")


if __name__ == "__main__":
    main()

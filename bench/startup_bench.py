#!/usr/bin/env python3
"""Start-up: quorvel -version, a build of the starter site of -init, and hugo version.

Usage: bench/startup_bench.py [--runs 20]    QUORVEL=path/to/quorvel to choose the binary.
Medians of wall time and peak memory; the starter site is built into a fresh directory
each time.
"""
import argparse
import os
import subprocess
import tempfile

import benchlib


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=20)
    args = ap.parse_args()
    benchlib.need("hugo")
    quorvel = benchlib.quorvel_binary()
    print(f"load average {benchlib.load_average():.2f}")
    with tempfile.TemporaryDirectory() as tmp:
        starter = os.path.join(tmp, "starter")
        subprocess.run([quorvel, "-init", starter], check=True, stderr=subprocess.DEVNULL)
        out = os.path.join(tmp, "html")
        for name, cmd, before in (
                ("quorvel -version", [quorvel, "-version"], None),
                ("quorvel, starter site of -init", [quorvel, "-in", starter, "-out", out, "-create"],
                 benchlib.remover(out)),
                ("hugo version", ["hugo", "version"], None)):
            benchlib.row(name, benchlib.median_of(args.runs, cmd, before=before))


if __name__ == "__main__":
    main()

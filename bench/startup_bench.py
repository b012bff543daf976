#!/usr/bin/env python3
"""Start-up: quorvel -version, a build of the starter site of -init, and hugo version.

Usage: bench/startup_bench.py [--runs 40] [--baseline OTHER_QUORVEL]
QUORVEL=path/to/quorvel chooses the binary; --baseline adds the same two commands for another
binary (the program before a change, put beside the plugins of its build), run side by side.
On a machine busy with other work, PRIORITY=-20 (root) raises the priority of this session's
scheduling group (Linux shares processors between sessions first) while it measures.

The commands run interleaved: every round runs each once, in a new random order, so that
the load of a shared machine falls on all of them alike. Medians of wall time and processor
time (user + system) and the fastest wall time; the starter site is built into a fresh
directory each time.
"""
import argparse
import os
import random
import shutil
import statistics
import subprocess
import tempfile

import benchlib


def commands(quorvel, label, starter, out):
    return [(f"{label} -version", [quorvel, "-version"], None),
            (f"{label} starter site", [quorvel, "-in", starter, "-out", out, "-create"],
             benchlib.remover(out))]


def raise_priority():
    """Sets the session's scheduling group to PRIORITY; returns how to set it back."""
    priority = os.environ.get("PRIORITY")
    group = "/proc/self/autogroup"
    if not priority or not os.access(group, os.W_OK):
        return lambda: None
    with open(group) as f:
        old = f.read().split()[-1]
    with open(group, "w") as f:
        f.write(priority)

    def restore():
        with open(group, "w") as f:
            f.write(old)
    return restore


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=40)
    ap.add_argument("--baseline", help="another quorvel binary to run side by side")
    args = ap.parse_args()
    benchlib.need("hugo")
    quorvel = benchlib.quorvel_binary()
    print(f"load average {benchlib.load_average():.2f}")
    restore_priority = raise_priority()
    try:
        with tempfile.TemporaryDirectory() as tmp:
            starter = os.path.join(tmp, "starter")
            subprocess.run([quorvel, "-init", starter], check=True, stderr=subprocess.DEVNULL)
            todo = commands(quorvel, "quorvel", starter, os.path.join(tmp, "html"))
            if args.baseline:
                todo += commands(os.path.abspath(args.baseline), "baseline", starter,
                                 os.path.join(tmp, "html-baseline"))
            todo.append(("hugo version", [shutil.which("hugo"), "version"], None))
            results = {name: [] for name, _, _ in todo}
            for _ in range(args.runs):
                for name, cmd, before in random.sample(todo, len(todo)):
                    if before:
                        before()
                    results[name].append(benchlib.run_once(cmd))
            print(f"{'command':<26} {'wall':>9} {'CPU':>9} {'fastest':>9}   ({args.runs} runs)")
            for name, _, _ in todo:
                runs = results[name]
                wall = statistics.median(r[0] for r in runs) * 1000
                cpu = statistics.median(r[1] for r in runs) * 1000
                fastest = min(r[0] for r in runs) * 1000
                print(f"{name:<26} {wall:7.2f} ms {cpu:6.2f} ms {fastest:6.2f} ms")
    finally:
        restore_priority()
    print(f"load average {benchlib.load_average():.2f}")


if __name__ == "__main__":
    main()

"""Shared by the Python benchmarks of bench/: timed runs of a command with their medians.

Every run is one child process; its wall time, processor time (user + system) and peak
resident memory (from wait4) are taken, and the medians of all runs are reported.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def quorvel_binary():
    return os.environ.get("QUORVEL", os.path.join(TOP, "build", "quorvel"))


def need(*tools):
    missing = [t for t in tools if not shutil.which(t)]
    if missing:
        sys.exit(f"missing {', '.join(missing)}: run scripts/install-deps.sh --bench")


def run_once(cmd, cwd=None):
    """(wall s, cpu s, peak MiB) of one run; a failing command ends the benchmark."""
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed with status {proc.returncode}:\n{err.decode()[-2000:]}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def median_of(runs, cmd, before=None, cwd=None):
    """Medians of `runs` runs of `cmd`; `before` (a function) runs untimed before each."""
    results = []
    for _ in range(runs):
        if before:
            before()
        results.append(run_once(cmd, cwd))
    wall, cpu, peak = (statistics.median(r[i] for r in results) for i in range(3))
    return {"wall": wall, "cpu": cpu, "peak": peak}


def remover(path):
    return lambda: shutil.rmtree(path, ignore_errors=True)


def load_average():
    return os.getloadavg()[0]


def row(name, m, extra=""):
    print(f"{name:<40} {m['wall']:8.3f} s wall {m['cpu']:8.3f} s CPU {m['peak']:7.1f} MiB peak"
          f"{extra}")


def generate(workdir, sections, pages, *flags):
    """The synthetic site of gen_site.py (quorvel and Hugo projects) in `workdir`."""
    shutil.rmtree(workdir, ignore_errors=True)
    subprocess.run([sys.executable, os.path.join(TOP, "bench", "gen_site.py"), workdir,
                    "--sections", str(sections), "--pages", str(pages), *flags], check=True)
    return os.path.join(workdir, "quorvel"), os.path.join(workdir, "hugo")

#!/usr/bin/env python3
"""Edit-to-served latency: quorvel -serve and hugo server on the same generated site.

Usage: bench/serve_bench.py [--sections 100] [--pages 100] [--edits 10] [--template-edits 5]
       QUORVEL=path/to/quorvel to choose the binary; BENCH_DIR=work directory.

Each server is started on a free port of 127.0.0.1 and waited for; then one page is edited
`--edits` times (a new marker line appended each time), and the time from writing the file
until the server answers the page with the new marker is taken; then the base template,
which every page uses, is edited `--template-edits` times (a marker attribute on <main>).
Medians and extremes.
"""
import argparse
import os
import signal
import socket
import statistics
import subprocess
import time
import urllib.error
import urllib.request

import benchlib


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fetch(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as r:
            return r.read().decode("utf-8", "replace")
    except (urllib.error.URLError, ConnectionError, TimeoutError):
        return None


def wait_for(url, text, limit):
    start = time.perf_counter()
    while time.perf_counter() - start < limit:
        body = fetch(url)
        if body is not None and text in body:
            return time.perf_counter() - start
        time.sleep(0.005)
    raise SystemExit(f"no answer with {text!r} from {url} within {limit} s")


def timed_edits(url, path, edits, change):
    """Latencies of `edits` edits of `path`, each `change(original, marker)` written whole;
    the file is put back at the end."""
    latencies = []
    with open(path) as f:
        original = f.read()
    try:
        for i in range(edits):
            marker = f"edit-marker-{i}-{time.time_ns()}"
            time.sleep(0.5)  # the watcher settles between edits
            with open(path, "w") as f:
                f.write(change(original, marker))
            latencies.append(wait_for(url, marker, 120))
    finally:
        with open(path, "w") as f:
            f.write(original)
    return [1000 * x for x in latencies]


def report(name, ms):
    print(f"{name:<28} median {statistics.median(ms):8.1f} ms   min {min(ms):8.1f} ms   "
          f"max {max(ms):8.1f} ms   ({len(ms)} edits)")


def measure(name, cmd, url, page_file, template_file, args):
    server = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(url, "<", 600)  # the first build
        page = timed_edits(url, page_file, args.edits,
                           lambda text, marker: text + f"\n\n{marker}\n")
        template = timed_edits(url, template_file, args.template_edits,
                               lambda text, marker: text.replace("<main>",
                                                                 f'<main data-m="{marker}">'))
    finally:
        server.send_signal(signal.SIGINT)
        try:
            server.wait(30)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()
    report(f"{name}, page", page)
    if template:
        report(f"{name}, template", template)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sections", type=int, default=100)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--edits", type=int, default=10)
    ap.add_argument("--template-edits", type=int, default=5)
    args = ap.parse_args()
    benchlib.need("hugo")
    work = os.environ.get("BENCH_DIR", os.path.join(benchlib.TOP, "bench", "out", "serve"))
    project, hugo_project = benchlib.generate(work, args.sections, args.pages)
    print(f"site: {args.sections * (args.pages + 1) + 1} pages, load average "
          f"{benchlib.load_average():.2f}")
    rel = os.path.join("content", "section000", "page000.md")
    port = free_port()
    measure("quorvel -serve",
            [benchlib.quorvel_binary(), "-in", project, "-out", os.path.join(work, "html"),
             "-create", "-serve", "-port", str(port)],
            f"http://127.0.0.1:{port}/section000/page000.html", os.path.join(project, rel),
            os.path.join(project, "templates", "base.html"), args)
    port = free_port()
    measure("hugo server", ["hugo", "server", "-s", hugo_project, "--port", str(port),
                            "--bind", "127.0.0.1"],
            f"http://127.0.0.1:{port}/section000/page000/", os.path.join(hugo_project, rel),
            os.path.join(hugo_project, "layouts", "_default", "baseof.html"), args)
    print(f"load average after: {benchlib.load_average():.2f}")


if __name__ == "__main__":
    main()

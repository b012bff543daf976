#!/usr/bin/python3
"""Runs one end-to-end case of quorvel and compares what it did with what the case expects.

Usage: run_case.py <quorvel binary> <case directory>

A case directory holds case.json, optionally site/ (copied into a fresh working directory,
where the binary runs) and expected/ (compared file by file with the output directory).
case.json keys, all optional:

  args        arguments after the program name; "{tmp}" stands for the working directory
  setup       steps run after copying site/, in order, paths relative to the working dir:
              {"mkdir": p}, {"write": p, "text": t}, {"symlink": p, "to": target},
              {"fifo": p}, {"remove": p}
  runs        how many times the binary runs in the same working directory (default 1): every
              run must end with the expected status; the log lines checked are the last run's
  status      expected exit status (default 0)
  stdout      expected standard output, exactly; or stdout_re: a regular expression
  stderr      expected standard error lines, exactly and all of them
  stderr_contains   lines that must appear in this order, others may come between
  output      the output directory compared with expected/ (default "out")
  env         extra environment variables (a non-empty NO_COLOR: log lines without colour)
  timeout     seconds (default 60)
  http        a test HTTP server (tests/support/http_server.py) for the run:
              {"routes": {...} or a file name in the case directory, "dir": files directory
              in the case directory, "tls": true}. "@HTTP@" in the site's files and in args
              stands for its address (http://127.0.0.1:<port>); the address in the output,
              the log and the output files reads "@HTTP@" again.
  requests    with http: the number of requests the server must have had, {path: n}

With QV_E2E_UPDATE=1 in the environment, a case whose status and log lines pass writes its
actual output directory as expected/ (review the difference before committing it).

Log lines are compared as "TAG message": the colour, time and record number are checked
here (colour matching the tag, record numbers 1, 2, 3, ... in order) and then left out.
An expected line is a text (equal) or {"re": pattern} (full match). Occurrences of the
working directory's path in the output read "{tmp}".
"""

import contextlib
import difflib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HEADER = re.compile(
    r"^(?:\x1b\[(\d+)m)?\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \u25b6 ([A-Z]{4}) ([0-9a-f]{3,})(\x1b\[0m)? ")
COLOURS = {"CRIT": "35", "ERRO": "31", "WARN": "33", "NOTI": "32", "INFO": None, "DEBU": "36"}


def mask_log(text, coloured=True):
    """Checks every log header and returns the lines with headers reduced to the tag.

    Without colour (NO_COLOR set) a header carries neither a colour nor the reset sequence."""
    problems, lines, number = [], [], 0
    for line in text.splitlines():
        m = HEADER.match(line)
        if m:
            colour, tag, record, reset = m.groups()
            number += 1
            if (COLOURS.get(tag, "?") if coloured else None) != colour or bool(reset) != coloured:
                problems.append(f"wrong colour {colour} for {tag}: {line!r}")
            if int(record, 16) != number:
                problems.append(f"record number {record} where {number} was due: {line!r}")
            line = tag + " " + line[m.end():]
        lines.append(line)
    return lines, problems


def line_matches(expected, actual):
    if isinstance(expected, dict):
        return re.fullmatch(expected["re"], actual) is not None
    return expected == actual


def check_lines(case, lines):
    problems = []
    if "stderr" in case:
        want = case["stderr"]
        if len(want) != len(lines) or not all(map(line_matches, want, lines)):
            shown = [w if isinstance(w, str) else "re:" + w["re"] for w in want]
            diff = difflib.unified_diff(shown, lines, "expected stderr", "actual stderr",
                                        lineterm="")
            problems.append("\n".join(diff))
    if "stderr_contains" in case:
        pos = 0
        for want in case["stderr_contains"]:
            while pos < len(lines) and not line_matches(want, lines[pos]):
                pos += 1
            if pos == len(lines):
                problems.append(f"stderr lacks (in order): {want!r}")
                break
            pos += 1
    return problems


def tree_files(root):
    files = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            path = os.path.join(dirpath, name)
            files[os.path.relpath(path, root)] = path
    return files


def compare_trees(expected_root, actual_root):
    if not os.path.isdir(actual_root):
        return [f"output directory {actual_root} missing"]
    want, got = tree_files(expected_root), tree_files(actual_root)
    problems = [f"missing file {p}" for p in sorted(want.keys() - got.keys())]
    problems += [f"unexpected file {p}" for p in sorted(got.keys() - want.keys())]
    for rel in sorted(want.keys() & got.keys()):
        with open(want[rel], "rb") as w, open(got[rel], "rb") as g:
            a, b = w.read(), g.read()
        if a != b:
            try:
                diff = "\n".join(difflib.unified_diff(
                    a.decode().splitlines(), b.decode().splitlines(),
                    "expected/" + rel, "actual/" + rel, lineterm=""))
            except UnicodeDecodeError:
                diff = f"{rel}: binary files differ ({len(a)} vs {len(b)} bytes)"
            problems.append(diff)
    return problems


def setup(steps, work):
    for step in steps:
        if "mkdir" in step:
            os.makedirs(os.path.join(work, step["mkdir"]), exist_ok=True)
        elif "write" in step:
            path = os.path.join(work, step["write"])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(step.get("text", ""))
        elif "fifo" in step:
            os.mkfifo(os.path.join(work, step["fifo"]))
        elif "symlink" in step:
            os.symlink(step["to"], os.path.join(work, step["symlink"]))
        elif "remove" in step:
            path = os.path.join(work, step["remove"])
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        else:
            raise ValueError(f"unknown setup step {step}")


SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "http_server.py")


@contextlib.contextmanager
def http_server(server, case_dir, work):
    """Runs the test server for the case; yields its address and a function giving the counts."""
    if server is None:
        yield None, None
        return
    args = [sys.executable, SERVER, "--counts", os.path.join(work, "http-counts.json")]
    routes = server.get("routes")
    if isinstance(routes, dict):
        path = os.path.join(work, "http-routes.json")
        with open(path, "w") as f:
            json.dump(routes, f)
        routes = path
    if routes:
        args += ["--routes", os.path.join(case_dir, routes)]
    if "dir" in server:
        args += ["--dir", os.path.join(case_dir, server["dir"])]
    if server.get("tls"):
        os.makedirs(os.path.join(work, "tls"))
        args += ["--tls", os.path.join(work, "tls")]
    proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        port = int(proc.stdout.readline().split()[1])
        scheme = "https" if server.get("tls") else "http"

        def counts():
            try:
                with open(os.path.join(work, "http-counts.json")) as f:
                    return json.load(f)
            except FileNotFoundError:
                return {}
        yield f"{scheme}://127.0.0.1:{port}", counts
    finally:
        proc.terminate()
        proc.wait()


def replace_in_tree(root, old, new):
    for path in tree_files(root).values():
        if os.path.islink(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        if old.encode() in data:
            with open(path, "wb") as f:
                f.write(data.replace(old.encode(), new.encode()))


def run(binary, case_dir):
    with open(os.path.join(case_dir, "case.json")) as f:
        case = json.load(f)
    work = tempfile.mkdtemp(prefix="qv-e2e-")
    try:
        if os.path.isdir(os.path.join(case_dir, "site")):
            shutil.copytree(os.path.join(case_dir, "site"), os.path.join(work, "site"),
                            symlinks=True)
        setup(case.get("setup", []), work)
        with http_server(case.get("http"), case_dir, work) as (address, counts):
            args = [a.replace("{tmp}", work) for a in case.get("args", [])]
            if address:
                replace_in_tree(os.path.join(work, "site"), "@HTTP@", address)
                args = [a.replace("@HTTP@", address) for a in args]
            # The log's colours depend on NO_COLOR: only the case decides it.
            env = {k: v for k, v in os.environ.items() if k != "NO_COLOR"}
            env.update(case.get("env", {}))
            problems = []
            for run_number in range(1, case.get("runs", 1) + 1):
                proc = subprocess.run(["quorvel"] + args, executable=binary, cwd=work, env=env,
                                      capture_output=True, timeout=case.get("timeout", 60))
                if proc.returncode != case.get("status", 0):
                    problems.append(f"run {run_number}: exit status {proc.returncode}, "
                                    f"expected {case.get('status', 0)}")
            requests = counts() if counts else {}
        stdout = proc.stdout.decode(errors="replace").replace(work, "{tmp}")
        stderr = proc.stderr.decode(errors="replace").replace(work, "{tmp}")
        if address:
            stdout = stdout.replace(address, "@HTTP@")
            stderr = stderr.replace(address, "@HTTP@")
            output_dir = os.path.join(work, case.get("output", "out"))
            if os.path.isdir(output_dir):
                replace_in_tree(output_dir, address, "@HTTP@")

        lines, log_problems = mask_log(stderr, not case.get("env", {}).get("NO_COLOR"))
        problems += log_problems
        for path, want in case.get("requests", {}).items():
            if requests.get(path, 0) != want:
                problems.append(f"{requests.get(path, 0)} requests for {path}, expected {want}")
        if "stdout" in case and stdout != case["stdout"]:
            problems.append(f"stdout {stdout!r}, expected {case['stdout']!r}")
        if "stdout_re" in case and not re.fullmatch(case["stdout_re"], stdout):
            problems.append(f"stdout {stdout!r} does not match {case['stdout_re']!r}")
        problems += check_lines(case, lines)
        expected_dir = os.path.join(case_dir, "expected")
        if os.environ.get("QV_E2E_UPDATE") and not problems:
            # Writes the actual output as the expected tree, to be reviewed before committing.
            shutil.rmtree(expected_dir, ignore_errors=True)
            shutil.copytree(os.path.join(work, case.get("output", "out")), expected_dir,
                            symlinks=True)
        if os.path.isdir(expected_dir):
            problems += compare_trees(expected_dir,
                                      os.path.join(work, case.get("output", "out")))
        if problems:
            print("\n".join(problems))
            print("--- stderr ---\n" + stderr + "--- stdout ---\n" + stdout)
            return 1
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))

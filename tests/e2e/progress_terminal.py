#!/usr/bin/python3
"""Runs quorvel -progress on a pseudo-terminal and checks the bars as a terminal gets them.

Usage: progress_terminal.py <quorvel binary>

The program's standard output is the pty (also its controlling terminal, so that it reads
the width from /dev/tty); standard error is a pipe, kept apart. The bytes from the pty are
split into blocks at the erase sequences, and each block is checked.
"""

import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

UP = "\x1b[1A\x1b[2K"
BAR_LINE = re.compile(r"^ *([^:]+): +(\d+)/ *(\d+) \[([=>-]{23})\] (.*)$")
PAGES = 5
BIG_CSS = 150_000  # Brotli at its best quality takes a second over this: a long job


def make_site(root):
    os.makedirs(f"{root}/templates")
    with open(f"{root}/templates/base.html", "w") as f:
        f.write("<html><body>{{ Body|safe }}</body></html>\n")
    with open(f"{root}/config.yml", "w") as f:
        f.write("Assets:\n  Action: copy\n  FromPath: assets\n  ToPath: assets\n"
                "  Compress: true\n"
                "Compress:\n  GZIP: true\n  Brotli: true\n"
                "  Extensions:\n    .css: text/css\n")
    for i in range(PAGES):
        d = f"{root}/content" + (f"/{i:02d}_part{i}" if i else "")
        os.makedirs(d, exist_ok=True)
        with open(f"{d}/README.md", "w") as f:
            f.write(f"# Page {i}\n\nSome text.\n")
    os.makedirs(f"{root}/assets")
    # Text that compresses poorly enough to keep the encoder busy.
    state, words, size = 12345, [], 0
    while size < BIG_CSS:
        state = (state * 1103515245 + 12345) % 2**31
        words.append(f".c{state:x}{{color:#{state % 4096:03x}}}\n")
        size += len(words[-1])
    with open(f"{root}/assets/big.css", "w") as f:
        f.write("".join(words))


def run_on_pty(binary, args, cwd, columns):
    """Returns (exit status, pty text with CR LF as LF, stderr, seconds)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def become_session_leader():
        os.setsid()
        fcntl.ioctl(1, termios.TIOCSCTTY, 0)

    start = time.monotonic()
    proc = subprocess.Popen(["quorvel"] + args, executable=binary, cwd=cwd, stdin=slave,
                            stdout=slave, stderr=subprocess.PIPE,
                            preexec_fn=become_session_leader)
    os.close(slave)
    out, err = b"", b""
    streams = {master: "pty", proc.stderr.fileno(): "err"}
    while streams:
        ready, _, _ = select.select(list(streams), [], [], 60)
        if not ready:
            proc.kill()
            raise RuntimeError("no output for 60 s")
        for fd in ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:  # EIO: the last holder of the slave side has gone
                chunk = b""
            if not chunk:
                del streams[fd]
            elif streams[fd] == "pty":
                out += chunk
            else:
                err += chunk
    status = proc.wait()
    seconds = time.monotonic() - start
    os.close(master)
    return status, out.decode().replace("\r\n", "\n"), err.decode(), seconds


def blocks(text):
    """Splits the display's output into blocks; checks that each erases the one before."""
    problems, result, pos, previous = [], [], 0, 0
    while pos < len(text):
        erased = 0
        while text.startswith(UP, pos):
            erased += 1
            pos += len(UP)
        end = text.find(UP, pos)
        end = len(text) if end < 0 else end
        lines = text[pos:end].split("\n")
        if lines[-1] != "":
            problems.append(f"block does not end with a line break: {text[pos:end]!r}")
        lines = lines[:-1]
        if erased != previous:
            problems.append(f"block erases {erased} lines after one of {previous}")
        result.append(lines)
        previous, pos = len(lines), end
    return result, problems


def check(binary, work):
    problems = []
    site = f"{work}/site"
    make_site(site)

    # 120 columns: 40 of them for the description of the running job.
    status, text, err, _ = run_on_pty(binary, ["-in", "site", "-out", "out", "-create",
                                               "-progress"], work, 120)
    if status != 0 or err:
        return [f"run with -progress: status {status}, stderr {err!r}"]
    drawn, problems = blocks(text)
    for block in drawn:
        for line in block:
            if not BAR_LINE.match(line) or len(line) > 120:
                problems.append(f"not a bar line: {line!r}")
    final = drawn[-1] if drawn else []
    # Every page is one content dir. Every page and the stylesheet count in "compress"; only
    # the stylesheet has a job, so no other job's end clears its description while it runs.
    expected = [f"    content dir: {PAGES:3d}/{PAGES:3d} [{'=' * 23}] ",
                f"       compress: {PAGES + 1:3d}/{PAGES + 1:3d} [{'=' * 23}] "]
    if final != expected:
        problems.append(f"final bars {final!r}, expected {expected!r}")
    if not any(re.fullmatch(r" +compress: .*\] out/assets/big\.css", line)
               for block in drawn for line in block):
        problems.append("no block shows the stylesheet's compression running")

    # 80 columns: no room for a description.
    shutil.rmtree(f"{work}/out")
    status, text, err, _ = run_on_pty(binary, ["-in", "site", "-out", "out", "-create",
                                               "-progress"], work, 80)
    drawn, more = blocks(text)
    problems += more
    if any(not line.endswith("] ") for block in drawn for line in block):
        problems.append(f"a description at 80 columns: {text!r}")

    # A run that queues no job still pauses 200 ms before the last block.
    os.makedirs(f"{work}/tiny/content")
    open(f"{work}/tiny/config.yml", "w").close()
    status, text, err, seconds = run_on_pty(binary, ["-in", "tiny", "-out", "tiny-out",
                                                     "-create", "-progress"], work, 100)
    if status != 0 or seconds < 0.2:
        problems.append(f"tiny run: status {status} after {seconds:.3f} s, expected >= 0.2 s")

    # Without -progress nothing reaches standard output, even on a terminal; the log does.
    shutil.rmtree(f"{work}/out")
    status, text, err, _ = run_on_pty(binary, ["-in", "site", "-out", "out", "-create"],
                                      work, 120)
    if status != 0 or text != "" or "done" not in err:
        problems.append(f"run without -progress: status {status}, stdout {text!r}, "
                        f"stderr {err!r}")
    return problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    work = tempfile.mkdtemp(prefix="qv-pty-")
    try:
        problems = check(os.path.abspath(sys.argv[1]), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        print("\n".join(problems))
        sys.exit(1)


if __name__ == "__main__":
    main()

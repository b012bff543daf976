#!/usr/bin/python3
"""The plugins beside the program are loaded exactly when a site needs them.

Usage: plugins.py <quorvel binary>

Runs the program with the dynamic loader's file trace (LD_DEBUG=files) into a file and reads
which shared objects it loaded: -version and a plain site load neither plugin nor the large
libraries behind them, and no shared object beyond the C and C++ runtimes and the two
libraries that have no static archive (the others are linked into the program); a highlighted code block loads quorvel-highlight.so (and Qt), an image
quorvel-imaging.so (and the codec libraries), a remote collection quorvel-curl.so (and
libcurl), each without the others, and none loads the HTTP server of -serve
(quorvel-serve.so, tested with -serve itself in tests/serve/). A copy of the program
without its plugins still builds a plain site, and fails with a message naming the missing
file for a site that needs one.
"""

import glob
import os
import re
import shutil
import subprocess
import struct
import sys
import tempfile
import zlib

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "http_server.py")

HIGHLIGHT = {"quorvel-highlight.so", "libKF5SyntaxHighlighting.so.5", "libQt5Core.so.5"}
CURL = {"quorvel-curl.so", "libcurl.so.4", "libcrypto.so.3"}
SERVE = {"quorvel-serve.so", "libcpp-httplib.so.0.11"}
IMAGING = {"quorvel-imaging.so", "libjpeg.so.62", "libpng16.so.16", "libtiff.so.6", "libwebp.so.7"}
# What every start maps, by name without the version: the runtimes (the sanitizers' too, in
# those builds) and the two libraries that the system ships without a static archive.
STARTUP = {"libc", "libm", "libgcc_s", "libstdc++", "libfmt", "libsimdjson", "libasan",
           "libubsan", "libtsan"}

PLAIN = {
    "config.yml": "",
    "templates/base.html": "{{ Body }}\n",
    "content/README.md": "# Home\n\nSome *text*, no code.\n",
}
CODE = dict(PLAIN, **{
    "content/README.md": "```python\nprint(1)\n```\n",
    "content/config.yml": "Markdown: {ChromaRenderer: true, ChromaStyle: monokai}\n",
})
IMAGE = dict(PLAIN, **{
    "templates/base.html": "{{ Body }}<img src=\"{{ \"dot.png\"|image_process:\"w=1\" }}\">\n",
    "content/dot.png": None,
})
REMOTE = dict(PLAIN, **{
    "content/config.yml": "This:\n  Collections:\n    - {Name: items, URL: \"@HTTP@/items.json\"}\n",
})


def png_1x1():
    """A PNG of one opaque black pixel."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(b"\0\0\0\0")) + chunk(b"IEND", b""))


def write_site(root, files, address=""):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if text is None:  # an image
            with open(path, "wb") as f:
                f.write(png_1x1())
            continue
        with open(path, "w") as f:
            f.write(text.replace("@HTTP@", address))


def run(binary, work, args):
    """Runs the binary in `work`; returns the status, standard error and the loaded files."""
    trace = os.path.join(work, "ld-trace")
    for old in glob.glob(trace + ".*"):
        os.remove(old)
    env = dict(os.environ, LD_DEBUG="files", LD_DEBUG_OUTPUT=trace, NO_COLOR="1")
    proc = subprocess.run([binary] + args, cwd=work, env=env, capture_output=True, text=True,
                          timeout=60)
    loaded = set()
    for path in glob.glob(trace + ".*"):
        with open(path) as f:
            for match in re.finditer(r"\bfile=(\S+)", f.read()):
                loaded.add(os.path.basename(match.group(1)))
    return proc.returncode, proc.stderr, loaded


def build(binary, files, address=""):
    with tempfile.TemporaryDirectory() as work:
        write_site(os.path.join(work, "site"), files, address)
        return run(binary, work, ["-in", "site", "-out", "out", "-create"])


def main():
    binary = os.path.abspath(sys.argv[1])
    problems = []

    def expect(name, result, loads, not_loads, status=0):
        code, stderr, loaded = result
        if code != status:
            problems.append(f"{name}: status {code}, expected {status}\n{stderr}")
        if loads - loaded:
            problems.append(f"{name}: did not load {sorted(loads - loaded)}")
        if not_loads & loaded:
            problems.append(f"{name}: loaded {sorted(not_loads & loaded)}")

    def expect_startup_only(name, result):
        expect(name, result, set(), HIGHLIGHT | CURL | SERVE | IMAGING)
        extra = {f for f in result[2] if f.split(".so")[0] not in STARTUP}
        if extra:
            problems.append(f"{name}: loaded {sorted(extra)} beyond the start-up set")

    with tempfile.TemporaryDirectory() as work:
        expect_startup_only("-version", run(binary, work, ["-version"]))
    expect_startup_only("plain site", build(binary, PLAIN))
    # Qt links some of the codec libraries itself.
    expect("code block", build(binary, CODE), HIGHLIGHT, CURL | SERVE | {"quorvel-imaging.so"})
    expect("image", build(binary, IMAGE), IMAGING, HIGHLIGHT | CURL | SERVE)

    server = subprocess.Popen([sys.executable, SERVER], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline().split()[1])
        # The server answers unknown paths with 404: the run fails after the request.
        expect("remote collection", build(binary, REMOTE, f"http://127.0.0.1:{port}"), CURL,
               HIGHLIGHT | SERVE, status=1)
    finally:
        server.terminate()
        server.wait()

    # The program alone, without the plugins of its build directory.
    with tempfile.TemporaryDirectory() as bare:
        alone = os.path.join(bare, "quorvel")
        shutil.copy(binary, alone)
        expect("plain site without plugins", build(alone, PLAIN), set(),
               HIGHLIGHT | CURL | IMAGING)
        code, stderr, _ = build(alone, CODE)
        missing = os.path.join(os.path.realpath(bare), "quorvel-highlight.so")
        if code != 1 or not re.search(r"ERRO .*cannot load plugin " + re.escape(missing) +
                                      r" \(needed for syntax highlighting", stderr):
            problems.append(f"code block without plugins: status {code}\n{stderr}")

    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Two builds in one process: the sites of two_builds/ (collections from a local server and
from a directory, fnRender, image_process, a script filter of the same name in both,
templates of the same names, navigation) built one after the other by one process give
output byte-identical to two runs of the program.

Usage: two_builds.py <quorvel> <two_builds> <fixture folder>
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "support", "http_server.py")
POSTS = '{"items": [{"slug": "hello", "title": "Hello"}, {"slug": "again", "title": "Again"}]}'


def png(width, height):
    """A small RGB PNG with a gradient, so that a resize has something to compute."""
    rows = b"".join(
        b"\0" + bytes(v for x in range(width) for v in (x * 40 % 256, y * 60 % 256, 128))
        for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def tree(root):
    """Every file below root by relative path, with its bytes (links as their targets)."""
    files = {}
    for base, dirs, names in os.walk(root):
        for name in dirs + names:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                files[rel] = "link:" + os.readlink(path)
            elif os.path.isfile(path):
                with open(path, "rb") as f:
                    files[rel] = f.read()
            else:
                files[rel] = "dir"
    return files


def main():
    quorvel, two_builds, fixtures = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="qv-two-builds-")
    routes = os.path.join(work, "routes.json")
    with open(routes, "w") as f:
        f.write('{"/posts.json": {"body": %s}}' % __import__("json").dumps(POSTS))
    server = subprocess.Popen([sys.executable, SERVER, "--routes", routes],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        address = "http://127.0.0.1:%d" % int(server.stdout.readline().split()[1])
        sites = []
        for name, image_dir in (("first", "about"), ("second", "gallery")):
            site = os.path.join(work, name)
            shutil.copytree(os.path.join(fixtures, name), site)
            config = os.path.join(site, "content", "blog", "config.yml")
            if os.path.exists(config):
                with open(config) as f:
                    text = f.read().replace("@SERVER@", address)
                with open(config, "w") as f:
                    f.write(text)
            with open(os.path.join(site, "content", image_dir, "photo.png"), "wb") as f:
                f.write(png(16, 12))
            sites.append(site)

        def out(site, kind):
            path = os.path.join(work, "out-%s-%s" % (os.path.basename(site), kind))
            os.makedirs(path)
            return path

        separate = []
        for site in sites:
            target = out(site, "separate")
            run = subprocess.run([quorvel, "-in", site, "-out", target],
                                 stderr=subprocess.PIPE, text=True)
            if run.returncode != 0:
                sys.exit("FAIL: %s alone: status %d\n%s" % (site, run.returncode, run.stderr))
            separate.append(target)
        together = [out(site, "together") for site in sites]
        args = [two_builds]
        for site, target in zip(sites, together):
            args += [site, target]
        run = subprocess.run(args, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("FAIL: one process: status %d\n%s" % (run.returncode, run.stderr))
        if run.stderr.count("done") != 1:
            sys.exit("FAIL: one process logged 'done' %d times" % run.stderr.count("done"))

        failed = False
        for alone, both in zip(separate, together):
            want, got = tree(alone), tree(both)
            if not want:
                sys.exit("FAIL: %s is empty" % alone)
            for rel in sorted(set(want) | set(got)):
                if want.get(rel) != got.get(rel):
                    failed = True
                    print("DIFF %s: %s" % (os.path.basename(both), rel))
        # The sites really use what could leak from one build into the next.
        first, second = tree(together[0]), tree(together[1])
        for files, rel, text in (
                (first, "index.html", b"HOME!"), (first, "blog/hello/index.html", b"HELLO!"),
                (first, "about/team/index.html", b"FIRST!"),
                (second, "index.html", b"~start~"), (second, "index.html", b"2: ~two~")):
            if text not in files.get(rel, b""):
                failed = True
                print("MISSING %r in %s" % (text, rel))
        for files, rel in ((first, "about/fit_4x3_q000_photo.png"),
                           (second, "gallery/resize_2x2_q000_photo.png"),
                           (first, "index.html.gz")):
            if rel not in files:
                failed = True
                print("MISSING %s" % rel)
        if failed:
            sys.exit("FAIL: builds in one process differ from separate runs")
        print("ok: %d and %d files" % (len(first), len(second)))
    finally:
        server.stdin.close()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

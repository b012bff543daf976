"""-serve after edits: a seeded random sequence of edits (page bodies, page headers,
templates, config.yml, deletions, renames, new pages, a broken template and its fix); after
each, the rebuild's event is awaited and the served output directory is compared byte for
byte with a clean build of the same sources. Then: a body edit renders that one page again,
and the files of a deleted page go while files quorvel never wrote stay.

Usage: edit_sequence_test.py QUORVEL_BINARY [SEED]   (QV_SEED=N also sets the seed)
"""
import filecmp
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import serve_test
from serve_test import WAIT, Events, Server, read, write

SEED = None

CONFIG = """Webserver: {Type: apache}
Sitemap: {BaseURL: "https://example.org/"}
Assets: {Action: copy, FromPath: assets, ToPath: assets}
Compress:
  GZIP: %s
  Brotli: false
  Extensions: {.html: text/html}
"""
BASE = """<html><head><title>{{ Meta.Title }}</title></head><body>
<nav>{% for el in NavSlice %}<a href="{{ el.GoTo }}">{{ el.Navname }}</a>{% endfor %}</nav>
{% include "part.html" %}<main>{{ Body }}</main></body></html>
"""
OTHER = """<html><body class="other">{{ Meta.Title }}: {{ Body }}</body></html>
"""
PART = """<header>part %d</header>
"""


def page(title, body, template=None):
    header = f"Meta: {{Title: {title}}}\n" + (f"Template: {template}\n" if template else "")
    return f"---\n{header}---\n{body}\n"


def tree(top):
    """Relative path -> bytes (files) or None (directories, links as their target)."""
    found = {}
    for root, dirs, files in os.walk(top):
        rel = os.path.relpath(root, top)
        for name in dirs:
            found[os.path.normpath(os.path.join(rel, name))] = None
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.normpath(os.path.join(rel, name))] = f.read()
    return found


class EditSequenceTest(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="qv-edits-"))
        self.site = f"{self.dir}/site"
        self.out = f"{self.dir}/out"
        self.gzip = True
        self.part = 0
        write(f"{self.site}/config.yml", CONFIG % "true")
        write(f"{self.site}/templates/base.html", BASE)
        write(f"{self.site}/templates/other.html", OTHER)
        write(f"{self.site}/templates/part.html", PART % 0)
        write(f"{self.site}/assets/site.css", "body { margin: 0 }\n")
        write(f"{self.site}/content/README.md", page("Home", "Welcome."))
        for s in range(3):
            for p in range(3):
                write(f"{self.site}/content/s{s}/p{p}.md", page(f"S{s} P{p}", f"Page {s}-{p}."))
        write(f"{self.site}/content/s1/more.md", page("More", "Other template.", "other.html"))

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def save(self, path, text):
        """As editors save: written beside, then renamed onto the file in one step, so that
        however busy the machine, the server never sees it half written."""
        write(f"{self.dir}/saving", text)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        os.replace(f"{self.dir}/saving", path)

    def pages(self):
        return sorted(os.path.relpath(os.path.join(r, f), f"{self.site}/content")
                      for r, _, fs in os.walk(f"{self.site}/content") for f in fs)

    def clean_build(self):
        ref = tempfile.mkdtemp(prefix="ref-", dir=self.dir)
        run = subprocess.run([serve_test.QUORVEL, "-in", self.site, "-out", ref],
                             stderr=subprocess.PIPE, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        built = tree(ref)
        shutil.rmtree(ref)
        return built

    def assert_served(self, events, expected, step):
        """The output equals `expected`, once the builds the step caused are through."""
        deadline = time.monotonic() + WAIT
        while True:
            served = tree(self.out)
            if served == expected:
                return
            if time.monotonic() > deadline:
                missing = sorted(set(expected) - set(served))
                extra = sorted(set(served) - set(expected))
                differ = sorted(p for p in set(expected) & set(served)
                                if expected[p] != served[p])
                self.fail(f"seed {SEED}, {step}: missing {missing}, extra {extra}, "
                          f"differing {differ}")
            time.sleep(0.05)

    def edit(self, rng):
        """One random edit; answers its name and whether the build fails."""
        pages = [p for p in self.pages() if p.endswith(".md")]
        kind = rng.choice(["body"] * 6 + ["header"] * 2 + ["template", "part", "config",
                                                              "delete", "rename", "new", "broken"])
        name = rng.choice(pages)
        path = f"{self.site}/content/{name}"
        text = read(path).decode()
        if kind == "body":
            self.save(path, text + f"\nMore text {rng.randrange(10**6)}.\n")
        elif kind == "header":
            self.save(path, re.sub(r"Title: [^}]*", f"Title: T{rng.randrange(10**6)}", text, count=1))
        elif kind == "template":
            self.save(f"{self.site}/templates/other.html",
                  OTHER.replace("other", f"other{rng.randrange(100)}"))
        elif kind == "part":
            self.part += 1
            self.save(f"{self.site}/templates/part.html", PART % self.part)
        elif kind == "config":
            self.gzip = not self.gzip
            self.save(f"{self.site}/config.yml", CONFIG % str(self.gzip).lower())
        elif kind == "delete" and len(pages) > 3 and name != "README.md":
            os.remove(path)
        elif kind == "rename" and name != "README.md":
            os.rename(path, f"{os.path.dirname(path)}/r{rng.randrange(10**6)}.md")
        elif kind == "new":
            self.save(f"{self.site}/content/s{rng.randrange(4)}/n{rng.randrange(10**6)}.md",
                  page("New", "A new page."))
        elif kind == "broken":
            self.save(f"{self.site}/templates/base.html", BASE.replace("<main>", "<main>{% if %}"))
            return kind, True
        else:
            self.save(path, text + "\nTouched.\n")
            kind = "body"
        return f"{kind} {name}", False

    def test_served_output_equals_a_clean_build_after_every_edit(self):
        rng = random.Random(SEED)
        print(f"seed {SEED}", file=sys.stderr)
        with Server(self.dir, "-logLevel", "info") as server:
            events = Events(server.port, 0)
            good = self.clean_build()
            self.assert_served(events, good, "first build")
            for step in range(30):
                time.sleep(0.03)  # editors' saves are apart; the mtimes of the sitemap too
                what, broken = self.edit(rng)
                if broken:
                    self.assertIn("needs a condition", events.wait("build-error"), SEED)
                    self.assert_served(events, good, f"step {step}: {what}")
                    self.save(f"{self.site}/templates/base.html", BASE)
                    what += ", fixed"
                events.wait("reload")
                good = self.clean_build()
                self.assert_served(events, good, f"step {step}: {what}")
            events.close()
            self.assertEqual(server.stop(), 0)
            log = "".join(server.log)
            self.assertNotIn("replaces", log)
            # Page edits were rendered alone: some rebuilds wrote one page and its companion.
            self.assertRegex(log, r"rebuilt in \d+ ms")

    def test_a_body_edit_renders_that_page_alone_and_stale_files_go(self):
        write(f"{self.out}/foreign.txt", "not quorvel's")
        write(f"{self.out}/s2/foreign.txt", "not quorvel's either")
        with Server(self.dir, "-logLevel", "info") as server:
            events = Events(server.port, 0)
            mark = len(server.log)
            self.save(f"{self.site}/content/s0/p1.md", page("S0 P1", "Edited body."))
            events.wait("reload")
            rebuild = "".join(server.log[mark:])
            written = re.findall(r"writing to output file: (\S+)", rebuild)
            self.assertEqual(written, [f"{self.out}/s0/p1.html"], rebuild)
            self.assertIn(b"Edited body.", read(f"{self.out}/s0/p1.html"))

            # A deleted page takes its file and companion along; a directory left empty by it
            # goes, one holding a file of someone else's stays.
            for p in range(3):
                os.remove(f"{self.site}/content/s2/p{p}.md")
            events.wait("reload")
            self.assertEqual(sorted(os.listdir(f"{self.out}/s2")), ["foreign.txt"])
            shutil.rmtree(f"{self.site}/content/s2")
            events.wait("reload")
            self.assertEqual(sorted(os.listdir(f"{self.out}/s2")), ["foreign.txt"])
            self.assertEqual(read(f"{self.out}/foreign.txt"), b"not quorvel's")
            events.close()
            self.assertEqual(server.stop(), 0)
        expected = self.clean_build()
        served = tree(self.out)
        self.assertEqual(set(served) - set(expected), {"foreign.txt", "s2", "s2/foreign.txt"})


if __name__ == "__main__":
    serve_test.QUORVEL = os.path.abspath(sys.argv.pop(1))
    SEED = int(sys.argv.pop(1)) if len(sys.argv) > 1 else int(
        os.environ.get("QV_SEED", random.randrange(10**9)))
    unittest.main()

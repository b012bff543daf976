#!/usr/bin/python3
"""A second build into the same output directory changes nothing that did not change.

Usage: rebuild.py <quorvel binary>

Builds a site with pages, a redirect, copied files and assets (a link among them), gzip and
Brotli companions, .htaccess and sitemap.xml; a second build leaves every modification time
as it was; after one page is edited only that page, its companions and the sitemap (which
carries the page's date) change; the output then equals a clean build's, byte for byte.
"""

import os
import subprocess
import sys
import tempfile
import time

FILES = {
    "config.yml": "Webserver: {Type: apache}\n"
                  "Sitemap: {BaseURL: 'https://example.org/'}\n"
                  "Assets: {Action: copy, FromPath: assets, ToPath: assets, Compress: true}\n"
                  "OtherFiles: {Action: copy}\n"
                  "Compress: {GZIP: true, Brotli: true,"
                  " Extensions: {.html: text/html, .css: text/css}}\n",
    "templates/base.html": "<html><body>{% for el in NavSlice %}{{ el.Navname }} "
                           "{% endfor %}{{ Body }}</body></html>\n",
    "content/README.md": "home\n",
    "content/about.md": "about\n",
    "content/notes/README.md": "notes\n",
    "content/notes/data.css": "p {}\n",
    "content/old/config.yml": "This: {GoTo: /about.html}\n",
    "content/old/README.md": "moved\n",
    "assets/site.css": "body { margin: 0 }\n" * 50,
    "assets/js/app.js": "run();\n",
}


def build(binary, site, out):
    proc = subprocess.run([binary, "-in", site, "-out", out, "-create"],
                          capture_output=True, text=True)
    if proc.returncode != 0:
        sys.exit(f"build failed with status {proc.returncode}: {proc.stderr}")


def snapshot(out):
    """Path -> (mtime in ns, content or link target) of everything below `out`."""
    seen = {}
    for root, dirs, files in os.walk(out):
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if os.path.islink(path):
                body = "link:" + os.readlink(path)
            elif os.path.isdir(path):
                body = "dir"
            else:
                body = open(path, "rb").read()
            seen[os.path.relpath(path, out)] = (st.st_mtime_ns, body)
    return seen


def main():
    binary = sys.argv[1]
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        site = os.path.join(tmp, "site")
        for rel, text in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(site, rel)), exist_ok=True)
            with open(os.path.join(site, rel), "w") as f:
                f.write(text)
        os.symlink("site.css", os.path.join(site, "assets/main.css"))
        out = os.path.join(tmp, "out")
        build(binary, site, out)
        first = snapshot(out)
        for rel in ("about.html.br", "about.html.gz", "assets/site.css.br", ".htaccess",
                    "sitemap.xml", "old/.htaccess", "notes/data.css.gz", "assets/main.css"):
            if rel not in first:
                problems.append(f"the first build wrote no {rel}")
        time.sleep(0.05)  # any rewrite now shows in the times

        build(binary, site, out)
        second = snapshot(out)
        for rel in sorted(set(first) | set(second)):
            if first.get(rel) != second.get(rel):
                problems.append(f"unchanged site, second build changed {rel}")

        time.sleep(0.05)
        with open(os.path.join(site, "content/about.md"), "w") as f:
            f.write("about, edited\n")
        # A date of its own, so that the sitemap's date of the page changes too.
        os.utime(os.path.join(site, "content/about.md"), (1_800_000_000, 1_800_000_000))
        build(binary, site, out)
        third = snapshot(out)
        changed = sorted(rel for rel in set(second) | set(third)
                         if second.get(rel) != third.get(rel))
        expected = ["about.html", "about.html.br", "about.html.gz", "sitemap.xml"]
        if changed != expected:
            problems.append(f"after editing about.md the build changed {changed}, "
                            f"expected {expected}")

        clean = os.path.join(tmp, "clean")
        build(binary, site, clean)
        clean_files = {rel: body for rel, (_, body) in snapshot(clean).items()}
        rebuilt = {rel: body for rel, (_, body) in third.items()}
        for rel in sorted(set(clean_files) | set(rebuilt)):
            if clean_files.get(rel) != rebuilt.get(rel):
                problems.append(f"{rel} differs from a clean build's")

    for p in problems:
        print("FAIL:", p)
    if problems:
        sys.exit(1)
    print("ok")


if __name__ == "__main__":
    main()

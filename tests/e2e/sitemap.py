#!/usr/bin/python3
"""sitemap.xml follows the sitemaps.org protocol and lists exactly the written HTML pages.

Usage: sitemap.py <quorvel binary>

Builds a small site whose sources have known modification times, then checks the file
against the protocol's rules (namespace, one <loc> per <url>, absolute and percent-encoded
addresses below the base, W3C dates, at most 50,000 addresses, XML escaping) and against
the pages it must and must not list; the gzip companion holds the same bytes.
"""

import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = "{http://www.sitemaps.org/schemas/sitemap/0.9}"
W3C = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00")
# RFC 3986: unreserved, reserved and "%" of an escape; nothing else may stand in a <loc>.
URL_CHARS = re.compile(r"[A-Za-z0-9\-._~:/?#\[\]@!$&'()*+,;=%]+")

FILES = {
    "config.yml": "Sitemap: {BaseURL: 'https://example.org/a&b'}\n"
                  "Webserver: {Type: apache}\n"
                  "Compress: {GZIP: true, Extensions: {.xml: application/xml}}\n",
    "templates/base.html": "<html><body>{{ Body }}</body></html>\n",
    "templates/feed.xml": "<rss version=\"2.0\"></rss>\n",
    "content/README.md": "home\n",
    "content/about.md": "about\n",
    "content/drafts.md": "---\nSitemap: {Exclude: true}\n---\ndraft\n",
    "content/feed.md": "---\nTemplate: feed.xml\nFilename: {Strip: '(.*).md$', OutputExtension: xml}\n---\n",
    "content/01_Blog Posts/README.md": "blog\n",
    "content/01_Blog Posts/ünïcode.md": "text\n",
    "content/_hidden/README.md": "published, not in the navigation\n",
    "content/old/config.yml": "This: {GoTo: /about.html}\n",
    "content/old/README.md": "redirected\n",
    "content/private/config.yml": "Sitemap: {Exclude: true}\n",
    "content/private/README.md": "left out with its directory\n",
    "content/private/deep/README.md": "inherits the exclusion\n",
}
MTIME = 1_700_000_000  # 2023-11-14T22:13:20Z

EXPECTED = [
    ("https://example.org/a&b/", "2023-11-14T22:13:20+00:00"),
    ("https://example.org/a&b/about.html", "2023-11-14T22:13:20+00:00"),
    ("https://example.org/a&b/blog-posts/", "2023-11-14T22:13:20+00:00"),
    ("https://example.org/a&b/blog-posts/%C3%BCn%C3%AFcode.html", "2023-11-14T22:13:20+00:00"),
    ("https://example.org/a&b/hidden/", "2023-11-14T22:13:20+00:00"),
]


def validate(path, problems):
    data = open(path, "rb").read()
    if len(data) > 50 * 1024 * 1024:
        problems.append("sitemap larger than 50 MB")
    if not data.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'):
        problems.append("no XML declaration with UTF-8")
    if b"&b" in data and b"&amp;b" not in data:
        problems.append("an ampersand is not escaped")
    root = ET.fromstring(data)
    if root.tag != NS + "urlset":
        problems.append(f"root element {root.tag}")
    found = []
    for url in root:
        if url.tag != NS + "url":
            problems.append(f"unexpected element {url.tag}")
            continue
        locs = url.findall(NS + "loc")
        if len(locs) != 1:
            problems.append(f"{len(locs)} <loc> in one <url>")
            continue
        loc = locs[0].text or ""
        if len(loc) >= 2048 or not URL_CHARS.fullmatch(loc):
            problems.append(f"<loc> not a valid address: {loc!r}")
        if not loc.startswith("https://example.org/a&b/"):
            problems.append(f"<loc> outside the base: {loc!r}")
        lastmod = url.find(NS + "lastmod")
        if lastmod is not None and not W3C.fullmatch(lastmod.text or ""):
            problems.append(f"<lastmod> not a W3C datetime: {lastmod.text!r}")
        found.append((loc, None if lastmod is None else lastmod.text))
    if len(found) > 50000:
        problems.append("more than 50,000 addresses")
    return data, found


def main():
    binary = os.path.abspath(sys.argv[1])
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        site = os.path.join(tmp, "site")
        for name, text in FILES.items():
            path = os.path.join(site, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            os.utime(path, (MTIME, MTIME))
        out = os.path.join(tmp, "out")
        proc = subprocess.run([binary, "-in", site, "-out", out, "-create"],
                              capture_output=True, text=True, timeout=60)
        if proc.returncode != 0:
            problems.append(f"build failed with {proc.returncode}:\n{proc.stderr}")
        else:
            data, found = validate(os.path.join(out, "sitemap.xml"), problems)
            if sorted(found) != sorted(EXPECTED):
                problems.append(f"listed {found}, expected {EXPECTED}")
            if gzip.decompress(open(os.path.join(out, "sitemap.xml.gz"), "rb").read()) != data:
                problems.append("sitemap.xml.gz does not hold sitemap.xml")

        # An address that is not absolute is refused before anything is built.
        with open(os.path.join(site, "config.yml"), "w") as f:
            f.write("Sitemap: {BaseURL: example.org}\n")
        proc = subprocess.run([binary, "-in", site, "-out", out],
                              capture_output=True, text=True, timeout=60)
        want = "Sitemap.BaseURL 'example.org' in '%s' is not usable: it must begin with " \
               "http:// or https://" % os.path.join(site, "config.yml")
        if proc.returncode != 1 or want not in proc.stderr or "writing" in proc.stderr:
            problems.append(f"a relative BaseURL: status {proc.returncode}, log:\n{proc.stderr}")
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()

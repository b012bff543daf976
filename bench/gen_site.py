#!/usr/bin/env python3
"""Generates a synthetic site twice: as a quorvel project and as the equivalent Hugo project.

Usage: gen_site.py OUTDIR [--sections N] [--pages M] [--highlight]
Each page is about 1.5 KB of Markdown; the base template has a navigation loop over all
sections (100 entries by default). With --highlight, highlighting is on in both projects and
every page holds two highlighted code blocks in place of the plain one: a Python snippet that
is the same on every page and a C++ function that is the page's own.
"""
import argparse
import os
import random

WORDS = ("static site generator template markdown section page render output build fast "
         "quorvel content directory navigation image thumbnail filter asset compress").split()


def paragraph(rng, words):
    return " ".join(rng.choice(WORDS) for _ in range(words)).capitalize() + "."


SHARED_SNIPPET = """```python
import os
import sys


def main(argv):
    \"\"\"Prints every argument with its length.\"\"\"
    for n, arg in enumerate(argv[1:], start=1):
        print(f"{n}: {arg} ({len(arg)} characters)")
    return 0 if argv else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
```"""


def own_snippet(rng, title):
    a, b = rng.randint(1, 999), rng.randint(1, 999)
    return f"""```cpp
// {title}
#include <vector>

int Sum{a}(const std::vector<int>& values) {{
  int total = {b};
  for (int v : values) {{
    if (v % {a % 7 + 2} == 0) total += v * {a};  // every multiple
    else total -= {b};
  }}
  return total;
}}
```"""


def page_body(rng, title, highlight):
    code = [SHARED_SNIPPET, "", own_snippet(rng, title)] if highlight else ["```", "let x = 1;", "print(x);", "```"]
    parts = [f"# {title}", "", paragraph(rng, 60), "", "## Details", "",
             f"Some *emphasis*, some **strong** text and a [link](https://example.org/{rng.randint(1, 999)}).", "",
             "- " + paragraph(rng, 8), "- " + paragraph(rng, 8), "- " + paragraph(rng, 8), "",
             *code, "", paragraph(rng, 70), ""]
    return "\n".join(parts)


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


QUORVEL_BASE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{{ Meta.Title }}</title></head>
<body>
<nav><ul>
{% for el in NavSlice %}<li{% if el.Active %} class="active"{% endif %}><a href="{{ el.GoTo }}">{{ el.Navname|upper }}</a></li>
{% endfor %}</ul></nav>
<main>{{ Body }}</main>
</body></html>
"""

HUGO_BASEOF = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{{ .Title }}</title></head>
<body>
<nav><ul>
{{ $cur := . }}{{ range .Site.Sections }}<li{{ if $cur.IsDescendant . }} class="active"{{ end }}><a href="{{ .RelPermalink }}">{{ upper .Title }}</a></li>
{{ end }}</ul></nav>
<main>{{ block "main" . }}{{ end }}</main>
</body></html>
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--sections", type=int, default=100)
    ap.add_argument("--pages", type=int, default=100)
    ap.add_argument("--highlight", action="store_true")
    args = ap.parse_args()
    rng = random.Random(42)
    q = os.path.join(args.outdir, "quorvel")
    h = os.path.join(args.outdir, "hugo")
    write(os.path.join(q, "config.yml"), "Webserver: {Type: none}\n")
    write(os.path.join(q, "templates", "base.html"), QUORVEL_BASE)
    write(os.path.join(q, "content", "README.md"), "---\nMeta: {Title: Home}\n---\n# Home\n")
    if args.highlight:
        write(os.path.join(q, "content", "config.yml"), "Markdown: {ChromaRenderer: true, ChromaStyle: monokai}\n")
    hugo_highlight = '[markup.highlight]\nnoClasses = true\nstyle = "monokai"\n' if args.highlight else ''
    write(os.path.join(h, "hugo.toml"), 'baseURL = "/"\ntitle = "bench"\ndisableKinds = ["taxonomy", "term", "RSS", "sitemap"]\n' + hugo_highlight)
    write(os.path.join(h, "layouts", "_default", "baseof.html"), HUGO_BASEOF)
    write(os.path.join(h, "layouts", "_default", "single.html"), '{{ define "main" }}{{ .Content }}{{ end }}')
    write(os.path.join(h, "layouts", "_default", "list.html"), '{{ define "main" }}{{ .Content }}{{ end }}')
    write(os.path.join(h, "content", "_index.md"), "---\ntitle: Home\n---\n# Home\n")
    for s in range(args.sections):
        name = f"section{s:03d}"
        write(os.path.join(q, "content", name, "README.md"), f"---\nMeta: {{Title: Section {s}}}\n---\n# Section {s}\n")
        write(os.path.join(h, "content", name, "_index.md"), f"---\ntitle: Section {s}\n---\n# Section {s}\n")
        for p in range(args.pages):
            title = f"Page {s}-{p}"
            body = page_body(rng, title, args.highlight)
            write(os.path.join(q, "content", name, f"page{p:03d}.md"), f"---\nMeta: {{Title: {title}}}\n---\n{body}")
            write(os.path.join(h, "content", name, f"page{p:03d}.md"), f"---\ntitle: {title}\n---\n{body}")


if __name__ == "__main__":
    main()

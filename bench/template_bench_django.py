#!/usr/bin/python3
"""Renders template_bench_nav.html with Django's engine on the data template_bench.cpp uses.

Usage: template_bench_django.py [--dump]   (--dump: print one rendering and exit)
Prints the best mean CPU time of one rendering, in microseconds, over 5 runs (CPU time, as
Google Benchmark reports ours, so that a busy machine does not favour either side).
"""
import os
import sys
import time

import django
from django.conf import settings

settings.configure(TEMPLATES=[{"BACKEND": "django.template.backends.django.DjangoTemplates"}])
django.setup()
from django.template import Context, engines  # noqa: E402


def nav_context():
    nav = []
    for i in range(100):
        sub = []
        if i % 5 == 0 or i == 42:
            sub = [{"Active": i == 42 and j == 1, "Navname": "Page %d" % j,
                    "Url": "/section-%d/page-%d/" % (i, j)} for j in range(3)]
        nav.append({"Active": i == 42, "Navname": "Section %d & more" % i, "Sub": sub,
                    "Title": "" if i % 3 == 0 else "About section <%d>" % i, "Url": "/section-%d/" % i})
    return {"NavSlice": nav, "nav_class": "main-nav"}


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "template_bench_nav.html")
    with open(path) as f:
        template = engines["django"].engine.from_string(f.read())
    data = nav_context()
    if "--dump" in sys.argv:
        sys.stdout.write(template.render(Context(data)))
        return
    best = None
    for _ in range(5):
        n = 200
        start = time.process_time()
        for _ in range(n):
            template.render(Context(data))
        per = (time.process_time() - start) / n
        best = per if best is None else min(best, per)
    print("django render: %.1f us" % (best * 1e6))


if __name__ == "__main__":
    main()

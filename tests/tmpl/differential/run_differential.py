#!/usr/bin/python3
"""Renders the cases of cases.py with Django and with our engine, and compares the outputs.

Usage: run_differential.py DRIVER. Django's "&#x27;" (also upper-cased) counts as our "&#39;".
Where both fail, the case agrees only when it is listed in ERRORS and both fail for that
reason: at the same step (parsing or rendering), each message holding its listed fragment.
A case needing a filter that is not registered is a mismatch. DIFFERENCES pin both outputs
of our deliberate departures from Django.
Exit status: 0 agreement, 1 a mismatch, 77 Django is not installed.
"""
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402

try:
    import django
    from django.conf import settings
except ImportError:
    print("python3-django is not installed: skipped")
    sys.exit(77)

settings.configure(TEMPLATES=[{
    "BACKEND": "django.template.backends.django.DjangoTemplates",
    "OPTIONS": {"loaders": [("django.template.loaders.locmem.Loader", cases.TEMPLATES)]},
}])
django.setup()
from django.template import Context, engines  # noqa: E402
from django.utils.safestring import mark_safe  # noqa: E402

ENGINE = engines["django"].engine


def sorted_keys(v):
    """Maps iterate in key order in our engine; hand Django the same order."""
    if isinstance(v, dict):
        if set(v) == {"__safe__"}:
            return v
        return {k: sorted_keys(v[k]) for k in sorted(v)}
    if isinstance(v, list):
        return [sorted_keys(x) for x in v]
    return v


def for_django(v):
    if isinstance(v, dict):
        if set(v) == {"__safe__"}:
            return mark_safe(v["__safe__"])
        return {k: for_django(x) for k, x in v.items()}
    if isinstance(v, list):
        return [for_django(x) for x in v]
    return v


def render_django(template, context):
    """(ok, output or error, the step it stopped at: "parse" or "render")."""
    phase = "parse"
    try:
        compiled = ENGINE.from_string(template)
        phase = "render"
        return True, compiled.render(Context(for_django(sorted_keys(context)))), phase
    except Exception as e:  # Django's failures are what we compare against
        return False, "%s: %s" % (type(e).__name__, e), phase


def render_ours(driver, table, filters):
    with tempfile.TemporaryDirectory() as tmp:
        for name, text in cases.TEMPLATES.items():
            with open(os.path.join(tmp, name), "w") as f:
                f.write(text)
        path = os.path.join(tmp, "cases.json")
        with open(path, "w") as f:
            json.dump({"filters": sorted(filters),
                       "cases": [{"template": t, "context": sorted_keys(c)} for t, c in table]}, f)
        out = subprocess.run([driver, path], cwd=tmp, capture_output=True, text=True, check=True).stdout
    return json.loads(out)


def main():
    driver = os.path.abspath(sys.argv[1])
    needs = {f for case in cases.CASES if len(case) > 3 for f in case[3]}
    table = [(c[1], c[2]) for c in cases.CASES] + [(d[1], d[2]) for d in cases.DIFFERENCES]
    ours = render_ours(driver, table, needs)
    registered = ours["filters"]
    results = ours["results"]
    failures, agreed = [], 0
    names = [c[0] for c in cases.CASES]
    for name in cases.ERRORS:
        if name not in names:
            failures.append("ERRORS names an unknown case %r" % name)

    for case, mine in zip(cases.CASES, results):
        name, template, context = case[:3]
        absent = [f for f in (case[3] if len(case) > 3 else []) if not registered.get(f)]
        if absent:
            failures.append("%s\n  filters not registered: %s" % (name, ", ".join(absent)))
            continue
        ok, theirs, phase = render_django(template, context)
        if ok:
            theirs = theirs.replace("&#x27;", "&#39;").replace("&#X27;", "&#39;")
        if ok and mine["ok"]:
            same = theirs == mine["text"]
        elif not ok and not mine["ok"] and name in cases.ERRORS:
            django_fragment, our_fragment = cases.ERRORS[name]
            same = (phase == mine["phase"] and django_fragment in theirs
                    and our_fragment in mine["text"])
        else:
            same = False
        if same:
            agreed += 1
        else:
            failures.append("%s\n  template: %r\n  django:   %s %r\n  ours:     %s %r%s" % (
                name, template, "ok" if ok else "error at " + phase, theirs,
                "ok" if mine["ok"] else "error at " + mine["phase"], mine["text"],
                "\n  expected errors: %r" % (cases.ERRORS[name],) if name in cases.ERRORS else ""))

    for diff, mine in zip(cases.DIFFERENCES, results[len(cases.CASES):]):
        name, template, context, want_django, want_ours, why = diff
        ok, theirs, _ = render_django(template, context)
        if theirs != want_django or mine["text"] != want_ours:
            failures.append("difference %r (%s)\n  django: %r (pinned %r)\n  ours:   %r (pinned %r)" % (
                name, why, theirs, want_django, mine["text"], want_ours))

    for f in failures:
        print("MISMATCH " + f)
    print("%d of %d cases agree with Django, %d deliberate differences pinned" % (
        agreed, len(cases.CASES), len(cases.DIFFERENCES)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

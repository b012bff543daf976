"""Cases rendered by Django and by our engine, compared by run_differential.py.

CASES: (name, template, context[, filters the case needs]). A context value {"__safe__": text}
stands for a text marked safe. TEMPLATES are the files include and extends see. ERRORS: the
cases where both fail, each with a fragment of Django's message and one of ours that say why.
DIFFERENCES: where we deliberately render otherwise, both outputs are pinned.
"""

S = {"__safe__": "<b>safe</b>"}

CTX = {
    "s": "<a href='x'>&\"</a>",
    "safe": S,
    "n": 42, "f": 2.5, "t": True, "no": False, "neg": -3, "zero": 0, "none": None,
    "l": ["x", "y", "z"], "nums": [1, 2, 2, 3, 1], "empty": [], "edict": {},
    "d": {"k": "v", "k2": {"inner": "deep"}, "b": 2, "a": 1},
    "pairs": [["p", 1], ["q", 2]],
    "grid": [[1, 2], [3]],
    "word": "héllo",
    "people": [
        {"name": "Ann", "city": "Oslo", "age": 31},
        {"name": "Bo", "city": "Oslo", "age": 25},
        {"name": "Cy", "city": "Rome", "age": 40},
        {"name": "Di", "city": "Oslo", "age": 25},
    ],
}

TEMPLATES = {
    "base.html": "<h1>{% block title %}Base{% endblock %}</h1>{% block body %}[body]{% endblock %}"
                 "{% block foot %}{% endblock %}",
    "child.html": "{% extends 'base.html' %}outside{% block title %}{{ block.super }}/Child{% endblock %}"
                  "{% block body %}{% include 'item.html' with v=s %}{% block inner %}in{% endblock %}{% endblock %}",
    "item.html": "<li>{{ v }}|{{ n }}</li>",
    "raw.html": "{{ s }}",
}

CASES = [
    # variables, lookups, escaping
    ("escape", "{{ s }}", CTX),
    ("safe value", "{{ safe }}", CTX),
    ("numbers and bools", "{{ n }}|{{ f }}|{{ t }}|{{ no }}|{{ neg }}|{{ zero }}", CTX),
    ("missing", "[{{ missing }}|{{ d.missing }}|{{ l.5 }}|{{ missing.a.b }}]", CTX),
    ("lookups", "{{ d.k }} {{ d.k2.inner }} {{ l.0 }} {{ grid.1.0 }} {{ word.1 }}", CTX),
    ("list and map text", "{{ l }} {{ m }}", {"l": ["<a>", 1, 2.5, None, True], "m": {"k": "'v'"}}),
    ("float text", "{{ a }} {{ b }} {{ c }} {{ d }} {{ e }}", {"a": 0.1, "b": 1e-05, "c": 1.5e16, "d": -0.5,
                                                          "e": 123456.789}),
    ("literals", "{{ 'lit<>' }} {{ \"dq&\" }} {{ 12 }} {{ 1.5 }} {{ -4 }}", CTX),
    ("autoescape off", "{% autoescape off %}{{ s }}{% endautoescape %}{{ s }}", CTX),
    ("autoescape nested", "{% autoescape off %}{% autoescape on %}{{ s }}{% endautoescape %}{{ s }}"
                          "{% endautoescape %}", CTX),
    ("comments", "a{# {{ s }} #}b{% comment %}{{ s }}{% if %}{% endcomment %}c"
                 "{% comment \"note\" %}x{% endcomment %}", CTX),
    # tags open and close on one line; anything else is text
    ("unfinished tags", "a {{ moo %} b\n{{ moo #}\n{% if t }\n{# x\n{{ n }}{{\n{{ n }}%}\nx{%", CTX),
    ("tags never span lines", "{{ n\n}}|a{# not\na comment #}b|{% if t\n %}|{{ n }}\n{{ n }}", CTX),
    ("first closing mark", "{{ n }} }}|{# a #} #}|{% if t %}%}{% endif %}", CTX),
    ("closing mark in a string", "{{ 'x}}' }}", CTX),
    ("comment block spans lines", "a{% comment %}\n{{ n }}\n{% if %}{% endcomment %}b", CTX),
    ("end tag on two lines", "{% verbatim %}{{ n }}{% endverbatim\n %}{% endverbatim %}", CTX),
    # the literals None, True and False
    ("None True False", "[{{ None }}|{{ True }}|{{ False }}|{{ None|default_if_none:'x' }}|{{ None|lower }}"
                        "|{{ True|add:1 }}|{{ None.x }}]", CTX),
    ("None bound and compared", "{% with x=None %}[{{ x }}]{% endwith %}{% if None %}a{% else %}b{% endif %}"
                                "{% if none == None %}c{% endif %}{% firstof None 'q' %}{{ n|default:None }}"
                                "{% ifequal None none %}eq{% endifequal %}{{ s|add:None }}", CTX),
    # undefined is not None
    ("default_if_none undefined", "[{{ missing|default_if_none:'x' }}|{{ d.missing|default_if_none:'x' }}"
                                  "|{{ l.5|default_if_none:'x' }}|{{ none|default_if_none:'x' }}"
                                  "|{{ d.k2.nope|default_if_none:'x' }}]", dict(CTX, d={"none": None}), ["default_if_none"]),
    # in an if condition a missing variable is None before its filters run
    ("if filter on missing", "{% if x|default_if_none:y %}yes{% endif %}|{{ x|default_if_none:y }}"
                             "|{% if d.missing|default_if_none:y %}attr{% endif %}"
                             "|{% if x|default_if_none:none %}no{% else %}none{% endif %}",
     dict(CTX, y=1, d={}), ["default_if_none"]),
    ("yesno undefined", "[{{ missing|yesno:'a,b,c' }}|{{ none|yesno:'a,b,c' }}|{{ d.x|yesno:'a,b,c' }}]", CTX,
     ["yesno"]),
    # number literals with a sign or a point
    ("signed literals", "{% ifequal neg -3 %}a{% else %}b{% endifequal %}{% ifequal n +42 %}c{% else %}d{% endifequal %}"
                        "{% ifequal f +2.5 %}e{% endifequal %}{% ifequal neg -3.0 %}f{% endifequal %}"
                        "{% if neg == -3 %}g{% endif %}{% if n == +42 %}h{% endif %}{% if f == +2.5 %}i{% endif %}"
                        "|{{ 1|add:-5 }}|{{ 1|add:+5 }}|{{ -5 }}|{{ +5 }}|{{ +1.5 }}|{{ -0 }}|{{ 5|add:-0 }}"
                        "|{{ 5|add:+0 }}{% if 1.e1 == 10 %}|j{% endif %}{% ifequal 2.foo x %}k{% endifequal %}", dict(CTX, x=None)),
    ("trailing point", "{% ifequal two 2. %}a{% else %}b{% endifequal %}{% if two == 2. %}c{% endif %}"
                       "{% ifequal 2. x %}d{% endifequal %}{{ 2.|default:'q' }}{% ifequal neg -3. %}e{% endifequal %}",
     dict(CTX, two=2.0, x=None)),
    ("sign before a point", "{{ -.5 }}", CTX),
    # the translation marker
    ("translation marker", "{{ _(\"text\") }}|{{ _('a<b') }}|{{ l|join:_(', ') }}|{{ missing|default:_(\"none\") }}"
                           "|{{ _(\"abc\")|upper }}|{% if _(\"a\") == \"a\" %}y{% endif %}|{% firstof missing _(\"f<\") %}"
                           "|{% with v=_(\"w\") %}{{ v }}{% endwith %}|{{ _(\"\") }}", CTX),
    # if
    ("if elif else 1", "{% if t %}A{% elif n %}B{% else %}C{% endif %}", CTX),
    ("if elif else 2", "{% if no %}A{% elif n %}B{% else %}C{% endif %}", CTX),
    ("if elif else 3", "{% if no %}A{% elif zero %}B{% else %}C{% endif %}", CTX),
    ("if logic", "{% if t and n or no %}1{% endif %}{% if not no %}2{% endif %}{% if no or zero %}3{% endif %}"
                 "{% if t and not n %}4{% endif %}{% if no or t and n %}5{% endif %}{% if not no or no %}6{% endif %}",
     CTX),
    ("if comparisons", "{% if n == 42 %}a{% endif %}{% if n != 42 %}b{% endif %}{% if n < 50 %}c{% endif %}"
                       "{% if f >= 2.5 %}d{% endif %}{% if n > 42 %}e{% endif %}{% if n <= 42 %}f{% endif %}"
                       "{% if 'a' < 'b' %}g{% endif %}{% if n == 42.0 %}h{% endif %}{% if n == '42' %}i{% endif %}",
     CTX),
    ("if in", "{% if 'x' in l %}a{% endif %}{% if 'w' not in l %}b{% endif %}{% if 'ref' in s %}c{% endif %}"
              "{% if 'k' in d %}d{% endif %}{% if 2 in nums %}e{% endif %}{% if 'v' in d %}f{% endif %}", CTX),
    ("if is", "{% if none is None %}a{% endif %}{% if n is not None %}b{% endif %}{% if missing is None %}c"
              "{% endif %}{% if t is True %}d{% endif %}", CTX),
    ("if mismatched types", "{% if n < 'a' %}a{% else %}b{% endif %}{% if missing < 1 %}c{% else %}d{% endif %}"
                            "{% if none == missing %}e{% endif %}", CTX),
    ("if truthiness", "{% if empty %}a{% endif %}{% if edict %}b{% endif %}{% if '' %}c{% endif %}"
                      "{% if 0.0 %}d{% endif %}{% if l %}e{% endif %}{% if d %}f{% endif %}{% if 'x' %}g{% endif %}",
     CTX),
    ("if equality chain", "{% if n == n == t %}a{% else %}b{% endif %}", CTX),
    ("ifequal", "{% ifequal n 42 %}a{% else %}b{% endifequal %}{% ifnotequal d.k 'v' %}c{% else %}d"
                "{% endifnotequal %}{% ifequal missing none %}e{% endifequal %}", CTX),
    # for
    ("for", "{% for x in l %}{{ x }},{% endfor %}", CTX),
    ("for reversed", "{% for x in l reversed %}{{ x }}{% endfor %}", CTX),
    ("for empty", "{% for x in empty %}x{% empty %}E{% endfor %}{% for x in missing %}x{% empty %}M{% endfor %}"
                  "{% for x in none %}x{% empty %}N{% endfor %}", CTX),
    ("for dict keys", "{% for k in d %}{{ k }};{% endfor %}", CTX),
    ("for dict items", "{% for k, v in d.items %}{{ k }}={{ v }};{% endfor %}", dict(CTX, d={"b": "<2>", "a": 1})),
    ("for pairs", "{% for a, b in pairs %}{{ a }}{{ b }};{% endfor %}{% for a,b in pairs %}{{ b }}{% endfor %}", CTX),
    ("for reversed forloop", "{% for x in l reversed %}{{ forloop.counter }}{{ x }}{{ forloop.last }} {% endfor %}",
     CTX),
    ("for items reversed", "{% for k, v in d.items reversed %}{{ k }}{% endfor %}", dict(CTX, d={"b": 1, "a": 2})),
    ("with in for", "{% for x in l %}{% with forloop.counter as i %}{{ i }}{{ x }}{% endwith %}{% endfor %}", CTX),
    ("for string", "{% for c in word %}[{{ c }}]{% endfor %}", CTX),
    ("forloop", "{% for x in l %}{{ forloop.counter }}{{ forloop.counter0 }}{{ forloop.revcounter }}"
                "{{ forloop.revcounter0 }}{{ forloop.first }}{{ forloop.last }};{% endfor %}", CTX),
    ("parentloop", "{% for r in grid %}{% for c in r %}{{ forloop.parentloop.counter }}.{{ forloop.counter }}"
                   "={{ c }} {% endfor %}{% endfor %}", CTX),
    ("loop var scope", "{% for x in l %}{% endfor %}[{{ x }}]{% with x=1 %}{% for x in l %}{% endfor %}{{ x }}"
                       "{% endwith %}", CTX),
    ("for unpack error", "{% for a, b, c in pairs %}{% endfor %}", CTX),
    ("for unpack texts and maps", "{% for x, y in items %}{{ x }}:{{ y }}/{% endfor %}"
                                  "{% for x, y in maps %}{{ x }}{{ y }};{% endfor %}",
     dict(CTX, items=["ab", "ac", "é<"], maps=[{"b": 1, "a": 2}])),
    ("for unpack text too long", "{% for x, y in items %}{{ x }}{% endfor %}", dict(CTX, items=["ab", "abc"])),
    ("for unpack characters", "{% for x, y in word %}{{ x }}{% endfor %}", CTX),
    ("for unpack number", "{% for x, y in nums %}{{ x }}{% endfor %}", CTX),
    # with
    ("with", "{% with a=n b='x' c=d.k %}{{ a }}{{ b }}{{ c }}{% endwith %}[{{ a }}]", CTX),
    ("with as", "{% with d.k2.inner as v %}{{ v }}{% endwith %}", CTX),
    ("with nested", "{% with a=1 %}{% with a=2 b=a %}{{ a }}{{ b }}{% endwith %}{{ a }}{% endwith %}", CTX),
    # firstof, cycle, ifchanged
    ("firstof", "{% firstof no zero s %}|{% firstof missing 'lit<' %}|{% firstof no zero %}|", CTX),
    ("firstof as", "{% firstof no n as v %}[{{ v }}]", CTX),
    ("cycle", "{% for x in l %}{% cycle 'r1' 'r2' %}{% endfor %}", CTX),
    ("cycle vars", "{% for x in nums %}{% cycle s n 'lit' %},{% endfor %}", CTX),
    ("cycle as", "{% for x in l %}{% cycle 'a' 'b' as c %}-{{ c }};{% endfor %}", CTX),
    ("cycle silent", "{% for x in l %}{% cycle 'a' 'b' as c silent %}{{ c }}{% endfor %}", CTX),
    ("cycle named ref", "{% cycle 'a' 'b' 'c' as c %}{% cycle c %}{% cycle c %}{% cycle c %}", CTX),
    ("resetcycle", "{% for x in nums %}{% cycle '1' '2' '3' %}{% if x == 2 %}{% resetcycle %}{% endif %}"
                   "{% endfor %}", CTX),
    ("resetcycle named", "{% for x in l %}{% cycle 'a' 'b' as ab silent %}{% cycle '1' '2' as num silent %}"
                         "{{ ab }}{{ num }}{% resetcycle ab %}{% endfor %}", CTX),
    ("ifchanged", "{% for x in nums %}{% ifchanged %}{{ x }}{% endifchanged %}{% endfor %}", CTX),
    ("ifchanged values", "{% for p in people %}{% ifchanged p.city %}{{ p.city }}:{% else %},{% endifchanged %}"
                         "{{ p.name }}{% endfor %}", CTX),
    ("ifchanged nested", "{% for r in grid %}{% for c in l %}{% ifchanged %}{{ c }}{% endifchanged %}{% endfor %}"
                         "{% endfor %}", CTX),
    # output tags
    ("spaceless", "{% spaceless %}  <p>\n  <a> x </a>\n </p>  {% endspaceless %}", CTX),
    ("verbatim", "{% verbatim %}{{ s }}{% if x %}{% endverbatim %}|{% verbatim b %}{% endverbatim %}"
                 "{% endverbatim b %}", CTX),
    ("templatetag", "{% templatetag openblock %}{% templatetag closeblock %}{% templatetag openvariable %}"
                    "{% templatetag closevariable %}{% templatetag openbrace %}{% templatetag closebrace %}"
                    "{% templatetag opencomment %}{% templatetag closecomment %}", CTX),
    ("widthratio", "{% widthratio 175 200 100 %} {% widthratio 5 0 100 %} {% widthratio 5 10 5 %} "
                   "{% widthratio 15 10 5 %} {% widthratio 7 10 5 %} {% widthratio n 100 10 %} "
                   "{% widthratio 'x' 10 5 %}|{% widthratio '3' '4' '8' %}", CTX),
    ("widthratio as", "{% widthratio n 84 10 as w %}[{{ w }}]", CTX),
    ("lorem", "{% lorem %}|{% lorem 4 w %}|{% lorem 1 p %}", CTX),
    ("regroup", "{% regroup people by city as g %}{% for grp in g %}{{ grp.grouper }}:"
                "{% for p in grp.list %}{{ p.name }}{% endfor %};{% endfor %}", CTX),
    ("regroup unpack", "{% regroup people by age as g %}{% for age, ps in g %}{{ age }}={{ ps|length }} {% endfor %}",
     CTX, ["length"]),
    ("regroup missing", "{% regroup missing by x as g %}[{% for a in g %}x{% endfor %}]", CTX),
    # include and extends
    ("include", "{% include 'item.html' %}", dict(CTX, v="<v>")),
    ("include with", "{% include 'item.html' with v=s n=1 %}", CTX),
    ("include only", "{% include 'item.html' with v='only' only %}", CTX),
    ("include in loop", "{% for x in l %}{% include 'item.html' with v=x %}{% endfor %}", CTX),
    ("include autoescape", "{% autoescape off %}{% include 'raw.html' %}{% endautoescape %}{% include 'raw.html' %}",
     CTX),
    ("include variable", "{% include name %}", dict(CTX, name="raw.html")),
    ("extends", "{% extends 'base.html' %}{% block body %}B{{ block.super }}{% endblock %}", CTX),
    ("extends twice", "{% extends 'child.html' %}{% block title %}{{ block.super }}/Grand{% endblock %}"
                      "{% block inner %}<{{ block.super }}>{% endblock %}{% block foot %}F{{ block.super }}"
                      "{% endblock %}", CTX),
    # engine and filters together
    ("filter chain", "{{ s|upper }} {{ s|lower|upper }} {{ l|join:', ' }} {{ n|add:'2' }}", CTX,
     ["upper", "lower", "join", "add"]),
    ("safe and escape", "{{ s|safe }} {% autoescape off %}{{ s|escape }}{{ s }}{% endautoescape %}", CTX,
     ["safe", "escape"]),
    ("default", "{{ missing|default:'dflt' }} {{ missing|default:s }} {{ zero|default:'z' }}", CTX, ["default"]),
    ("filter args", "{{ l|join:d.k }} {{ 'a'|add:'b' }} {{ n|add:neg }}", CTX, ["join", "add"]),
    ("filter tag", "{% filter upper %}<b>{{ s }}</b>{% endfilter %}|{% filter lower|upper %}x{% endfilter %}", CTX,
     ["upper", "lower"]),
    ("if with filter", "{% if l|length > 2 %}long{% endif %}{% if s|length_is:3 %}x{% endif %}", CTX,
     ["length", "length_is"]),
    ("firstof escape", "{% firstof s %}{% autoescape off %}{% firstof s %}{% endautoescape %}", CTX),
    ("cycle escape", "{% cycle s safe %}{% autoescape off %}{% cycle s safe as c %}{% endautoescape %}", CTX),
    # errors both sides report
    ("unclosed if", "{% if t %}x", CTX),
    ("unknown tag", "{% frobnicate %}", CTX),
    ("unknown filter", "{{ s|frobnicate }}", CTX),
    ("stray endif", "x{% endif %}", CTX),
    ("bad for", "{% for %}{% endfor %}", CTX),
    ("extends not first", "{% if t %}{% endif %}{% extends 'base.html' %}", CTX),
    ("duplicate block", "{% block a %}{% endblock %}{% block a %}{% endblock %}", CTX),
]

ERRORS = {
    "sign before a point": ("Could not parse the remainder: '-.5' from '-.5'", "unexpected '.'"),
    "for unpack text too long": ("Need 2 values to unpack in for loop; got 3", "need 2 values to unpack in for loop; got 3"),
    "for unpack characters": ("Need 2 values to unpack in for loop; got 1", "need 2 values to unpack in for loop; got 1"),
    "for unpack number": ("Need 2 values to unpack in for loop; got 1", "need 2 values to unpack in for loop; got 1"),
    "closing mark in a string": ("Could not parse the remainder: ''x'", "string literal is not closed"),
    "for unpack error": ("Need 3 values to unpack in for loop; got 2", "need 3 values to unpack"),
    "unclosed if": ("Unclosed tag on line 1: 'if'", "'if' tag is not closed"),
    "unknown tag": ("Invalid block tag on line 1: 'frobnicate'", "unknown tag 'frobnicate'"),
    "unknown filter": ("Invalid filter: 'frobnicate'", "filter 'frobnicate' does not exist"),
    "stray endif": ("Invalid block tag on line 1: 'endif'", "unexpected 'endif' tag"),
    "bad for": ("'for' statements should have at least four words", "'for' expects a name"),
    "extends not first": ("must be the first tag in the template", "'extends' must be the first tag"),
    "duplicate block": ("'block' tag with name 'a' appears more than once", "block 'a' appears more than once"),
}

DIFFERENCES = [
    # (name, template, context, Django's output, ours, why)
    ("translation marker percent", "{{ _(\"100%\") }}", {}, "100%%", "100%",
     "the marker's text is written as it stands (Django 3.2 doubles the percent sign)"),
    ("none prints nothing", "[{{ x }}]", {"x": None}, "[None]", "[]", "an empty value prints nothing"),
    ("integral float", "{{ x }}", {"x": 2.0}, "2.0", "2", "integral doubles print without a fraction"),
    ("apostrophe", "{{ x }}", {"x": "'"}, "&#x27;", "&#39;", "the apostrophe is escaped as &#39;"),
    ("for over map", "{% for k, v in m %}{{ k }}-{{ v }}{% endfor %}", {"m": {"ab": 1}}, "a-b", "ab-1",
     "two names over a map take key and value"),
]

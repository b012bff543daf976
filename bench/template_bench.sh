#!/usr/bin/env bash
# Renders bench/template_bench_nav.html with our engine and with Django, checks that both
# write the same page (Django's &#x27; read as our &#39;) and prints the speed ratio.
# Usage: bench/template_bench.sh [build dir]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
bench="$build/template_bench"
[ -x "$bench" ] || { echo "no $bench: build the template_bench target"; exit 1; }

diff <("$bench" --dump) <(/usr/bin/python3 "$top/bench/template_bench_django.py" --dump | sed "s/&#x27;/\&#39;/g") \
  && echo "outputs identical"
# The best of 5 runs on both sides: the least disturbed figure of each.
ours=$("$bench" --benchmark_filter=BM_RenderNav$ --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
  awk -F, '/^"BM_RenderNav"/ { if (best == "" || $4 < best) best = $4 } END { print best }')
django=$(/usr/bin/python3 "$top/bench/template_bench_django.py" | awk '{print $3}')
echo "ours:   ${ours} us CPU per rendering (best of 5)"
echo "django: ${django} us CPU per rendering (best of 5)"
awk -v o="$ours" -v d="$django" 'BEGIN { printf "ratio:  %.0fx faster than Django\n", d / o }'

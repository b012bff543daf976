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
# The best of 15 runs on each side, in three rounds that alternate the two: the least
# disturbed figure of each on a machine whose speed changes from one second to the next.
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }
ours="" django=""
for round in 1 2 3; do
  o=$("$bench" --benchmark_filter=BM_RenderNav$ --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"BM_RenderNav"/ { if (best == "" || $4 < best) best = $4 } END { print best }')
  d=$(/usr/bin/python3 "$top/bench/template_bench_django.py" | awk '{print $3}')
  ours=$(min "$ours" "$o")
  django=$(min "$django" "$d")
done
echo "ours:   ${ours} us CPU per rendering (best of 15)"
echo "django: ${django} us CPU per rendering (best of 15)"
awk -v o="$ours" -v d="$django" 'BEGIN { printf "ratio:  %.0fx faster than Django\n", d / o }'

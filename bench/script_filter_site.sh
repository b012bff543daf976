#!/usr/bin/env bash
# A site of 1,000 sections (1,001 pages, each with a navigation of 1,000 entries) built three
# times: plain; with 100 calls per page of a script filter that reads one context field;
# with 100 calls per page of one that walks the whole navigation. Prints the processor time
# of each build (steadier than wall time on a busy machine) and the cost per page of the
# filter calls.
# Usage: bench/script_filter_site.sh [build dir]   (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
work=${BENCH_DIR:-$top/bench/out/script-filters}
rm -rf "$work"
python3 "$top/bench/gen_site.py" "$work" --sections 1000 --pages 0 >/dev/null
site=$work/quorvel
cp "$site/templates/base.html" "$work/base.html"
mkdir -p "$site/templates/filters"
cat > "$site/templates/filters/where.js" <<'JS'
module.exports = function(input) { return this.context.CurrentPath + input; };
JS
cat > "$site/templates/filters/active.js" <<'JS'
module.exports = function() {
  return _.filter(this.context.NavSlice, function(e) { return e.Active; }).length;
};
JS

calls() {  # filter name: 100 calls of it
  for i in $(seq 100); do printf '{{ "x"|%s }}\n' "$1"; done
}

best() {  # the least processor time (user + system) of $RUNS builds (default 1), in seconds
  local best=""
  for run in $(seq "${RUNS:-1}"); do
    rm -rf "$work/html"
    /usr/bin/time -f '%U %S' -o "$work/time.txt" \
      "$build/quorvel" -in "$site" -out "$work/html" -create >/dev/null 2>&1
    best=$(awk -v a="$best" '{ t = $1 + $2; print (a == "" || t < a) ? t : a }' "$work/time.txt")
  done
  echo "$best"
}

cp "$work/base.html" "$site/templates/base.html"
plain=$(best)
{ cat "$work/base.html"; calls where; } > "$site/templates/base.html"
one_field=$(best)
{ cat "$work/base.html"; calls active; } > "$site/templates/base.html"
walk=$(best)
pages=$(find "$work/html" -name '*.html' | wc -l)
echo "pages: $pages, navigation entries per page: 1000"
echo "plain build:                          ${plain} s"
echo "100 calls/page reading one field:     ${one_field} s" \
  "($(echo "($one_field - $plain) * 1000 / $pages" | bc -l | xargs printf '%.3f') ms per page)"
echo "100 calls/page walking the navigation: ${walk} s" \
  "($(echo "($walk - $plain) * 1000 / $pages" | bc -l | xargs printf '%.3f') ms per page)"

#!/usr/bin/env bash
# Builds the synthetic site with quorvel and with Hugo, printing wall time and peak memory.
# Usage: bench/site_bench.sh [sections] [pages]   (needs: scripts/install-deps.sh --bench)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-$top/bench/out/site}
sections=${1:-100}
pages=${2:-100}
rm -rf "$work"
python3 "$top/bench/gen_site.py" "$work" --sections "$sections" --pages "$pages"

measure() {  # name, command...
  local name=$1; shift
  local best=""
  for run in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
    read -r wall rss < "$work/time.txt"
    echo "$name run $run: ${wall}s wall, $((rss / 1024)) MiB peak"
  done
}

measure quorvel "$top/build/quorvel" -in "$work/quorvel" -out "$work/quorvel-html" -create
if command -v hugo >/dev/null; then
  measure hugo hugo --quiet -s "$work/hugo" -d "$work/hugo-html"
else
  echo "hugo not installed: run scripts/install-deps.sh --bench"
fi
echo "pages: $(find "$work/quorvel-html" -name '*.html' | wc -l) (quorvel), $(find "$work/hugo-html" -name '*.html' 2>/dev/null | wc -l) (hugo)"

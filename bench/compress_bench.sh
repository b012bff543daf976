#!/usr/bin/env bash
# Cost of the compressed companions: builds the synthetic site with gzip and Brotli
# companions for .html, .css and .js, and the same site without, and prints the best wall time
# of each, their ratio and CPU time / wall time (close to the number of processors when the
# workers compress while the main thread renders).
# Usage: bench/compress_bench.sh [sections] [pages]    QUORVEL=path/to/quorvel to choose the binary;
# on a machine busy with other work, PRIORITY=-20 (root) raises the priority of this session's
# scheduling group (Linux shares processors between sessions first) for the builds; RUNS=n.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUORVEL:-$top/build/quorvel}
work=${BENCH_DIR:-$top/bench/out/compress}
sections=${1:-30}
pages=${2:-30}
runs=${RUNS:-3}

rm -rf "$work"
python3 "$top/bench/gen_site.py" "$work" --sections "$sections" --pages "$pages" >/dev/null
project=$work/quorvel
mkdir -p "$project/assets/css" "$project/assets/js"
for i in $(seq 1 20); do
  python3 - "$project/assets/css/style$i.css" "$project/assets/js/app$i.js" <<'PY'
import random, sys
rng = random.Random(sys.argv[1])
with open(sys.argv[1], "w") as f:
    for n in range(800):
        f.write(f".c{n}-{rng.randint(0, 999)} {{ margin: {rng.randint(0, 40)}px; color: #{rng.randint(0, 0xffffff):06x}; }}\n")
with open(sys.argv[2], "w") as f:
    for n in range(800):
        f.write(f"function f{n}(a, b) {{ return a * {rng.randint(1, 99)} + b - {rng.randint(1, 99)}; }}\n")
PY
done

base_config='Webserver: {Type: apache}
Assets: {Action: copy, FromPath: assets, ToPath: assets, Compress: COMPRESS}
'
compress_config='Compress:
  GZIP: true
  Brotli: true
  Extensions: {.html: text/html, .css: text/css, .js: application/javascript}
'

if [[ -n ${PRIORITY:-} && -w /proc/self/autogroup ]]; then
  # The group is the whole session's: give its priority back when the script ends.
  old_priority=$(awk '{print $3}' /proc/self/autogroup)
  trap 'echo "$old_priority" > /proc/self/autogroup' EXIT
  echo "$PRIORITY" > /proc/self/autogroup
fi

# Prints "wall cpu" of the fastest of $runs builds; arguments go in front of the binary.
measure() {
  local best_wall="" best_cpu=""
  for _ in $(seq 1 $runs); do
    rm -rf "$work/html"
    nice -n "${PRIORITY:-0}" /usr/bin/time -f '%e %U %S' -o "$work/time.txt" "$@" "$bin" -in "$project" -out "$work/html" \
      -create >/dev/null 2>&1
    read -r wall user sys < "$work/time.txt"
    if [[ -z $best_wall ]] || awk "BEGIN{exit !($wall < $best_wall)}"; then
      best_wall=$wall
      best_cpu=$(awk "BEGIN{print $user + $sys}")
    fi
  done
  echo "$best_wall $best_cpu"
}

echo "${base_config/COMPRESS/false}" > "$project/config.yml"
read -r plain_wall plain_cpu < <(measure)
{ echo "${base_config/COMPRESS/true}"; echo "$compress_config"; } > "$project/config.yml"
read -r comp_wall comp_cpu < <(measure)
read -r one_wall one_cpu < <(measure taskset -c 0)
companions=$(find "$work/html" -name '*.br' -o -name '*.gz' | wc -l)

echo "site: $(find "$work/html" -name '*.html' | wc -l) pages, 40 assets, $(nproc) processors"
echo "without compression: ${plain_wall}s wall, ${plain_cpu}s CPU"
echo "with gzip + Brotli:  ${comp_wall}s wall, ${comp_cpu}s CPU, $companions companions"
echo "same on one processor: ${one_wall}s wall, ${one_cpu}s CPU (taskset -c 0: one worker)"
awk "BEGIN{printf \"wall-time ratio (with / without): %.2f\n\", $comp_wall / $plain_wall;
            printf \"CPU / wall with compression: %.2f\n\", $comp_cpu / $comp_wall;
            printf \"speed-up of all processors over one: %.2f\n\", $one_wall / $comp_wall}"

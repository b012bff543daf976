#!/usr/bin/env bash
# Start-up time: `quorvel -version`, and the starter site of -init built into a fresh output
# directory, against `hugo version`. Prints the median wall time of each (hyperfine, RUNS runs
# after 3 warm-ups) and the shared objects each loads.
# Usage: bench/startup.sh    (needs: scripts/install-deps.sh --bench)
# QUORVEL=path/to/quorvel chooses the binary; RUNS=n (default 30); on a machine busy with other
# work, PRIORITY=-20 (root) raises the priority of this session's scheduling group (Linux
# shares processors between sessions first) while it measures.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${QUORVEL:-$top/build/quorvel}
work=${BENCH_DIR:-$top/bench/out/startup}
runs=${RUNS:-30}
command -v hyperfine >/dev/null || { echo "hyperfine missing: scripts/install-deps.sh --bench" >&2; exit 1; }

if [[ -n ${PRIORITY:-} && -w /proc/self/autogroup ]]; then
  # The group is the whole session's: give its priority back when the script ends.
  old_priority=$(awk '{print $3}' /proc/self/autogroup)
  trap 'echo "$old_priority" > /proc/self/autogroup' EXIT
  echo "$PRIORITY" > /proc/self/autogroup
fi

rm -rf "$work"
mkdir -p "$work"
"$bin" -init "$work/site" >/dev/null 2>&1
starter=("$bin" -in "$work/site" -out "$work/html" -create)

# name, command...: the median in ms and the number of shared objects loaded.
measure() {
  local name=$1; shift
  local quoted
  quoted=$(printf '%q ' "$@")
  hyperfine -N -w 3 -r "$runs" --prepare "rm -rf $work/html" --export-json "$work/run.json" \
    "$quoted" >/dev/null 2>&1
  local median
  median=$(python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' "$work/run.json")
  rm -rf "$work/html"
  local objects
  objects=$(LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -c 'calling init:' || true)
  printf '%-22s median %7s ms   %3s shared objects initialised\n' "$name" "$median" "$objects"
}

measure "quorvel -version" "$bin" -version
measure "quorvel starter site" "${starter[@]}"
if command -v hugo >/dev/null; then
  measure "hugo version" hugo version
else
  echo "hugo not installed: run scripts/install-deps.sh --bench"
fi

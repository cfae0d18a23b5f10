#!/usr/bin/env bash
# The open editor's cost in two builds, paired: each round runs
# bench/editor-load.sh on build A, then on build B, and the result is the
# median over rounds of B's figure divided by A's, with music and at rest.
# This machine drifts 10-20 % between runs, so only runs side by side are
# compared. Prints each round's figures as JSON lines, then a JSON summary.
# Usage: bench/editor-load-paired.sh <build-dir A> <build-dir B> [rounds] [seconds] [silence settle seconds]
#   (build A may be another checkout's build of an older commit; needs Xvfb)
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n 's/^# Usage: /Usage: /p' "$0" >&2
  exit 2
fi
a="$1"
b="$2"
rounds="${3:-3}"
seconds="${4:-20}"
settle="${5:-10}"
here="$(cd "$(dirname "$0")" && pwd)"
results="$(mktemp)"
trap 'rm -f "$results"' EXIT

for round in $(seq "$rounds"); do
  for side in A B; do
    build="$a"
    [ "$side" = B ] && build="$b"
    figures="$(bash "$here/editor-load.sh" "$build" "$seconds" "$settle" | tr -d '\n')"
    printf '{ "round": %d, "build": "%s", "figures": %s }\n' "$round" "$side" "$figures" | tee -a "$results"
  done
done

python3 - "$results" <<'EOF'
import json, statistics, sys
runs = [json.loads(line) for line in open(sys.argv[1])]
summary = {}
for passage in ("music", "silence"):
    a = [r["figures"][passage]["editor_cpu_percent"] for r in runs if r["build"] == "A"]
    b = [r["figures"][passage]["editor_cpu_percent"] for r in runs if r["build"] == "B"]
    ratios = [y / x for x, y in zip(a, b) if x > 0]
    summary[passage] = { "a_editor_cpu_percent": a, "b_editor_cpu_percent": b,
                         "median_ratio_b_over_a": round(statistics.median(ratios), 3) if ratios else None }
print(json.dumps(summary, indent=2))
EOF

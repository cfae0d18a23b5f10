#!/usr/bin/env bash
# The instruction count of every period of zarnell_instances_bench (N
# instances on one audio thread), counted by callgrind on the audio thread's
# period work alone. Instruction counts do not drift with the machine's load,
# its frequency or a virtual machine's stolen time, so they tell the plug-in's
# own slowest period from the machine's: the ratio of the largest period to
# the mean, times the mean period's CPU time in a native run, is what the
# slowest period would cost on a quiet machine.
#
# Usage: bench/instances-instructions.sh [build-dir] [instances] [seconds]
#        (default: build 40 5; callgrind runs about 40x slower than real time)
# Needs: valgrind (Debian package valgrind).
set -euo pipefail

build="${1:-build}"
instances="${2:-40}"
seconds="${3:-5}"
bench="$build/bench/zarnell_instances_bench"
[ -x "$bench" ] || { echo "missing $bench: build the zarnell_instances_bench target" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

native="$("$bench" "$instances" "$seconds")"
valgrind --tool=callgrind --toggle-collect='*runPeriod*' \
    --dump-after='(anonymous namespace)::runPeriod*' \
    --callgrind-out-file="$work/cg.out" "$bench" "$instances" "$seconds" > /dev/null 2> "$work/valgrind.txt"

# Dump part k holds period k - 1 (512-sample blocks at 48 kHz; a 100 ms
# loudness block is 4800 samples).
for f in "$work"/cg.out.*; do
    printf '%s %s\n' "${f##*.}" "$(awk '/^totals:/ { print $2 }' "$f")"
done | sort -n > "$work/periods.txt"
p99="$(sort -k2 -n "$work/periods.txt" | awk '{ v[NR] = $2 } END { print v[int(NR * 0.99)] }')"

awk -v native="$native" -v n="$instances" -v p99="$p99" '
    {
        period = $1 - 1; sum += $2; at = (period * 512) % 4800
        boundary = (at + 512 > 4800 || at == 0)
        if (boundary) { bsum += $2; bn++ } else { osum += $2; on++ }
        if ($2 > max) { max = $2; worst = period; worstAt = at }
    }
    END {
        mean = sum / NR
        match(native, /"mean_cpu_us":[0-9.]+/); nativeMean = substr(native, RSTART + 14, RLENGTH - 14)
        printf "{\"instances\":%d,\"periods\":%d,\"mean_instructions\":%.0f,\"p99_instructions\":%.0f,\"max_instructions\":%.0f,", n, NR, mean, p99, max
        printf "\"max_over_mean\":%.3f,\"slowest_period\":%d,\"slowest_at_100ms\":%d,", max / mean, worst, worstAt
        printf "\"mean_instructions_100ms_periods\":%.0f,\"mean_instructions_other_periods\":%.0f,", bsum / (bn ? bn : 1), osum / (on ? on : 1)
        printf "\"native_mean_cpu_us\":%s,\"slowest_period_us_at_native_speed\":%.0f,\"half_period_us\":5333}\n", nativeMean, nativeMean * max / mean
    }' "$work/periods.txt"

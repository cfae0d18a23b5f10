#!/usr/bin/env bash
# zarnell-meter's batch figures, in whole processes on files this script
# generates (48 kHz stereo 16-bit WAV: pink noise whose level swings slowly,
# with a tone on top, as in compare-file-meters.sh):
#
#   jobs    four 10-minute files with -j 2 against -j 1: the wall-time ratio
#   report  one two-hour file with --report against without: the time the
#           report adds (re-upsampling the loud places, the plot, the page),
#           against the measurement's own
#
# The machine's speed drifts between runs, so each round runs the two
# variants back to back, alternating which goes first, and the figure is the
# median of the per-round ratios (or differences). The report's cost is also
# given in CPU time, which other work on the machine disturbs less than the
# wall time of a single process.
#
# Usage: bench/file-meter-batch.sh [build-dir] [rounds] [jobs|report|all]
#        (default: build 5 all)
# Needs: ffmpeg and /usr/bin/time (Debian packages ffmpeg and time); about
# 2 GB in the temporary folder for the files.
set -euo pipefail

build="${1:-build}"
rounds="${2:-5}"
which="${3:-all}"
meter="$build/tools/zarnell-meter"
[ -x "$meter" ] || { echo "missing $meter: build the zarnell-meter target" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" # the meter's port registry goes to a scratch home
mkdir -p "$HOME"

make_file() { # seconds seed path
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "anoisesrc=d=$1:c=pink:r=48000:a=0.5:seed=$2" \
        -f lavfi -i "anoisesrc=d=$1:c=pink:r=48000:a=0.5:seed=$(($2 + 100))" \
        -f lavfi -i "sine=f=440:d=$1:r=48000" \
        -filter_complex "[0][1]amerge=inputs=2[n];[2]pan=stereo|c0=c0|c1=c0[s];[n][s]amix=inputs=2:normalize=0,volume='0.15+0.6*pow(sin(2*PI*t/47),2)':eval=frame" \
        -c:a pcm_s16le "$3"
}

timed() { # command... -> "wall cpu" seconds on stdout (cpu: user + system)
    /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" > /dev/null
    awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time.txt"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"

if [ "$which" = all ] || [ "$which" = jobs ]; then
    files=()
    for i in 1 2 3 4; do
        make_file 600 "$i" "$work/ten$i.wav"
        files+=("$work/ten$i.wav")
    done
    : > "$work/jobs.txt"
    for ((r = 1; r <= rounds; ++r)); do
        if ((r % 2)); then
            one=$(timed "$meter" --json --no-progress -j 1 "${files[@]}" | cut -d' ' -f1)
            two=$(timed "$meter" --json --no-progress -j 2 "${files[@]}" | cut -d' ' -f1)
        else
            two=$(timed "$meter" --json --no-progress -j 2 "${files[@]}" | cut -d' ' -f1)
            one=$(timed "$meter" --json --no-progress -j 1 "${files[@]}" | cut -d' ' -f1)
        fi
        echo "$one $two" | tee -a "$work/jobs.txt" | awk '{ printf "  round: -j 1 %6.2f s   -j 2 %6.2f s   ratio %.3f\n", $1, $2, $2 / $1 }'
    done
    echo "jobs: four 10-minute files, -j 2 / -j 1 wall time, median of $rounds rounds:" \
         "$(awk '{ print $2 / $1 }' "$work/jobs.txt" | median)" \
         "(-j 1 median $(awk '{ print $1 }' "$work/jobs.txt" | median) s, -j 2 median $(awk '{ print $2 }' "$work/jobs.txt" | median) s)"
    rm -f "${files[@]}"
fi

if [ "$which" = all ] || [ "$which" = report ]; then
    long="$work/two-hours.wav"
    make_file 7200 7 "$long"
    : > "$work/report.txt"
    for ((r = 1; r <= rounds; ++r)); do
        if ((r % 2)); then
            plain=$(timed "$meter" --json --no-progress "$long")
            with=$(timed "$meter" --json --no-progress --report "$work/r.html" "$long")
        else
            with=$(timed "$meter" --json --no-progress --report "$work/r.html" "$long")
            plain=$(timed "$meter" --json --no-progress "$long")
        fi
        # columns: wall cpu (without), wall cpu (with --report)
        echo "$plain $with" | tee -a "$work/report.txt" \
            | awk '{ printf "  round: measure %6.2f s wall %6.2f s cpu   with --report %6.2f s wall %6.2f s cpu\n", $1, $2, $3, $4 }'
    done
    echo "report: two-hour file, what --report adds, median of $rounds rounds:" \
         "wall $(awk '{ print $3 - $1 }' "$work/report.txt" | median) s" \
         "($(awk '{ print ($3 - $1) / $1 }' "$work/report.txt" | median) of the measurement's $(awk '{ print $1 }' "$work/report.txt" | median) s)," \
         "cpu $(awk '{ print $4 - $2 }' "$work/report.txt" | median) s" \
         "($(awk '{ print ($4 - $2) / $2 }' "$work/report.txt" | median) of the measurement's $(awk '{ print $2 }' "$work/report.txt" | median) s);" \
         "report $(stat -c %s "$work/r.html") bytes"
fi

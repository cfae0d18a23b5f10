#!/usr/bin/env bash
# zarnell-meter against the usual file loudness meters on one file: a
# 10-minute 48 kHz stereo 16-bit WAV that this script generates. For each of
#   zarnell-meter --json FILE
#   ffmpeg -af ebur128=peak=true+sample -f null -
#   zarnell_ebur128_peer FILE   (libebur128: I, LRA, true peak, sample peak)
# it runs the whole process several times, interleaved, and prints the median
# wall time and CPU time (user + system), then the figures each one reports.
#
# Usage: bench/compare-file-meters.sh [build-dir] [runs]   (default: build 5)
# Needs: ffmpeg and /usr/bin/time (Debian packages ffmpeg and time).
set -euo pipefail

build="${1:-build}"
runs="${2:-5}"
meter="$build/tools/zarnell-meter"
peer="$build/bench/zarnell_ebur128_peer"
for program in "$meter" "$peer"; do
    [ -x "$program" ] || { echo "missing $program: build the zarnell-meter and zarnell_ebur128_peer targets" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/programme.wav"

# Ten minutes of independent pink noise in both channels, its level swinging
# slowly over about 20 dB, with a tone on top: enough movement for a real LRA.
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "anoisesrc=d=600:c=pink:r=48000:a=0.5:seed=1" \
    -f lavfi -i "anoisesrc=d=600:c=pink:r=48000:a=0.5:seed=2" \
    -f lavfi -i "sine=f=440:d=600:r=48000" \
    -filter_complex "[0][1]amerge=inputs=2[n];[2]pan=stereo|c0=c0|c1=c0[s];[n][s]amix=inputs=2:normalize=0,volume='0.15+0.6*pow(sin(2*PI*t/47),2)':eval=frame" \
    -c:a pcm_s16le "$file"

# The meter's port registry and settings go to a scratch home, never the user's.
export HOME="$work/home"
mkdir -p "$HOME"

names=(zarnell ffmpeg libebur128)
run_one() { # name -> figures on stdout
    case "$1" in
        zarnell)    "$meter" --json --no-progress "$file" ;;
        ffmpeg)     ffmpeg -nostats -hide_banner -i "$file" -af ebur128=peak=true+sample:framelog=verbose -f null - 2>&1 \
                        | awk '/Summary:/ { s = 1 } s && /I:|LRA:|Peak:/ { printf "%s ", $0 } END { print "" }' ;;
        libebur128) "$peer" "$file" ;;
    esac
}

for name in "${names[@]}"; do : > "$work/$name.times"; done
for ((i = 1; i <= runs; ++i)); do
    for name in "${names[@]}"; do
        /usr/bin/time -f "%e %U %S" -o "$work/time.txt" bash -c "$(declare -f run_one); meter='$meter' peer='$peer' file='$file' run_one $name" \
            > "$work/$name.out"
        cat "$work/time.txt" >> "$work/$name.times"
    done
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo
echo "10-minute 48 kHz stereo WAV, $runs runs each, medians ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)):"
printf "%-12s %8s %8s\n" "meter" "wall_s" "cpu_s"
for name in "${names[@]}"; do
    wall=$(awk '{ print $1 }' "$work/$name.times" | median)
    cpu=$(awk '{ print $2 + $3 }' "$work/$name.times" | median)
    printf "%-12s %8s %8s\n" "$name" "$wall" "$cpu"
done

echo
echo "Figures:"
for name in "${names[@]}"; do
    printf "%-12s %s\n" "$name" "$(tr -s ' ' < "$work/$name.out")"
done

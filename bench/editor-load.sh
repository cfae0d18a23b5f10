#!/usr/bin/env bash
# The open editor's cost: the editor in a real window on a virtual X server
# (1460 x 760, 24-bit, software renderer) while its processor is fed in real
# time, 20 s of a music-like signal and then 20 s of digital silence (or the
# given number of seconds each). Prints JSON per passage: the editor's share
# of one core (process CPU less the feeding thread's), the feeding thread's,
# the X server's, and the frames painted per second; then the same silence
# with an empty window in the editor's place (what any window costs on this
# display) and with no window at all.
# Silence is measured after 10 s of it (or the given settle time: 125 s lets
# the 2-minute history window scroll the music out, so that nothing moves).
# Usage: bench/editor-load.sh [build-dir] [seconds] [silence settle seconds]   (needs Xvfb)
set -euo pipefail
build="${1:-build}"
seconds="${2:-20}"
settle="${3:-10}"
target="$build/bench/zarnell_editor_load"

# A display number nobody uses.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done

Xvfb ":$n" -screen 0 1920x1200x24 -nolisten tcp > /dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2> /dev/null || true' EXIT
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done

DISPLAY=":$n" "$target" "$seconds" "$xpid" "$settle"

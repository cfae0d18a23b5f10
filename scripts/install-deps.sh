#!/usr/bin/env bash
# Installs everything Zarnell's build, tests, benchmarks and tools need on a
# Debian 12 machine. Safe to run again: apt-get skips what is already there.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive

$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends \
    build-essential cmake ninja-build pkg-config ccache git ca-certificates \
    juce-modules-source \
    libasound2-dev libfreetype-dev libfontconfig1-dev \
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev \
    libxrandr-dev libxrender-dev libgl-dev libglu1-mesa-dev \
    libflac-dev libvorbis-dev libogg-dev \
    libqrcodegencpp-dev \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    libebur128-dev ffmpeg wrk \
    xvfb xauth fonts-dejavu-core

# Browser tests of the served web page (tests/web): Debian's chromium, driven
# from node through playwright-core, which never downloads a browser itself.
$SUDO apt-get install -y -q --no-install-recommends chromium
if ! command -v node >/dev/null 2>&1; then
    $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [ -f "$web_tests/package-lock.json" ]; then
    (cd "$web_tests" && npm ci --no-audit --no-fund)
else
    (cd "$web_tests" && npm install --no-audit --no-fund)
fi

# The plug-in in a real DAW (tests/daw): Debian's Ardour 7 with its headless
# Lua session and export tools; python3, curl and ss read its renders and the
# plug-in's meter server. (The meter tool's CSV test reads its CSV back with
# python3's csv module too.)
$SUDO apt-get install -y -q --no-install-recommends ardour python3 curl iproute2

# bench/compare-file-meters.sh and bench/file-meter-batch.sh time whole
# processes with /usr/bin/time.
$SUDO apt-get install -y -q --no-install-recommends time

# bench/instances-instructions.sh counts each audio period's instructions
# under callgrind.
$SUDO apt-get install -y -q --no-install-recommends valgrind

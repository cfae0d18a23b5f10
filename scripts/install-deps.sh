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
    libebur128-dev ffmpeg \
    xvfb xauth fonts-dejavu-core

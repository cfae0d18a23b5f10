#!/usr/bin/env bash
# Builds the plug-in and installs the VST3 bundle into the user's VST3 folder,
# then plays the built-in demo programme through the processor with the meter
# page served (zarnell-meter --demo: it prints the page's address and a QR code;
# Ctrl-C stops it).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# When ccache is there, let clones in other folders share its cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build --target Zarnell_VST3 Zarnell_Standalone zarnell-meter -j "$(nproc)"

bundle="build/Zarnell_artefacts/Release/VST3/Zarnell.vst3"
dest="${HOME}/.vst3"
mkdir -p "$dest"
rm -rf "$dest/Zarnell.vst3"
cp -a "$bundle" "$dest/"
echo
echo "Installed the Zarnell VST3 plug-in: $dest/Zarnell.vst3"
echo "Standalone application:             $root/build/Zarnell_artefacts/Release/Standalone/Zarnell"
echo "Command-line meter:                 $root/build/tools/zarnell-meter"
echo
echo "Serving the demo programme: open the address below on a phone or in a browser."
exec build/tools/zarnell-meter --demo

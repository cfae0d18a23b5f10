#!/usr/bin/env bash
# Builds Zarnell and runs every test suite:
#   1. the normal Release build (plug-in formats, tests, benchmarks) and all of CTest,
#   2. the test executables again under AddressSanitizer + UndefinedBehaviorSanitizer,
#   3. the concurrency tests under ThreadSanitizer.
# Build folders: build/, build-asan/, build-tsan/ beside this script's project.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
# When ccache is there, let clones in other folders share its cache.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
jobs="${ZARNELL_JOBS:-$(nproc)}"

configure() { # dir, extra cmake args...
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" > "$dir.configure.log" 2>&1 \
        || { cat "$dir.configure.log"; exit 1; }
}

echo "== Release build"
configure build
cmake --build build -j "$jobs"
echo "== Release tests"
ctest --test-dir build --output-on-failure -j 2 --timeout 900

if [ "${ZARNELL_SKIP_SANITIZERS:-0}" != "1" ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
    # No vptr check: the core library hides its symbols (as JUCE plug-in targets
    # do), so a test program sees other type_info copies of JUCE's classes and
    # the check reports correctly typed objects as wrong ones.
    configure build-asan -DZARNELL_SANITIZE=address,undefined -DZARNELL_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=undefined -fno-sanitize=vptr"
    cmake --build build-asan --target zarnell_tests zarnell_metering_tests -j "$jobs"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer tests"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/sanitizers/lsan.supp" \
        ctest --test-dir build-asan --output-on-failure -j 2 --timeout 1800 -L "unit|server"

    echo "== ThreadSanitizer build"
    configure build-tsan -DZARNELL_SANITIZE=thread -DZARNELL_BUILD_BENCH=OFF
    cmake --build build-tsan --target zarnell_tests zarnell_metering_tests -j "$jobs"
    echo "== ThreadSanitizer tests (concurrency)"
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan --output-on-failure -j 2 --timeout 1800 -L concurrency
fi

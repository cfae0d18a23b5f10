#!/usr/bin/env bash
# The plug-in in a real DAW: Debian's Ardour 7, run headless through its Lua
# session tool (ardour7-lua) on the dummy audio backend, whose "Sine Wave"
# device plays a -18 dBFS peak sine on every input. One run tests one format.
#
# 1. A new session gets a stereo track with the plug-in, loaded with the
#    factory preset "Broadcast EBU -23". While the track records the live
#    sine, the plug-in's meter server ("/data" on 127.0.0.1) must read the
#    sine (RMS about -21 dBFS, peak -18 dBFS) and the preset's calibration;
#    then the reference level is changed through the server (as the web page
#    does) and the session is saved, once as it is and once as a snapshot
#    without the plug-in.
# 2. The session is reopened in a new Ardour process with silent inputs and
#    the recorded take is played through the plug-in: the server must read
#    the take and the saved settings (the changed reference and the preset's
#    target).
# 3. ardour7-export renders both snapshots: the render through the plug-in
#    must equal, sample for sample, the render without it and (away from the
#    region's fades) the recorded take, and hold the sine.
# 4. Another session, in another Ardour process, holds a mono track with the
#    plug-in and, for comparison, a stereo track with the plug-in whose two
#    inputs are fed the mono track's input (see ardour-mono.lua). The mono
#    track's meter must read the sine on both sides, and its momentary
#    loudness must be what the plug-in's bus calls for: 3.01 dB below the
#    stereo track's on a mono bus, the stereo track's when Ardour feeds the
#    one channel to both inputs of a stereo bus.
#
# Ardour finds an LV2 plug-in on LV2_PATH, set to the folder the bundle was
# built in. A VST3 plug-in must be in its cache first: the bundle is copied
# (keeping its time stamps, so the cache made next is newer than the bundle)
# into ~/.vst3 and indexed with Ardour's own scanner. Ardour's configuration
# and caches, and the plug-in's port registry, live in a home of the test's
# own under the work folder.
#
# Usage: ardour-test.sh --format lv2 --bundle <path to Zarnell.lv2> --uri <plug-in URI> --work <folder>
#        ardour-test.sh --format vst3 --bundle <path to Zarnell.vst3> --work <folder>
# Exits 0 when every check passed, 1 when one failed, 77 when Ardour is not installed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
format="" bundle="" uri="" work=""
while [ $# -gt 0 ]; do
    case "$1" in
        --format) format="$2"; shift 2 ;;
        --bundle) bundle="$2"; shift 2 ;;
        --uri) uri="$2"; shift 2 ;;
        --work) work="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done
usage() {
    echo "usage: $0 --format lv2 --bundle <path to Zarnell.lv2> --uri <plug-in URI> --work <folder>" >&2
    echo "       $0 --format vst3 --bundle <path to Zarnell.vst3> --work <folder>" >&2
    exit 2
}
case "$format" in
    lv2) [ -n "$uri" ] && [ -f "$bundle/manifest.ttl" ] || usage ;;
    vst3) [ -d "$bundle/Contents" ] || usage ;;
    *) usage ;;
esac
[ -n "$work" ] || usage

vst3_scanner=/usr/lib/ardour7/ardour-vst3-scanner
for tool in ardour7-lua ardour7-export "$vst3_scanner" python3 curl ss; do
    if ! command -v "$tool" > /dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

rm -rf "$work"
mkdir -p "$work/home" "$work/signals"
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"

session="$work/session"
name="zarnell"
preset="Broadcast EBU -23"
signals="$work/signals"
started=$SECONDS
failures=0
lua_pid=""

cleanup() {
    if [ -n "$lua_pid" ] && kill -0 "$lua_pid" 2> /dev/null; then
        kill "$lua_pid" 2> /dev/null || true
        wait "$lua_pid" 2> /dev/null || true
    fi
}
trap cleanup EXIT

say() { printf '[%3ds] %s\n' "$((SECONDS - started))" "$*"; }
fail() { say "FAIL: $*"; failures=$((failures + 1)); }

# Runs an Ardour Lua script in the background; its process id in lua_pid.
start_lua() { # log, script, args...
    local log="$1"; shift
    ardour7-lua "$@" > "$log" 2>&1 &
    lua_pid=$!
}

# Waits for the Lua script's marker file; shows its log when it never comes.
wait_for_marker() { # marker, log, seconds
    local deadline=$((SECONDS + $3))
    while [ ! -f "$signals/$1" ]; do
        if ! kill -0 "$lua_pid" 2> /dev/null || [ $SECONDS -ge $deadline ]; then
            say "Ardour did not reach \"$1\"; its output:"
            cat "$2"
            exit 1
        fi
        sleep 0.1
    done
}

finish_lua() { # log
    local status=0
    wait "$lua_pid" || status=$?
    lua_pid=""
    grep -v -e '^lua/audioengine queue' -e '^\[WARNING\]: No synth' -e '^Butler drops' "$1" | sed 's/^/    ardour: /' || true
    [ $status -eq 0 ] || { fail "ardour7-lua exited with $status"; exit 1; }
}

# The TCP ports the given process listens on: its plug-ins' meter servers.
listening_ports() { # pid
    ss -Hltnp | grep "pid=$1," | awk '{print $4}' | sed 's/.*://' | sort -u
}

# The one TCP port the given process listens on: the plug-in's meter server.
server_port() { # pid
    local ports
    ports="$(listening_ports "$1")"
    if [ "$(printf '%s\n' "$ports" | grep -c .)" != 1 ]; then
        fail "Ardour (pid $1) should listen on exactly one port, the plug-in's; it listens on: ${ports:-none}"
        exit 1
    fi
    echo "$ports"
}

data() { curl -sS -m 3 "http://127.0.0.1:$1/data"; }
field() { python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]])' "$1" "$2"; }
near() { python3 -c 'import sys; a, b, t = map(float, sys.argv[1:]); sys.exit(0 if abs(a - b) <= t else 1)' "$1" "$2" "$3"; }

# Polls "/data" until its RMS readings are those of the sine (RMS window 0.3 s).
settled_data() { # port
    local json="" i
    for i in $(seq 1 50); do
        json="$(data "$1" || true)"
        if [ -n "$json" ] && near "$(field "$json" rmsL)" -21.01 0.3 && near "$(field "$json" rmsR)" -21.01 0.3; then
            break
        fi
        sleep 0.1
    done
    echo "$json"
}

expect_near() { # json, key, value, tolerance
    local got
    got="$(field "$1" "$2" 2> /dev/null || echo missing)"
    if [ "$got" != missing ] && near "$got" "$3" "$4"; then
        say "ok: $2 = $got (expected $3 +- $4)"
    else
        fail "$2 = $got, expected $3 +- $4"
    fi
}

# "/data" once its momentary loudness holds still: two readings 0.5 s apart,
# longer than the loudness window (0.4 s) and the RMS window (0.3 s), that
# agree within 0.05 dB. The last reading when it never does.
steady_data() { # port
    local json before="" now
    for _ in $(seq 1 60); do
        json="$(data "$1" || true)"
        now="$(field "$json" momentary 2> /dev/null || true)"
        if [ -n "$now" ] && [ -n "$before" ] && near "$now" "$before" 0.05; then
            break
        fi
        before="$now"
        sleep 0.5
    done
    echo "$json"
}

expect_equal() { # json, key, other key
    local a b
    a="$(field "$1" "$2" 2> /dev/null || echo missing)"
    b="$(field "$1" "$3" 2> /dev/null || echo missing)"
    if [ "$a" != missing ] && [ "$a" = "$b" ]; then
        say "ok: $2 = $3 = $a"
    else
        fail "$2 = $a and $3 = $b should be equal"
    fi
}

# The readings of a -18 dBFS peak sine: its RMS is 3.01 dB below its peak.
expect_sine() { # json
    expect_near "$1" rmsL -21.01 0.3
    expect_near "$1" rmsR -21.01 0.3
    expect_near "$1" peakL -18.0 0.1
    expect_near "$1" peakR -18.0 0.1
}

say "Ardour: $(ardour7-lua --version 2>&1 | head -n 1)"
if [ "$format" = lv2 ]; then
    export LV2_PATH="$(cd "$(dirname "$bundle")" && pwd)"
    plugin_type=LV2 plugin_id="$uri"
    say "plug-in: LV2 $uri from $LV2_PATH"
else
    mkdir -p "$HOME/.vst3"
    cp -a "$bundle" "$HOME/.vst3/"
    LD_LIBRARY_PATH=/usr/lib/ardour7 "$vst3_scanner" -q "$HOME/.vst3/$(basename "$bundle")" \
        || { fail "Ardour's VST3 scanner rejects the bundle"; exit 1; }
    plugin_type=VST3 plugin_id="Zarnell"
    say "plug-in: VST3 $(basename "$bundle"), indexed in $(ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i)"
fi

# Reads "/data" once the sine has settled and checks its level and settings.
check_playing() { # port ref target
    json="$(settled_data "$1")"
    say "/data: $json"
    if [ -z "$json" ]; then
        fail "no answer from /data"
    else
        expect_sine "$json"
        expect_near "$json" ref "$2" 0
        expect_near "$json" target "$3" 0
    fi
}

# 1. Create, record, measure, change a setting, save.
start_lua "$work/record.log" "$here/ardour-record.lua" "$here/ardour-common.lua" \
    "$session" "$name" "$plugin_type" "$plugin_id" "$preset" "$signals"
wait_for_marker recording "$work/record.log" 60
port="$(server_port "$lua_pid")"
say "recording; the plug-in's meter server listens on port $port"
check_playing "$port" -18.0 -23.0

# A setting changed from outside the preset, which the saved session must keep.
curl -sS -m 3 -o /dev/null "http://127.0.0.1:$port/set?p=ref&v=-20"
for i in $(seq 1 30); do
    json="$(data "$port" || true)"
    [ -n "$json" ] && near "$(field "$json" ref)" -20 0 && break
    sleep 0.1
done
expect_near "$json" ref -20.0 0
touch "$signals/recorded"
finish_lua "$work/record.log"

# 2. Reopen in a new process and play the take back.
start_lua "$work/replay.log" "$here/ardour-replay.lua" "$here/ardour-common.lua" \
    "$session" "$name" "$signals"
wait_for_marker replaying "$work/replay.log" 60
port="$(server_port "$lua_pid")"
say "replaying the reopened session; the meter server listens on port $port"
check_playing "$port" -20.0 -23.0
touch "$signals/replayed"
finish_lua "$work/replay.log"

# 3. Render with and without the plug-in.
# ardour7-export has been seen to abort now and then while tearing down after
# an export (in Ardour's own export channels), and once to stall at the start
# of writing on a heavily loaded machine: such a run is ended and tried again.
export_snapshot() { # snapshot
    local try status
    for try in 1 2 3; do
        status=0
        timeout -k 5 120 ardour7-export -b float -o "$work/$1.wav" "$session" "$1" > "$work/export-$1.log" 2>&1 || status=$?
        if [ $status -eq 0 ]; then
            return 0
        fi
        say "ardour7-export of $1 exited with $status (try $try)"
        [ $status -gt 128 ] || [ $status -eq 124 ] || break
    done
    cat "$work/export-$1.log"
    fail "ardour7-export of $1 failed"
    exit 1
}
# Once, in a parallel CI run, the two exports started 16 samples apart in the
# recording (each render on its own was the take, shifted): an export that
# disagrees is rendered once more before it counts as a failure. A plug-in that
# changed the audio would disagree both times.
takes="$(ls -d "$session"/interchange/*/audiofiles | head -n 1)"
for attempt in 1 2; do
    export_snapshot "$name"
    export_snapshot "$name-bare"
    say "rendered $name.wav and $name-bare.wav"
    if python3 "$here/compare-renders.py" "$work/$name.wav" "$work/$name-bare.wav" "$takes"; then
        say "ok: the render through the plug-in equals the render without it"
        break
    elif [ $attempt -eq 2 ]; then
        fail "renders"
    else
        say "the renders disagree: rendering both again"
    fi
done

# 4. A mono track, next to a stereo track fed its input on both sides.
start_lua "$work/mono.log" "$here/ardour-mono.lua" "$here/ardour-common.lua" \
    "$work/mono-session" "$name-mono" "$plugin_type" "$plugin_id" "$signals"
wait_for_marker mono "$work/mono.log" 60
deadline=$((SECONDS + 30))
until [ "$(listening_ports "$lua_pid" | grep -c .)" -ge 2 ] || [ $SECONDS -ge $deadline ]; do
    sleep 0.1
done
ports="$(listening_ports "$lua_pid")"
[ "$(printf '%s\n' "$ports" | grep -c .)" = 2 ] \
    || { fail "Ardour should listen on two ports, the two plug-ins'; it listens on: $(echo ${ports:-none})"; exit 1; }
say "the meter servers listen on ports $(echo $ports)"

# The two plug-ins are told apart by their presets' reference levels: the
# stereo track's "Broadcast EBU -23" (-18 dBFS), the mono track's "Default"
# (-10 dBFS).
stereo_json="" mono_json=""
for p in $ports; do
    json="$(steady_data "$p")"
    case "$(field "$json" ref 2> /dev/null || true)" in
        -18.0) stereo_json="$json" ;;
        -10.0) mono_json="$json" ;;
    esac
done
if [ -z "$stereo_json" ] || [ -z "$mono_json" ]; then
    fail "the two meter servers are not the stereo track's (ref -18) and the mono track's (ref -10)"
    exit 1
fi
say "stereo track's /data: $stereo_json"
expect_sine "$stereo_json"

# One channel measured once reads 3.01 dB below the same channel on both
# sides of a stereo bus: the stereo track's loudness.
stereo_loudness="$(field "$stereo_json" momentary)"
mono_loudness="$(python3 -c 'import sys; print(round(float(sys.argv[1]) - 3.01, 2))' "$stereo_loudness")"
wiring="$(cat "$signals/mono-wiring")"
say "mono track's /data: $mono_json"
say "Ardour feeds the plug-in's input pins on the mono track from: $wiring (\"-\": nothing)"
expect_sine "$mono_json"
expect_equal "$mono_json" rmsL rmsR
expect_equal "$mono_json" peakL peakR
expect_equal "$mono_json" vuL vuR
case "$wiring" in
    0)
        # A mono bus: the plug-in measures its one channel once and shows it
        # on both sides. Measured twice, it would read the stereo track's
        # loudness; not measured, silence.
        expect_near "$mono_json" momentary "$mono_loudness" 0.2
        ;;
    "0 0")
        # Ardour 7, both formats: the plug-in keeps the stereo bus that LV2
        # and VST3 offer by default, and Ardour feeds the track's channel to
        # both of its inputs. It meters the same signal on both sides, as the
        # stereo track does, and so reads the stereo track's loudness, not
        # the 3.01 dB less of a mono bus.
        expect_near "$mono_json" momentary "$stereo_loudness" 0.2
        ;;
    *)
        fail "unexpected wiring of the mono track to the plug-in: $wiring"
        ;;
esac
touch "$signals/mono-read"
finish_lua "$work/mono.log"

say "$((SECONDS - started)) s in all"
if [ $failures -ne 0 ]; then
    say "$failures check(s) failed"
    exit 1
fi
say "all checks passed"

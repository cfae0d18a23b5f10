#!/usr/bin/env bash
# Load figures for the meter service, on loopback only:
#   /data requests per second and latency with 1, 16 and 64 connections (wrk),
#   then 50 simultaneous event streams (frames per second delivered to each),
# while the target process times every 64-sample processBlock.
# Usage: bench/server-load.sh [build-dir]   (needs wrk and python3)
set -euo pipefail
build="${1:-build}"
target="$build/bench/zarnell_server_load"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

run_target() { # seconds -> starts the target, sets $pid and $port
    HOME="$home" "$target" "$1" > "$home/target.out" &
    pid=$!
    for _ in $(seq 100); do grep -q PORT "$home/target.out" 2>/dev/null && break; sleep 0.05; done
    port=$(awk '/PORT/ {print $2}' "$home/target.out")
}

echo "== /data with wrk (10 s each)"
run_target 40
for c in 1 16 64; do
    echo "-- $c connections"
    wrk -t "$([ "$c" -lt 2 ] && echo 1 || echo 2)" -c "$c" -d 10s --latency "http://127.0.0.1:$port/data" \
        | grep -E "Requests/sec|Latency|50%|90%|99%"
done
wait "$pid"
echo "-- audio thread during the wrk runs:"
tail -2 "$home/target.out"

echo "== 50 event streams (15 s)"
run_target 17
python3 - "$port" <<'PY'
import socket, sys, threading, time
port = int(sys.argv[1]); counts = [0] * 50
def client(i):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /stream HTTP/1.1\r\n\r\n")
    end = time.time() + 15; buf = b""
    s.settimeout(1)
    while time.time() < end:
        try: chunk = s.recv(65536)
        except socket.timeout: continue
        if not chunk: break
        buf += chunk
        n = buf.count(b"\n\ndata: ")
        counts[i] += n
        buf = buf[buf.rfind(b"\n\ndata: ") + 2:] if n else buf
    s.close()
threads = [threading.Thread(target=client, args=(i,)) for i in range(50)]
[t.start() for t in threads]; [t.join() for t in threads]
rates = sorted(c / 15.0 for c in counts)
print("frames per second per stream: min %.1f  median %.1f  max %.1f" % (rates[0], rates[len(rates)//2], rates[-1]))
PY
wait "$pid"
echo "-- audio thread and process CPU during the streams:"
tail -2 "$home/target.out"

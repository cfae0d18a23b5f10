#!/usr/bin/env python3
"""Checks Ardour's renders of the test session (see ardour-test.sh).

Usage: compare-renders.py WITH_PLUGIN.wav WITHOUT_PLUGIN.wav TAKE_FOLDER

- The render through the plug-in equals the render without it, bit for bit:
  the plug-in passes audio through untouched.
- Both hold the recorded sine: peak -18 dBFS, RMS about -21 dBFS per channel.
- Away from the region's short fades at either end, each channel equals the
  recorded take (the track's mono files, "...%L.wav" and "...%R.wav").
"""

import math
import os
import struct
import sys

EDGE = 1024  # samples at either end left out of the take comparison (region fades)


def read_float_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    fmt = body = None
    pos = 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        payload = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", payload[:16])
            if fmt[0] == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
                fmt = (struct.unpack("<H", payload[24:26])[0],) + fmt[1:]
        elif chunk == b"data":
            body = payload
        pos += 8 + size + (size & 1)
    if fmt is None or body is None:
        raise ValueError(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    if tag != 3 or bits != 32:
        raise ValueError(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
    frames = len(body) // (4 * channels)
    samples = struct.unpack(f"<{frames * channels}f", body[:frames * channels * 4])
    return rate, [samples[c::channels] for c in range(channels)], body[:frames * channels * 4]


def db(x):
    return 20 * math.log10(x) if x > 0 else -math.inf


def main():
    with_path, bare_path, take_dir = sys.argv[1:4]
    failures = []

    rate, with_channels, with_bytes = read_float_wav(with_path)
    bare_rate, bare_channels, bare_bytes = read_float_wav(bare_path)
    frames = len(with_channels[0])
    print(f"    render: {len(with_channels)} channels, {rate} Hz, {frames} frames ({frames / rate:.2f} s)")

    if (rate, len(with_channels)) != (bare_rate, len(bare_channels)) or len(bare_channels[0]) != frames:
        failures.append(f"the renders differ in shape: {rate} Hz x {len(with_channels)} x {frames} "
                        f"and {bare_rate} Hz x {len(bare_channels)} x {len(bare_channels[0])}")
    elif with_bytes != bare_bytes:
        for c in range(len(with_channels)):
            for i, (a, b) in enumerate(zip(with_channels[c], bare_channels[c])):
                if struct.pack("<f", a) != struct.pack("<f", b):
                    failures.append(f"channel {c} differs from sample {i} on: {a!r} through the plug-in, {b!r} without")
                    break
    if len(with_channels) != 2:
        failures.append(f"{len(with_channels)} channels rendered, expected 2")
    if frames < rate:
        failures.append(f"only {frames} frames rendered, expected at least a second")

    for c, samples in enumerate(with_channels):
        middle = samples[EDGE:-EDGE] or samples
        peak = max(abs(x) for x in middle)
        rms = math.sqrt(sum(x * x for x in middle) / len(middle))
        print(f"    channel {c}: peak {db(peak):.2f} dBFS, RMS {db(rms):.2f} dBFS")
        if abs(db(peak) + 18.0) > 0.1:
            failures.append(f"channel {c} peaks at {db(peak):.2f} dBFS, expected -18")
        if abs(db(rms) + 21.01) > 0.3:
            failures.append(f"channel {c} has an RMS of {db(rms):.2f} dBFS, expected -21.01")

    takes = sorted(f for f in os.listdir(take_dir) if f.endswith(".wav"))
    left = [f for f in takes if f.endswith("%L.wav")]
    right = [f for f in takes if f.endswith("%R.wav")]
    if len(left) != 1 or len(right) != 1:
        failures.append(f"expected one recorded take per channel in {take_dir}, found {takes}")
    else:
        for c, name in enumerate((left[0], right[0])):
            _, take, _ = read_float_wav(os.path.join(take_dir, name))
            take = take[0]
            rendered = with_channels[c] if c < len(with_channels) else []
            n = min(len(take), len(rendered))
            print(f"    take {name}: {len(take)} frames")
            if n < 2 * EDGE + rate // 2:
                failures.append(f"take {name} and the render overlap by only {n} frames")
                continue
            for i in range(EDGE, n - EDGE):
                if struct.pack("<f", take[i]) != struct.pack("<f", rendered[i]):
                    failures.append(f"channel {c} differs from the recorded take at sample {i}: "
                                    f"{rendered[i]!r} rendered, {take[i]!r} recorded")
                    break

    for f in failures:
        print(f"    {f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

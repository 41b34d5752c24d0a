#!/usr/bin/env python3
"""Seed corpora for the fuzz targets: real MPEG streams as they are, and
wrapped in QRB files of both header generations, with and without anchors.

    make_seeds.py TARGET OUTDIR VECTORDIR...
"""
import os
import struct
import sys

MAX_PAYLOAD = 16384   # keep seeds small: the fuzzer mutates them quickly
MAX_VECTORS = 24


def qrb3(payload, anchors=(), rate=44100, bitrate=128000, frames=1152 * 8):
    head = struct.pack(">IIIIIIIIhh", 320 + 36 * len(anchors), 3, rate, bitrate, 0, frames,
                       0xFFFFFFFF, 0xFFFFFFFF, 2, 2)
    head += b"ZOTH" + bytes(16) + bytes(8) + b"seed".ljust(256, b"\0") + struct.pack(">I", len(anchors))
    for time_ms, label in anchors:
        head += struct.pack(">I", time_ms) + label.encode()[:32].ljust(32, b"\0")
    return head + payload


def qrb2(payload, rate=22050):
    return struct.pack(">IIIIIIIIhh", 36, 2, rate, 64000, 0, 1000, 0, 500, 2, 1) + payload


def vectors(dirs):
    found = []
    for d in dirs:
        if not os.path.isdir(d):
            continue
        for name in sorted(os.listdir(d)):
            if name.endswith((".bit", ".mp3", ".qrb")):
                found.append(os.path.join(d, name))
    return found[:MAX_VECTORS]


def main():
    target, out, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    for path in vectors(dirs):
        with open(path, "rb") as f:
            payload = f.read(MAX_PAYLOAD)
        base = os.path.splitext(os.path.basename(path))[0]
        if path.endswith(".qrb"):
            files = {"file": payload}
        elif target == "frames":
            # Choice bytes (seek offsets) and the raw frames.
            files = {"raw": struct.pack(">II", 0, len(payload) // 2) + payload}
        else:
            files = {
                "g3": qrb3(payload),
                "g3anchors": qrb3(payload, [(0, "start"), (500, "middle"), (1000, "x" * 40)]),
                "g2": qrb2(payload),
            }
        for kind, data in files.items():
            # One choice byte in front: every mode and receptor kind gets seeds.
            for choice in range(6 if target == "import" else 2 if target == "info" else 1):
                prefix = bytes([choice]) if target in ("import", "info") else b""
                with open(os.path.join(out, f"{base}-{kind}-{choice}"), "wb") as f:
                    f.write(prefix + data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Renders the same files with the same settings through the Linux host and library and through
the Windows ones under Wine, with --raw, and checks that every sample agrees within 1e-4.

Usage: windows_matches_linux.py LINUX_QUOVAN WINDOWS_QUOVAN_EXE
Exits 0 when every case agrees, 1 otherwise.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
TOLERANCE = 1e-4

CASES = [
    ("stereo, defaults", "levels.wav", []),
    ("stereo, oversampling, equaliser, mix and make-up gain", "levels.wav",
     ["--set", "Oversampling=1", "--set", "Ratio=8", "--set", "Mid Gain=3", "--set", "Mid Frequency=2",
      "--set", "HPF=120", "--set", "HF=-6", "--set", "Attack=100", "--set", "Release=200",
      "--set", "Output=6", "--set", "Mix=70"]),
    ("mono, SLAM, lower threshold, odd block", "mono.wav",
     ["--set", "SLAM=1", "--set", "Input=-40", "--block", "100"]),
    ("stereo, side-chain", "levels.wav", ["--sidechain", "side.wav", "--set", "Sidechain=1"]),
]


def read_float_wav(path):
    """(channels, interleaved samples) of a 32-bit float WAV, plain or WAVE_FORMAT_EXTENSIBLE."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, _rate, _bytes, _align, bits = struct.unpack_from("<HHIIHH", body)
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, bits)
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None or fmt[0] != 3 or fmt[2] != 32:
        raise ValueError(f"{path}: not a 32-bit float WAV")
    return fmt[1], struct.unpack(f"<{len(samples) // 4}f", samples)


def write_mono(source, channel, target):
    with wave.open(source, "rb") as w:
        channels, width, rate = w.getnchannels(), w.getsampwidth(), w.getframerate()
        frames = w.readframes(w.getnframes())
    step = channels * width
    mono = b"".join(frames[i + channel * width:i + (channel + 1) * width] for i in range(0, len(frames), step))
    with wave.open(target, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(mono)


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} exited with {result.returncode}: {result.stderr.strip()}")


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    linux, windows = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    wine = [os.path.join(ROOT, "cmake", "wine-run"), windows]
    work = tempfile.mkdtemp(prefix="qv-windows-linux-")
    failures = 0
    try:
        shutil.copy(os.path.join(ROOT, "examples", "levels.wav"), os.path.join(work, "levels.wav"))
        write_mono(os.path.join(work, "levels.wav"), 0, os.path.join(work, "mono.wav"))
        write_mono(os.path.join(work, "levels.wav"), 1, os.path.join(work, "side.wav"))
        for name, source, options in CASES:
            try:
                run([linux, "render", source, "linux.wav", "--raw"] + options, work)
                run(wine + ["render", source, "windows.wav", "--raw"] + options, work)
                lc, ls = read_float_wav(os.path.join(work, "linux.wav"))
                wc, ws = read_float_wav(os.path.join(work, "windows.wav"))
                if (lc, len(ls)) != (wc, len(ws)):
                    raise RuntimeError(f"Linux wrote {lc} channels of {len(ls) // lc} frames, "
                                       f"Windows {wc} of {len(ws) // wc}")
                worst = max((abs(a - b) for a, b in zip(ls, ws)), default=0.0)
                if worst > TOLERANCE:
                    raise RuntimeError(f"largest difference {worst:.3g}")
                print(f"ok    {name}: largest difference {worst:.3g}")
            except (RuntimeError, ValueError, OSError) as e:
                failures += 1
                print(f"FAIL  {name}: {e}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

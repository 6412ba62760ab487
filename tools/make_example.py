#!/usr/bin/env python3
"""Writes examples/levels.wav, the bundled example that `./run` compresses.

Four seconds of stereo, 48 kHz, 16-bit PCM, in sections whose level changes make the compressor's
work audible and visible:

  0.0 - 0.8 s   quiet chord, peaks near -30 dBFS
  0.8 - 1.6 s   the same chord loud, near -3 dBFS: the attack pulls it down
  1.6 - 2.4 s   quiet again: the gain recovers at the release time
  2.4 - 3.6 s   drum-like noise bursts peaking at -1, -6 and -12 dBFS over the quiet chord
  3.6 - 4.0 s   the quiet chord fading out

The output is the same on every run: the noise comes from a fixed linear congruential generator.
Usage: make_example.py [OUT]   (default: examples/levels.wav in this repository)
"""

import math
import os
import struct
import sys
import wave

RATE = 48000
SECONDS = 4.0
FRAMES = int(RATE * SECONDS)
RAMP = 0.005  # seconds of raised-cosine fade at every level change, so no step clicks


def db(level_db):
    return 10.0 ** (level_db / 20.0)


class Noise:
    """Uniform noise in [-1, 1) from a 32-bit linear congruential generator."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def chord(t, channel):
    """A 110 Hz tone with harmonics and a fifth, peaking near 0.84; the right channel is darker."""
    partials = [(110.0, 0.45), (220.0, 0.25), (330.0, 0.15), (165.0, 0.2)]
    bright = 1.0 if channel == 0 else 0.7
    s = 0.0
    for i, (f, a) in enumerate(partials):
        s += a * (bright if i else 1.0) * math.sin(2 * math.pi * f * t + 0.3 * i * (channel + 1))
    return s


def envelope(t, start, end):
    """1 inside [start, end), 0 outside, with raised-cosine edges of RAMP seconds."""
    if t < start or t >= end:
        return 0.0
    rise = min(1.0, (t - start) / RAMP)
    fall = min(1.0, (end - t) / RAMP)
    edge = min(rise, fall)
    return 0.5 - 0.5 * math.cos(math.pi * edge)


def chord_level(t):
    """Linear gain of the chord bed over time."""
    quiet, loud = db(-28.5), db(-1.5)  # the chord peaks 1.5 dB below its gain
    fade_in = envelope(t, 0.0, SECONDS)
    if t < 3.6:
        return fade_in * (quiet + (loud - quiet) * envelope(t, 0.8, 1.6))
    return quiet * (SECONDS - t) / (SECONDS - 3.6)


# Burst onsets in seconds and their peak levels in dBFS: loud, medium and soft hits.
BURSTS = [(2.40 + 0.15 * i, [-1.0, -6.0, -1.0, -12.0][i % 4]) for i in range(8)]
BURST_DECAY = 0.035  # seconds, time constant of each hit's exponential decay


def render():
    common, left, right = Noise(12345), Noise(67890), Noise(24680)
    frames = []
    for n in range(FRAMES):
        t = n / RATE
        bed = chord_level(t)
        hit = 0.0
        for onset, level in BURSTS:
            if onset <= t < onset + 8 * BURST_DECAY:
                age = t - onset
                hit += db(level) * min(1.0, age / 0.001) * math.exp(-age / BURST_DECAY)  # 1 ms onset
        l = bed * chord(t, 0)
        r = bed * chord(t, 1)
        if hit:
            # Mostly the same noise in both channels, a little of each channel's own.
            c = common.next()
            l += hit * (0.8 * c + 0.2 * left.next())
            r += hit * (0.8 * c + 0.2 * right.next())
        frames.append((l, r))
    return frames


def to_pcm16(frames):
    data = bytearray()
    for frame in frames:
        for s in frame:
            v = max(-32768, min(32767, int(round(s * 32767.0))))
            data += struct.pack("<h", v)
    return bytes(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "levels.wav")
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    data = to_pcm16(render())
    with wave.open(out, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora under tests/fuzz/corpus/: a few valid inputs and edge
cases for each target, small so that the fuzzer mutates them quickly. Run from anywhere; the
files it writes are committed."""

import math
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "corpus"

DEFAULTS = [500, 400, 0, -77, 0, 20, 0, 0.5, 100, 0, 0, 4, 0, 1, 0, 0]


def chunk(width, height, scale, values):
    return struct.pack("<iif", width, height, scale) + b"".join(struct.pack("<d", v) for v in values)


def state_file(body, maker=b"Zelm", product=b"QVN1", ident=b"QVN1", size=None):
    return b"QVSTATE\0" + maker + product + ident + struct.pack("<I", len(body) if size is None else size) + body


def riff(fmt, data, extra=b""):
    def part(tag, body):
        return tag + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")
    body = b"WAVE" + part(b"fmt ", fmt) + extra + part(b"data", data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav(tag, bits, channels, samples, rate=48000, extensible=False, extra=b""):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:
        guid = struct.pack("<H", tag) + b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71"
        fmt += struct.pack("<HHI", 22, bits, (1 << channels) - 1) + guid
    elif tag == 3:
        fmt += struct.pack("<H", 0)
    data = b""
    for x in samples:
        if tag == 3:
            data += struct.pack("<f" if bits == 32 else "<d", x)
        elif bits == 8:
            data += struct.pack("<B", max(0, min(255, round(x * 128) + 128)))
        else:
            q = max(-(1 << (bits - 1)), min((1 << (bits - 1)) - 1, round(x * (1 << (bits - 1)))))
            data += q.to_bytes(bits // 8, "little", signed=True)
    return riff(fmt, data, extra)


def write(folder, name, data):
    (HERE / folder).mkdir(parents=True, exist_ok=True)
    (HERE / folder / name).write_bytes(data)


def main():
    busy = [300, 500, 6, -20, -3, 100, 2, 5, 50, 1, 0.5, 8, 1, 1, 1, 0.5]
    wild = [1e308, -1e308, 1e9, -1e9, 1e-300, -5e-324, 1e300, -0.0, 1e308, 0.5, 5, 100, 0.6, 0.49, 2, -3]

    # The chunk requests: a flags byte (1 editor open, 2 another identifier, 4 render, 8 with the
    # side-chain), then the chunk.
    write("chunk_requests", "new", bytes([0]) + chunk(0, 0, 0.0, DEFAULTS))
    write("chunk_requests", "editor-open", bytes([1]) + chunk(1015, 229, 1.0, DEFAULTS))
    write("chunk_requests", "busy-render", bytes([5]) + chunk(1015, 229, 1.5, busy))
    write("chunk_requests", "wild-render-sidechain", bytes([4 | 8]) + chunk(99999, -7, 1e30, wild))
    write("chunk_requests", "editor-huge", bytes([1]) + chunk(2 ** 31 - 1, 2 ** 31 - 1, 3.4e38, DEFAULTS))
    write("chunk_requests", "editor-bytes-only", bytes([1]) + chunk(600, 200, 0.75, []))
    write("chunk_requests", "nan", bytes([0]) + chunk(0, 0, 0.0, DEFAULTS[:5] + [math.nan] + DEFAULTS[6:]))
    write("chunk_requests", "infinite-scale", bytes([1]) + chunk(1015, 229, math.inf, DEFAULTS))
    write("chunk_requests", "other-identifier", bytes([2]) + chunk(0, 0, 0.0, DEFAULTS))
    write("chunk_requests", "longer", bytes([4]) + chunk(0, 0, 0.0, busy) + b"\xff" * 12)

    # The state-file reader: what the host writes, the bare chunks it used to write, near misses.
    saved = chunk(0, 0, 0.0, DEFAULTS[:11] + [10] + DEFAULTS[12:])
    write("state_file", "saved.qvs", state_file(saved))
    write("state_file", "bare.qvs", saved)
    write("state_file", "header-cut.qvs", state_file(saved)[:20])
    write("state_file", "chunk-cut.qvs", state_file(saved)[:100])
    write("state_file", "other-plug-in.qvs", state_file(saved, maker=b"Test", product=b"ABCD"))
    write("state_file", "other-size.qvs", state_file(saved[:139]))
    write("state_file", "small.wav", wav(1, 16, 1, [0.25 * math.sin(0.3 * i) for i in range(64)]))

    # The WAV reader: every format it reads, the extensible form, extra chunks, and a data chunk
    # that claims more than the file holds.
    tone = [0.9 * math.sin(0.2 * i) for i in range(12)]
    write("wav_reader", "pcm8-mono.wav", wav(1, 8, 1, tone))
    write("wav_reader", "pcm16-stereo.wav", wav(1, 16, 2, tone))
    write("wav_reader", "pcm24-stereo.wav", wav(1, 24, 2, tone))
    write("wav_reader", "pcm32-mono.wav", wav(1, 32, 1, tone))
    write("wav_reader", "float32-stereo.wav", wav(3, 32, 2, tone + [1.5, -2.0]))
    write("wav_reader", "float64-mono.wav", wav(3, 64, 1, tone))
    write("wav_reader", "extensible-pcm24.wav", wav(1, 24, 2, tone, extensible=True))
    write("wav_reader", "extensible-float32.wav", wav(3, 32, 1, tone, extensible=True))
    listed = b"LIST" + struct.pack("<I", 5) + b"INFOx\0"
    write("wav_reader", "odd-chunk-before-data.wav", wav(1, 16, 1, tone, extra=listed))
    whole = wav(1, 16, 2, tone)
    write("wav_reader", "data-cut-short.wav", whole[: len(whole) - 7])
    write("wav_reader", "no-frames.wav", wav(1, 16, 2, []))


if __name__ == "__main__":
    main()

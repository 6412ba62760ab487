#!/usr/bin/python3
"""Checks the committed editor images: the generator makes the same bytes again, and each file
is an 8-bit RGBA, non-interlaced PNG of the size and frame count the editor expects, with
transparent corners where a knob or the needle leaves the plate visible.

    /usr/bin/python3 tools/check_artwork.py RESOURCES_DIR

Exit status 0 when everything holds, 1 with one line per fault otherwise.
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

# name: (width, height, frames) in pixels
EXPECTED = {
    "BG.png": (2030, 459, 1), "SKNOB.png": (118, 7198, 61), "BKNOB.png": (200, 12200, 61),
    "BY.png": (92, 100, 2), "EXT.png": (92, 100, 2), "SLAM.png": (92, 100, 2),
    "OVER.png": (368, 76, 2), "VUBACK.png": (476, 534, 2), "NEEDLE.png": (330, 13115, 61),
}
FONT = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"

faults = []


def fault(msg):
    faults.append(msg)


def read_png(path):
    """(IHDR fields, chunk tags, raw scanlines) of a PNG; records faults on the way."""
    with open(path, "rb") as f:
        data = f.read()
    name = os.path.basename(path)
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fault("%s: not a PNG signature" % name)
        return None
    pos, tags, idat, ihdr = 8, [], b"", None
    while pos + 12 <= len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        if zlib.crc32(tag + body) != crc:
            fault("%s: bad CRC in %s" % (name, tag.decode("latin-1")))
        tags.append(tag)
        if tag == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    if pos != len(data):
        fault("%s: %d bytes after the last chunk" % (name, len(data) - pos))
    return ihdr, tags, zlib.decompress(idat) if idat else b""


def check_png(path, expected):
    name = os.path.basename(path)
    got = read_png(path)
    if got is None:
        return
    ihdr, tags, raw = got
    w, h, frames = expected
    if tags[0] != b"IHDR" or tags[-1] != b"IEND" or set(tags) - {b"IHDR", b"IDAT", b"IEND"}:
        fault("%s: chunks %s (want IHDR, IDAT..., IEND and nothing else)" % (name, [t.decode() for t in tags]))
    if ihdr is None:
        return
    width, height, depth, colour, compression, filt, interlace = ihdr
    if (width, height) != (w, h):
        fault("%s: %dx%d pixels, want %dx%d" % (name, width, height, w, h))
        return
    if (depth, colour, compression, filt, interlace) != (8, 6, 0, 0, 0):
        fault("%s: bit depth %d, colour type %d, interlace %d (want 8-bit RGBA, type 6, not interlaced)"
              % (name, depth, colour, interlace))
        return
    stride = 1 + 4 * w
    if len(raw) != stride * h:
        fault("%s: %d bytes of scanlines, want %d" % (name, len(raw), stride * h))
        return
    if any(raw[y * stride] != 0 for y in range(h)):
        fault("%s: scanlines use a filter (the generator writes none, so the checks below read them raw)" % name)
        return

    def alpha(x, y):
        return raw[y * stride + 1 + 4 * x + 3]

    fh = h // frames
    if name in ("SKNOB.png", "BKNOB.png"):
        for k in range(frames):
            top = k * fh
            corners = [alpha(x, top + y) for x in (0, w - 1) for y in (0, fh - 1)]
            if any(corners) or alpha(w // 2, top + fh // 2) != 255 or alpha(w // 2, top + fh // 4) != 255:
                fault("%s: frame %d needs transparent corners around an opaque body" % (name, k + 1))
                break
    if name == "NEEDLE.png":
        for k in range(frames):
            top = k * fh
            # The frame's last rows stay clear: the scale-1 frame is one row shorter (107 of 107.5).
            if any(alpha(x, top + y) for y in (0, fh - 2, fh - 1) for x in range(0, w, 3)):
                fault("%s: frame %d draws on its top or bottom rows" % (name, k + 1))
                break
    if name in ("BG.png", "VUBACK.png") and any(raw[y * stride + 4 + 4 * x] != 255
                                                 for y in range(0, h, 7) for x in range(0, w, 5)):
        fault("%s: not opaque" % name)


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "resources")
    with tempfile.TemporaryDirectory() as out:
        r = subprocess.run([sys.executable, os.path.join(HERE, "make_artwork.py"), "--out", out])
        if r.returncode != 0:
            fault("make_artwork.py failed with status %d" % r.returncode)
        else:
            made = sorted(n for n in os.listdir(out))
            if made != sorted(EXPECTED):
                fault("the generator made %s" % made)
            for n in sorted(EXPECTED):
                a, b = os.path.join(out, n), os.path.join(res, n)
                if not os.path.exists(b):
                    fault("%s is not in %s" % (n, res))
                elif os.path.exists(a) and open(a, "rb").read() != open(b, "rb").read():
                    fault("%s differs from what the generator makes now; run tools/make_artwork.py" % n)
    for n, e in sorted(EXPECTED.items()):
        if os.path.exists(os.path.join(res, n)):
            check_png(os.path.join(res, n), e)
    font = os.path.join(res, "Roboto-Regular.ttf")
    if not os.path.exists(font) or open(font, "rb").read() != open(FONT, "rb").read():
        fault("Roboto-Regular.ttf is not the font the artwork is drawn with (%s)" % FONT)
    for f in faults:
        print("check_artwork: " + f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The Windows host's editor in a real window under Wine: an X server of its own (Xvfb on a free
display), input from outside with xdotool, screenshots with ImageMagick's import.

usage: windows_editor_window.py QUOVAN_EXE WINEPREFIX SCREENSHOT.png
Prints one line per check and exits non-zero if any failed."""

import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import wave

quovan, prefix, screenshot = sys.argv[1:4]
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


def eventually(condition, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.2)
    return condition()


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, env=env).stdout


def size(window):
    info = run("xwininfo", "-id", window)
    get = lambda key: int(info.split(key)[1].split()[0]) if key in info else 0
    return get("Width: "), get("Height: ")


def drawn(window):
    """The X window Wine draws the editor's OpenGL child window into: Wine keeps it apart from the
    host's window (under a parent of its own), at the host window's size."""
    w, h = size(window)
    for line in run("xwininfo", "-root", "-tree").splitlines():
        m = re.match(r"\s+(0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+0\+0", line)
        if m and (int(m.group(2)), int(m.group(3))) == (w, h):
            return m.group(1)
    return None


def pixels(window):
    """The window's pixels as (RGB bytes, width), or None. Wine's GL window lies one pixel off the
    screen's edge, so the picture may be a pixel narrower and shorter than the window."""
    out = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True, env=env)
    if out.returncode != 0 or not out.stdout.startswith(b"P6"):
        return None
    fields = out.stdout.split(maxsplit=4)
    w, h = int(fields[1]), int(fields[2])
    data = fields[4]
    return (data, w) if len(data) == w * h * 3 else None


def differing(a, b, l, t, r, bottom):
    if not a or not b or a[1] != b[1]:
        return -1
    (pa, w), (pb, _) = a, b
    return sum(1 for y in range(t, bottom) for x in range(l, r) if pa[(y * w + x) * 3:(y * w + x) * 3 + 3] != pb[(y * w + x) * 3:(y * w + x) * 3 + 3])


read, write = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "2400x1000x24", "-nolisten", "tcp"],
                        pass_fds=(write,), stderr=subprocess.DEVNULL)
os.close(write)
display = os.read(read, 16).decode().strip()
env = dict(os.environ, DISPLAY=":" + display, WINEPREFIX=prefix, WINEDEBUG="-all")
work = tempfile.mkdtemp(prefix="qv-wine-window-")
out_path = os.path.join(work, "out.txt")
state = os.path.join(work, "saved.qvs")
# Bursts of a tone, quiet and loud by turns, so the needle keeps moving while the file plays.
music = os.path.join(work, "bursts.wav")
with wave.open(music, "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(48000)
    frames = bytearray()
    for i in range(48000):
        level = 0.02 if (i // 12000) % 2 == 0 else 0.9
        v = int(32767 * level * math.sin(0.05 * i))
        frames += struct.pack("<hh", v, v)
    w.writeframes(bytes(frames))
windows_path = lambda path: "Z:" + path.replace("/", "\\")
host = None
try:
    with open(out_path, "w") as out:
        host = subprocess.Popen(["/usr/lib/wine/wine64", quovan, "editor", "--save-state", windows_path(state),
                                 "--input", windows_path(music), "--set", "Input=-20"],
                                stdout=out, stderr=subprocess.DEVNULL, env=env)
    printed = lambda text: text in open(out_path).read()
    window = None

    def found():
        global window
        ids = run("xdotool", "search", "--name", "^Quovan$").split()
        window = ids[0] if ids else None
        return window is not None and drawn(window) is not None and pixels(drawn(window)) is not None

    check(eventually(found, 90), "the editor's window appears")
    if window:
        check(size(window) == (1015, 229), "the window is 1015 by 229 pixels: %s" % (size(window),))
        time.sleep(1)
        shown = lambda: pixels(drawn(window) or window)
        before = shown()
        check(eventually(lambda: differing(before, shown(), 797, 50, 962, 157) > 0),
              "the needle moves while the input plays")
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env)
        xdo("mousemove", "--window", window, "309", "91", "mousedown", "1", "mousemove", "--window", window, "309", "71",
            "mousemove", "--window", window, "309", "41", "mouseup", "1")
        check(eventually(lambda: printed("Input=")), "a drag on the Input knob changes \"Input\"")
        xdo("mousemove", "--window", window, "380", "188", "click", "1")
        check(eventually(lambda: printed("Bypass=0")), "a click on IN turns \"Bypass\" off")
        check(eventually(lambda: differing(before, shown(), 357, 176, 403, 201) > 0
                         and differing(before, shown(), 762, 38, 1000, 171) > 0),
              "the IN button and the meter face go dark where they are")
        xdo("mousemove", "--window", window, "770", "165", "click", "1")
        check(eventually(lambda: printed("Bypass=1")), "a click on the meter face turns \"Bypass\" on")
        # A double-click on "Ratio" opens an edit field over it, its text selected, for a typed value.
        xdo("mousemove", "--window", window, "586", "157", "click", "--repeat", "2", "--delay", "80", "1")
        time.sleep(1)
        xdo("type", "10")
        xdo("key", "Return")
        check(eventually(lambda: printed("Ratio=10")), "a value typed into the text entry sets \"Ratio\"")
        time.sleep(0.5)
        subprocess.run(["import", "-window", drawn(window) or window, screenshot], env=env)
        xdo("mousemove", "--window", window, "1005", "219", "mousedown", "1", "mousemove", "--window", window, "1400",
            "330", "mousemove", "--window", window, "2100", "700", "mouseup", "1")
        check(eventually(lambda: size(window) == (2030, 458)), "the corner handle doubles the window: %s" % (size(window),))
        xdo("mousemove", "--window", window, "500", "100")
        xdo("key", "alt+F4")
        try:
            code = host.wait(60)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 0, "closing the window ends the host cleanly (exit %s)" % code)
        # A state file: its 24-byte header, then the 140-byte chunk.
        saved = open(state, "rb").read() if os.path.exists(state) else b""
        check(printed("state saved") and saved[:8] == b"QVSTATE\0" and len(saved) == 24 + 140,
              "the state is saved on close")
finally:
    if host and host.poll() is None:
        host.kill()
    subprocess.run(["/usr/lib/wine/wineserver", "-k"], env=env)
    xvfb.terminate()
    xvfb.wait()
sys.exit(1 if failures else 0)

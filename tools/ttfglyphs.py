"""Glyph outlines, advances and pair kerning read straight from a TrueType file.

The artwork draws its text as paths from the font file itself rather than through the system's
font configuration, so a missing font is an error instead of a silent substitute, and hinting or
font settings of the machine cannot change a single pixel.

Only what the artwork needs: cmap formats 4 and 12, simple and composite glyphs of 'glyf', 'hmtx'
advances, and the pair adjustments (GPOS lookup type 2, also behind extension lookups) of every
'kern' feature, the first value found for a pair winning.
"""

import struct


class FontError(Exception):
    pass


def _u16(d, o):
    return struct.unpack_from(">H", d, o)[0]


def _i16(d, o):
    return struct.unpack_from(">h", d, o)[0]


def _u32(d, o):
    return struct.unpack_from(">I", d, o)[0]


class TrueTypeFont:
    def __init__(self, path):
        try:
            with open(path, "rb") as f:
                self.data = f.read()
        except OSError as e:
            raise FontError("cannot read font %s: %s" % (path, e))
        d = self.data
        if len(d) < 12 or _u32(d, 0) not in (0x00010000, 0x74727565):
            raise FontError("%s is not a TrueType font" % path)
        self.tables = {}
        for i in range(_u16(d, 4)):
            tag, _, off, length = struct.unpack_from(">4sIII", d, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (off, length)
        for t in ("head", "maxp", "cmap", "hhea", "hmtx", "loca", "glyf"):
            if t not in self.tables:
                raise FontError("%s has no '%s' table" % (path, t))
        head = self.tables["head"][0]
        self.units_per_em = _u16(d, head + 18)
        self.long_loca = _i16(d, head + 50) == 1
        self.num_glyphs = _u16(d, self.tables["maxp"][0] + 4)
        self.num_hmetrics = _u16(d, self.tables["hhea"][0] + 34)
        self.ascender = _i16(d, self.tables["hhea"][0] + 4)
        self.descender = _i16(d, self.tables["hhea"][0] + 6)
        self.cmap = self._read_cmap()
        self.kerning = self._read_kerning()
        self._outlines = {}

    # --- character map ---------------------------------------------------------------------

    def _read_cmap(self):
        d = self.data
        base = self.tables["cmap"][0]
        best = None
        for i in range(_u16(d, base + 2)):
            pid, eid, off = struct.unpack_from(">HHI", d, base + 4 + 8 * i)
            fmt = _u16(d, base + off)
            if (pid, eid, fmt) in ((3, 10, 12), (0, 4, 12)):
                best = (base + off, 12)
            elif fmt == 4 and (pid, eid) in ((3, 1), (0, 3)) and best is None:
                best = (base + off, 4)
        if best is None:
            raise FontError("no Unicode character map")
        off, fmt = best
        cmap = {}
        if fmt == 4:
            segs = _u16(d, off + 6) // 2
            ends = off + 14
            starts = ends + 2 * segs + 2
            deltas = starts + 2 * segs
            ranges = deltas + 2 * segs
            for s in range(segs):
                end, start = _u16(d, ends + 2 * s), _u16(d, starts + 2 * s)
                delta, roff = _u16(d, deltas + 2 * s), _u16(d, ranges + 2 * s)
                for c in range(start, end + 1):
                    if c == 0xFFFF:
                        continue
                    if roff == 0:
                        g = (c + delta) & 0xFFFF
                    else:
                        g = _u16(d, ranges + 2 * s + roff + 2 * (c - start))
                        if g:
                            g = (g + delta) & 0xFFFF
                    if g:
                        cmap[c] = g
        else:
            for i in range(_u32(d, off + 12)):
                start, end, g0 = struct.unpack_from(">III", d, off + 16 + 12 * i)
                for c in range(start, end + 1):
                    cmap[c] = g0 + c - start
        return cmap

    def glyph_index(self, ch):
        g = self.cmap.get(ord(ch))
        if g is None:
            raise FontError("the font has no glyph for %r" % ch)
        return g

    # --- metrics ---------------------------------------------------------------------------

    def advance(self, g):
        i = min(g, self.num_hmetrics - 1)
        return _u16(self.data, self.tables["hmtx"][0] + 4 * i)

    # --- kerning (GPOS pair adjustment of the 'kern' feature) -------------------------------

    def _coverage(self, off):
        d = self.data
        fmt = _u16(d, off)
        cov = {}
        if fmt == 1:
            for i in range(_u16(d, off + 2)):
                cov[_u16(d, off + 4 + 2 * i)] = i
        elif fmt == 2:
            for i in range(_u16(d, off + 2)):
                start, end, idx = struct.unpack_from(">HHH", d, off + 4 + 6 * i)
                for g in range(start, end + 1):
                    cov[g] = idx + g - start
        return cov

    def _class_def(self, off):
        d = self.data
        fmt = _u16(d, off)
        cls = {}
        if fmt == 1:
            first = _u16(d, off + 2)
            for i in range(_u16(d, off + 4)):
                cls[first + i] = _u16(d, off + 6 + 2 * i)
        elif fmt == 2:
            for i in range(_u16(d, off + 2)):
                start, end, c = struct.unpack_from(">HHH", d, off + 4 + 6 * i)
                for g in range(start, end + 1):
                    cls[g] = c
        return cls

    @staticmethod
    def _value_size(fmt):
        return 2 * bin(fmt & 0xFF).count("1")

    def _x_advance(self, off, fmt):
        # XAdvance is the third field of a value record; only the fields present are stored.
        if not fmt & 4:
            return 0
        skip = 2 * bin(fmt & 3).count("1")
        return _i16(self.data, off + skip)

    def _pair_subtable(self, off, kern):
        d = self.data
        fmt = _u16(d, off)
        cov = self._coverage(off + _u16(d, off + 2))
        vf1, vf2 = _u16(d, off + 4), _u16(d, off + 6)
        s1, s2 = self._value_size(vf1), self._value_size(vf2)
        if fmt == 1:
            for g1, ci in cov.items():
                pset = off + _u16(d, off + 10 + 2 * ci)
                for j in range(_u16(d, pset)):
                    rec = pset + 2 + j * (2 + s1 + s2)
                    g2 = _u16(d, rec)
                    kern.setdefault((g1, g2), self._x_advance(rec + 2, vf1))
        elif fmt == 2:
            cd1 = self._class_def(off + _u16(d, off + 8))
            cd2 = self._class_def(off + _u16(d, off + 10))
            n2 = _u16(d, off + 14)
            by_class2 = {}
            for g, c in cd2.items():
                by_class2.setdefault(c, []).append(g)
            rec_size = s1 + s2
            for g1 in cov:
                c1 = cd1.get(g1, 0)
                for c2, glyphs in by_class2.items():
                    v = self._x_advance(off + 16 + (c1 * n2 + c2) * rec_size, vf1)
                    if v:
                        for g2 in glyphs:
                            kern.setdefault((g1, g2), v)

    def _read_kerning(self):
        if "GPOS" not in self.tables:
            return {}
        d = self.data
        gpos = self.tables["GPOS"][0]
        features = gpos + _u16(d, gpos + 6)
        lookups = gpos + _u16(d, gpos + 8)
        kern_lookups = set()
        for i in range(_u16(d, features)):
            tag = d[features + 2 + 6 * i: features + 6 + 6 * i]
            if tag == b"kern":
                f = features + _u16(d, features + 6 + 6 * i)
                for j in range(_u16(d, f + 2)):
                    kern_lookups.add(_u16(d, f + 4 + 2 * j))
        kern = {}
        for li in sorted(kern_lookups):
            lk = lookups + _u16(d, lookups + 2 + 2 * li)
            ltype = _u16(d, lk)
            for j in range(_u16(d, lk + 4)):
                st = lk + _u16(d, lk + 6 + 2 * j)
                t = ltype
                if t == 9:
                    t = _u16(d, st + 2)
                    st = st + _u32(d, st + 4)
                if t == 2:
                    self._pair_subtable(st, kern)
        return kern

    # --- outlines ----------------------------------------------------------------------------

    def _glyph_range(self, g):
        d = self.data
        loca = self.tables["loca"][0]
        if self.long_loca:
            a, b = _u32(d, loca + 4 * g), _u32(d, loca + 4 * g + 4)
        else:
            a, b = 2 * _u16(d, loca + 2 * g), 2 * _u16(d, loca + 2 * g + 2)
        return self.tables["glyf"][0] + a, b - a

    def outline(self, g, depth=0):
        """Contours of glyph g in font units, y up: lists of (x, y, on_curve)."""
        if g in self._outlines:
            return self._outlines[g]
        if depth > 8:
            raise FontError("composite glyphs nested too deeply")
        d = self.data
        off, length = self._glyph_range(g)
        contours = []
        if length > 0:
            n = _i16(d, off)
            if n >= 0:
                contours = self._simple(off, n)
            else:
                contours = self._composite(off, depth)
        self._outlines[g] = contours
        return contours

    def _simple(self, off, n):
        d = self.data
        ends = [_u16(d, off + 10 + 2 * i) for i in range(n)]
        count = ends[-1] + 1 if ends else 0
        p = off + 10 + 2 * n
        p += 2 + _u16(d, p)  # instructions
        flags = []
        while len(flags) < count:
            f = d[p]
            p += 1
            flags.append(f)
            if f & 8:
                r = d[p]
                p += 1
                flags.extend([f] * r)
        flags = flags[:count]

        def coords(short_bit, same_bit):
            nonlocal p
            vals, v = [], 0
            for f in flags:
                if f & short_bit:
                    dv = d[p]
                    p += 1
                    v += dv if f & same_bit else -dv
                elif not f & same_bit:
                    v += _i16(d, p)
                    p += 2
                vals.append(v)
            return vals

        xs = coords(2, 16)
        ys = coords(4, 32)
        contours, start = [], 0
        for e in ends:
            contours.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(start, e + 1)])
            start = e + 1
        return contours

    def _composite(self, off, depth):
        d = self.data
        p = off + 10
        contours = []
        while True:
            flags, g = _u16(d, p), _u16(d, p + 2)
            p += 4
            if flags & 1:
                a, b = struct.unpack_from(">hh", d, p)
                p += 4
            else:
                a, b = struct.unpack_from(">bb", d, p)
                p += 2
            if not flags & 2:
                raise FontError("composite glyphs placed by point numbers are not supported")
            xx, xy, yx, yy = 1.0, 0.0, 0.0, 1.0
            if flags & 8:
                xx = yy = _i16(d, p) / 16384.0
                p += 2
            elif flags & 0x40:
                xx, yy = _i16(d, p) / 16384.0, _i16(d, p + 2) / 16384.0
                p += 4
            elif flags & 0x80:
                xx, xy, yx, yy = (_i16(d, p + 2 * k) / 16384.0 for k in range(4))
                p += 8
            for c in self.outline(g, depth + 1):
                contours.append([(xx * x + yx * y + a, xy * x + yy * y + b, on) for x, y, on in c])
            if not flags & 0x20:
                break
        return contours


def add_contour_path(ctx, contour, ox, oy, scale):
    """Appends one quadratic TrueType contour to a cairo path; font units, y up, to device
    units, y down, at origin (ox, oy)."""
    pts = [(ox + x * scale, oy - y * scale, on) for x, y, on in contour]
    n = len(pts)
    if n == 0:
        return
    # Start on an on-curve point; between two off-curve points lies an implied on-curve one.
    first = next((i for i in range(n) if pts[i][2]), None)
    if first is None:
        a, b = pts[0], pts[1 % n]
        start = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        order = pts[1:] + pts[:1]
    else:
        start = pts[first][:2]
        order = pts[first + 1:] + pts[:first]
    ctx.move_to(*start)
    cur = start
    ctrl = None
    for x, y, on in order + [(start[0], start[1], True)]:
        if on:
            if ctrl is None:
                ctx.line_to(x, y)
            else:
                _quad(ctx, cur, ctrl, (x, y))
            cur, ctrl = (x, y), None
        else:
            if ctrl is not None:
                mid = ((ctrl[0] + x) / 2, (ctrl[1] + y) / 2)
                _quad(ctx, cur, ctrl, mid)
                cur = mid
            ctrl = (x, y)
    ctx.close_path()


def _quad(ctx, p0, c, p1):
    ctx.curve_to(p0[0] + 2.0 / 3.0 * (c[0] - p0[0]), p0[1] + 2.0 / 3.0 * (c[1] - p0[1]),
                 p1[0] + 2.0 / 3.0 * (c[0] - p1[0]), p1[1] + 2.0 / 3.0 * (c[1] - p1[1]),
                 p1[0], p1[1])

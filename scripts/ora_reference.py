#!/usr/bin/env python3
"""An exact reference of how an OpenRaster stack looks, and the cases the
interop check renders.

The reference composites in double precision by W3C "Compositing and
Blending Level 1" (blend modes composited source-over, Porter-Duff for the
dst-/src- operators) and OpenRaster's rule for groups (isolated when
isolation="isolate", the opacity is below 1 or the operation is not
svg:src-over), and rounds once, at the end. It reads the PNGs the cases are
made of (8-bit RGBA, any ancillary chunks ignored: samples as stored).

    ora_reference.py cases DIR          write every case's .ora into DIR
    ora_reference.py render IN.ora OUT.png [READING]
                                        READING: openraster (the default),
                                        krita or mypaint (see Renderer)
    ora_reference.py seeds CORPUS       fuzz seeds of every case (fuzz_ora,
                                        fuzz_orastack)
    ora_reference.py table              exact values for the unit tests
    ora_reference.py diff A.png B.png   the largest difference, in levels
                                        of premultiplied 8-bit samples
"""
import math
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile
import zlib

# ---------------------------------------------------------------- formulas


def multiply(b, s):
    return b * s


def screen(b, s):
    return b + s - b * s


def hard_light(b, s):
    return multiply(b, 2 * s) if s <= 0.5 else screen(b, 2 * s - 1)


def color_dodge(b, s):
    if b == 0:
        return 0.0
    if s >= 1:
        return 1.0
    return min(1.0, b / (1 - s))


def color_burn(b, s):
    if b >= 1:
        return 1.0
    if s <= 0:
        return 0.0
    return 1 - min(1.0, (1 - b) / s)


def soft_light(b, s):
    if s <= 0.5:
        return b - (1 - 2 * s) * b * (1 - b)
    d = ((16 * b - 12) * b + 4) * b if b <= 0.25 else math.sqrt(b)
    return b + (2 * s - 1) * (d - b)


SEPARABLE = {
    "svg:src-over": lambda b, s: s,
    "svg:multiply": multiply,
    "svg:screen": screen,
    "svg:overlay": lambda b, s: hard_light(s, b),
    "svg:darken": min,
    "svg:lighten": max,
    "svg:color-dodge": color_dodge,
    "svg:color-burn": color_burn,
    "svg:hard-light": hard_light,
    "svg:soft-light": soft_light,
    "svg:difference": lambda b, s: abs(b - s),
    "svg:exclusion": lambda b, s: b + s - 2 * b * s,
    # Linear dodge, as Krita reads svg:plus (and we write it).
    "svg:plus": lambda b, s: min(1.0, b + s),
    "krita:subtract": lambda b, s: max(0.0, b - s),
}


def lum(c):
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]


def clip_color(c):
    l = lum(c)
    n, x = min(c), max(c)
    c = list(c)
    for i in range(3):
        if n < 0:
            c[i] = l + (c[i] - l) * l / (l - n)
        if x > 1:
            c[i] = l + (c[i] - l) * (1 - l) / (x - l)
    return c


def set_lum(c, l):
    d = l - lum(c)
    return clip_color([v + d for v in c])


def sat(c):
    return max(c) - min(c)


def set_sat(c, s):
    order = sorted(range(3), key=lambda i: c[i])
    lo, mid, hi = order
    out = [0.0, 0.0, 0.0]
    if c[hi] > c[lo]:
        out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo])
        out[hi] = s
    return out


NON_SEPARABLE = {
    "svg:hue": lambda b, s: set_lum(set_sat(s, sat(b)), lum(b)),
    "svg:saturation": lambda b, s: set_lum(set_sat(b, sat(s)), lum(b)),
    "svg:color": lambda b, s: set_lum(s, lum(b)),
    "svg:luminosity": lambda b, s: set_lum(b, lum(s)),
}

# Porter-Duff fractions (Fa, Fb) of source and backdrop.
PORTER_DUFF = {
    "svg:clear": lambda a_s, a_b: (0, 0),
    "svg:src": lambda a_s, a_b: (1, 0),
    "svg:dst": lambda a_s, a_b: (0, 1),
    "svg:dst-over": lambda a_s, a_b: (1 - a_b, 1),
    "svg:src-in": lambda a_s, a_b: (a_b, 0),
    "svg:dst-in": lambda a_s, a_b: (0, a_s),
    "svg:src-out": lambda a_s, a_b: (1 - a_b, 0),
    "svg:dst-out": lambda a_s, a_b: (0, 1 - a_s),
    "svg:src-atop": lambda a_s, a_b: (a_b, 1 - a_s),
    "svg:dst-atop": lambda a_s, a_b: (1 - a_b, a_s),
    "svg:xor": lambda a_s, a_b: (1 - a_b, 1 - a_s),
    # Porter-Duff's plus, as MyPaint reads svg:plus.
    "porter-duff:plus": lambda a_s, a_b: (1, 1),
}


def composite(op, backdrop, source):
    """source (its alpha scaled by opacity) onto backdrop; straight RGBA."""
    cb, ab = backdrop[:3], backdrop[3]
    cs, a_s = source[:3], source[3]
    if op in PORTER_DUFF:
        fa, fb = PORTER_DUFF[op](a_s, ab)
        mixed = cs
    else:
        fa, fb = 1, 1 - a_s
        if op in NON_SEPARABLE:
            blended = NON_SEPARABLE[op](cb, cs)
        else:
            f = SEPARABLE.get(op, SEPARABLE["svg:src-over"])
            blended = [f(cb[i], cs[i]) for i in range(3)]
        mixed = [(1 - ab) * cs[i] + ab * blended[i] for i in range(3)]
    ao = min(1.0, a_s * fa + ab * fb)
    if ao <= 0:
        return [0.0, 0.0, 0.0, 0.0]
    co = [min(1.0, max(0.0, (mixed[i] * a_s * fa + cb[i] * ab * fb) / ao))
          for i in range(3)]
    return co + [ao]


# ---------------------------------------------------------------- PNG


def png_bytes(w, h, rgba, gamma=None):
    """An 8-bit RGBA PNG; `gamma` adds a gAMA chunk (ignored by readers
    that take samples as stored)."""
    def chunk(tag, data):
        return (struct.pack(">I", len(data)) + tag + data +
                struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + bytes(rgba[y * w * 4:(y + 1) * w * 4])
                   for y in range(h))
    out = b"\x89PNG\r\n\x1a\n" + chunk(
        b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    if gamma is not None:
        out += chunk(b"gAMA", struct.pack(">I", int(gamma * 100000)))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def read_png(data):
    """8-bit RGB or RGBA, not interlaced (what the cases and the programs
    compared here write): (w, h, bytes of RGBA)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, ihdr, palette, trns = 8, b"", None, None, None
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"PLTE":
            palette = body
        elif tag == b"tRNS":
            trns = body
        pos += 12 + length
    w, h, depth, ctype, _, _, interlace = ihdr
    assert interlace == 0, "interlaced PNG"
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[ctype]
    bpp = channels * depth // 8
    stride = w * bpp
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        prev = line
    out = bytearray()
    for line in rows:
        for x in range(w):
            if depth == 16:
                px = [line[x * bpp + 2 * k] for k in range(channels)]
            else:
                px = list(line[x * bpp:(x + 1) * bpp])
            if ctype == 6:
                out += bytes(px)
            elif ctype == 2:
                out += bytes(px + [255])
            elif ctype == 4:
                out += bytes([px[0]] * 3 + [px[1]])
            elif ctype == 0:
                out += bytes([px[0]] * 3 + [255])
            else:
                i = px[0]
                alpha = trns[i] if trns and i < len(trns) else 255
                out += palette[3 * i:3 * i + 3] + bytes([alpha])
    return w, h, out


# ---------------------------------------------------------------- stacks


def is_isolated(stack, reading="openraster"):
    """OpenRaster's rule; "krita" isolates only isolation="isolate" (other
    groups pass through, their opacity passed to their layers and their
    operation dropped), to explain that program's reading."""
    isolate = stack.get("isolation", "auto").strip() == "isolate"
    if reading == "krita":
        return isolate
    op = stack.get("composite-op", "svg:src-over").strip() or "svg:src-over"
    return (isolate or float(stack.get("opacity", "1")) < 1.0 or
            op != "svg:src-over")


class Renderer:
    """A stack rendered by OpenRaster's rules ("openraster"), or as another
    program reads it: "krita" (groups isolated only by isolation="isolate")
    or "mypaint" (svg:plus as Porter-Duff's plus)."""

    def __init__(self, orazip, reading="openraster"):
        self.zip = orazip
        self.reading = reading
        image = ET.fromstring(orazip.read("stack.xml"))
        self.w, self.h = int(image.get("w")), int(image.get("h"))
        self.root = image.find("stack")

    def blank(self):
        return [[0.0, 0.0, 0.0, 0.0] for _ in range(self.w * self.h)]

    def layer_pixels(self, elem, x0, y0):
        w, h, rgba = read_png(self.zip.read(elem.get("src")))
        x0 += int(elem.get("x", "0").strip() or 0)
        y0 += int(elem.get("y", "0").strip() or 0)
        out = self.blank()
        for y in range(h):
            for x in range(w):
                cx, cy = x + x0, y + y0
                if 0 <= cx < self.w and 0 <= cy < self.h:
                    p = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
                    out[cy * self.w + cx] = [v / 255.0 for v in p]
        return out

    def draw(self, elem, canvas, x0, y0, inherited=1.0):
        """Children of a stack, bottom first, onto canvas."""
        for child in reversed(list(elem)):
            if child.get("visibility", "visible").strip() == "hidden":
                continue
            opacity = float(child.get("opacity", "1")) * inherited
            op = child.get("composite-op", "svg:src-over").strip()
            if op == "svg:plus" and self.reading == "mypaint":
                op = "porter-duff:plus"
            if child.tag == "layer":
                if not child.get("src", "").lower().endswith(".png"):
                    continue
                source = self.layer_pixels(child, x0, y0)
            elif child.tag == "stack":
                cx = x0 + int(child.get("x", "0").strip() or 0)
                cy = y0 + int(child.get("y", "0").strip() or 0)
                if not is_isolated(child, self.reading):
                    self.draw(child, canvas, cx, cy, opacity)
                    continue
                source = self.blank()
                self.draw(child, source, cx, cy)
            else:
                continue
            for i, s in enumerate(source):
                s = s[:3] + [s[3] * opacity]
                if s[3] > 0 or op in ("svg:dst-in", "svg:src-in", "svg:src",
                                      "svg:src-out", "svg:dst-atop",
                                      "svg:clear"):
                    canvas[i] = composite(op, canvas[i], s)

    def render(self):
        canvas = self.blank()
        self.draw(self.root, canvas, 0, 0)
        return canvas


def to_bytes(canvas):
    out = bytearray()
    for r, g, b, a in canvas:
        if a <= 0:
            out += bytes(4)
        else:
            out += bytes(int(v * 255 + 0.5) for v in (r, g, b, a))
    return out


def premultiplied(rgba):
    return [rgba[i] * rgba[i - i % 4 + 3] / 255.0 if i % 4 != 3 else rgba[i]
            for i in range(len(rgba))]


def diff(a_path, b_path):
    """The largest difference of premultiplied samples, in 8-bit levels,
    rounded up; and the count of pixels that differ by more than 0.5."""
    aw, ah, a = read_png(open(a_path, "rb").read())
    bw, bh, b = read_png(open(b_path, "rb").read())
    if (aw, ah) != (bw, bh):
        return 999, aw * ah
    pa, pb = premultiplied(a), premultiplied(b)
    peak, count = 0.0, 0
    for i in range(0, len(pa), 4):
        d = max(abs(pa[i + k] - pb[i + k]) for k in range(4))
        peak = max(peak, d)
        count += d > 0.5
    return math.ceil(peak - 1e-9), count


# ---------------------------------------------------------------- cases

W, H = 24, 16
STANDARD_OPS = [
    "svg:src-over", "svg:multiply", "svg:screen", "svg:overlay", "svg:darken",
    "svg:lighten", "svg:color-dodge", "svg:color-burn", "svg:hard-light",
    "svg:soft-light", "svg:difference", "svg:color", "svg:luminosity",
    "svg:hue", "svg:saturation", "svg:plus", "svg:dst-in", "svg:dst-out",
    "svg:src-atop", "svg:dst-atop",
]


def gradient(seed, alpha_of):
    """A W x H layer: colours that sweep all levels, alpha by position."""
    px = bytearray()
    for y in range(H):
        for x in range(W):
            r = (x * 11 + seed * 37) % 256
            g = (y * 17 + seed * 53) % 256
            b = ((x + y) * 7 + seed * 91) % 256
            px += bytes([r, g, b, alpha_of(x, y)])
    return px


def backdrop(seed=1):
    # Opaque, but for a half-transparent band and a transparent corner.
    return gradient(seed, lambda x, y: 0 if x < 3 and y < 3
                    else (128 if y >= H - 4 else 255))


def patch(seed=2):
    # A block with soft edges and a hole.
    def alpha(x, y):
        if 6 <= x < 18 and 4 <= y < 12:
            return 0 if (x, y) == (12, 8) else 230
        return 90 if 3 <= x < 21 else 0
    return gradient(seed, alpha)


def layer(name, src, op=None, opacity=None, extra=""):
    attrs = ' name="%s" src="%s"' % (name, src)
    if op:
        attrs += ' composite-op="%s"' % op
    if opacity is not None:
        attrs += ' opacity="%s"' % opacity
    return "<layer%s%s/>" % (attrs, extra)


def write_ora(path, body, pngs, image_attrs=""):
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<image version="0.0.5" w="%d" h="%d"%s><stack>%s</stack></image>\n'
           % (W, H, image_attrs, body))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("stack.xml", xml)
        for name, data in pngs.items():
            z.writestr(name, data)


def cases(folder):
    """Every case as FOLDER/NAME.ora; prints the names."""
    pngs = {"data/back.png": png_bytes(W, H, backdrop(1)),
            "data/mid.png": png_bytes(W, H, patch(2)),
            "data/top.png": png_bytes(W, H, patch(5)),
            "data/over.png": png_bytes(W, H, gradient(7, lambda x, y:
                                                      (x * 10 + y * 5) % 256))}
    made = []

    def case(name, body, extra_pngs=None, image_attrs=""):
        write_ora("%s/%s.ora" % (folder, name), body,
                  dict(pngs, **(extra_pngs or {})), image_attrs)
        made.append(name)

    below = (layer("Mid", "data/mid.png", "svg:multiply", "0.7") +
             layer("Back", "data/back.png"))
    for op in STANDARD_OPS:
        case("op-" + op.split(":")[1],
             layer("Top", "data/top.png", op, "0.8") + below)
    case("group-isolated",
         layer("Over", "data/over.png", "svg:screen", "0.5") +
         '<stack name="Light" isolation="isolate">' +
         layer("Glow", "data/top.png", "svg:overlay") +
         layer("Shade", "data/mid.png") + "</stack>" +
         layer("Back", "data/back.png"))
    case("group-pass-through",
         '<stack name="Light" isolation="auto">' +
         layer("Glow", "data/top.png", "svg:multiply", "0.9") +
         layer("Shade", "data/mid.png", "svg:screen") + "</stack>" +
         layer("Back", "data/back.png"))
    case("group-opacity",
         '<stack name="Faded" opacity="0.6">' +
         layer("Glow", "data/top.png") + layer("Shade", "data/mid.png") +
         "</stack>" + layer("Back", "data/back.png"))
    case("group-operation",
         '<stack name="Tint" composite-op="svg:multiply">' +
         layer("Glow", "data/top.png", "svg:screen") +
         layer("Shade", "data/mid.png") + "</stack>" +
         layer("Back", "data/back.png"))
    case("group-color-burn",
         '<stack name="Burn" composite-op="svg:color-burn" opacity="0.9">' +
         layer("Glow", "data/top.png") + layer("Shade", "data/mid.png") +
         "</stack>" + layer("Over", "data/over.png", "svg:screen") +
         layer("Back", "data/back.png"))
    case("group-nested",
         '<stack name="Outer" isolation="isolate">' +
         layer("Over", "data/over.png", "svg:difference", "0.7") +
         '<stack name="Through">' +
         layer("Glow", "data/top.png", "svg:soft-light") +
         '<stack name="Inner" opacity="0.8" composite-op="svg:screen">' +
         layer("Shade", "data/mid.png", "svg:multiply") +
         layer("Base", "data/over.png") + "</stack></stack>" +
         layer("Mid", "data/mid.png") + "</stack>" +
         layer("Back", "data/back.png"))
    case("text-and-vector",
         '<text name="Title">Hello</text>' +
         layer("Shape", "data/shape.svg") +
         layer("Top", "data/top.png", "svg:screen") +
         layer("Back", "data/back.png"),
         {"data/shape.svg": b'<svg xmlns="http://www.w3.org/2000/svg"/>'})
    case("spaced-numbers",
         layer("Top", "data/top.png", "svg:multiply", " 0.5 ",
               ' x=" 3" y=" -2 "') + layer("Back", "data/back.png"),
         image_attrs="")
    case("gamma",
         layer("Top", "data/top-gamma.png", "svg:screen", "0.8") +
         layer("Back", "data/back-gamma.png"),
         {"data/top-gamma.png": png_bytes(W, H, patch(5), gamma=1.0),
          "data/back-gamma.png": png_bytes(W, H, backdrop(1), gamma=0.8)})
    deep_ops = ["svg:src-over", "svg:multiply", "svg:screen", "svg:overlay",
                "svg:darken", "svg:lighten", "svg:difference"]
    deep, deep_pngs = "", {}
    for i in range(35, -1, -1):
        name = "data/deep%02d.png" % i
        deep_pngs[name] = png_bytes(W, H, backdrop(i) if i == 0 else
                                    gradient(i, lambda x, y, i=i:
                                             (x * 9 + y * 13 + i * 29) % 200
                                             + 40))
        deep += layer("L%02d" % i, name, deep_ops[i % len(deep_ops)],
                      "%.3f" % (0.55 + (i % 9) * 0.05))
    case("deep-36", deep, deep_pngs)
    case("linear-light",
         layer("Top", "data/top.png", "svg:multiply") +
         layer("Back", "data/back.png"),
         image_attrs=' xmlns:mypaint="http://mypaint.org/ns/openraster"'
         ' mypaint:eotf="2.2"')
    print("\n".join(made))


def seeds(corpus):
    """Fuzz seeds: every case's archive in CORPUS/fuzz_ora and its
    stack.xml in CORPUS/fuzz_orastack, with two hostile archives: a canvas
    of 1 x 67108864 and 1024 layers of one small deflated PNG."""
    import os
    import tempfile
    folder = tempfile.mkdtemp()
    with open(os.devnull, "w") as quiet:
        stdout, sys.stdout = sys.stdout, quiet
        cases(folder)
        sys.stdout = stdout
    tiny = {"data/a.png": png_bytes(1, 1, b"\x10\x20\x30\xff")}
    with zipfile.ZipFile(folder + "/tall-canvas.ora", "w") as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster")
        z.writestr("stack.xml", '<image w="1" h="67108864"><stack>%s'
                   '</stack></image>' % layer("a", "data/a.png"))
        z.writestr("data/a.png", tiny["data/a.png"])
    with zipfile.ZipFile(folder + "/many-layers.ora", "w",
                         zipfile.ZIP_DEFLATED) as z:
        z.writestr(zipfile.ZipInfo("mimetype"), "image/openraster",
                   compress_type=zipfile.ZIP_STORED)
        z.writestr("stack.xml", '<image w="256" h="256"><stack>%s'
                   '</stack></image>' % "".join(
                       layer("l%d" % i, "data/a.png") for i in range(1024)))
        z.writestr("data/a.png", tiny["data/a.png"])
    for name in sorted(os.listdir(folder)):
        data = open(os.path.join(folder, name), "rb").read()
        base = name[:-4]
        open(os.path.join(corpus, "fuzz_ora", base), "wb").write(data)
        xml = zipfile.ZipFile(os.path.join(folder, name)).read("stack.xml")
        open(os.path.join(corpus, "fuzz_orastack", base), "wb").write(xml)
        os.remove(os.path.join(folder, name))
    os.rmdir(folder)


def table():
    """Exact results for the unit tests: backdrop, source, each op."""
    b = [0.8, 0.4, 0.2, 0.75]
    s = [0.3, 0.6, 0.9, 0.5]
    for op in (list(SEPARABLE) + list(NON_SEPARABLE) + list(PORTER_DUFF)):
        if op.startswith("porter-duff:"):
            continue
        out = composite(op, b, s)
        print('{"%s", {%.9f, %.9f, %.9f, %.9f}},' % (op, *out))


def main(argv):
    if argv[1] == "cases":
        cases(argv[2])
    elif argv[1] == "render":
        reading = argv[4] if len(argv) > 4 else "openraster"
        r = Renderer(zipfile.ZipFile(argv[2]), reading)
        open(argv[3], "wb").write(png_bytes(r.w, r.h, to_bytes(r.render())))
    elif argv[1] == "seeds":
        seeds(argv[2])
    elif argv[1] == "table":
        table()
    elif argv[1] == "diff":
        peak, count = diff(argv[2], argv[3])
        print(peak, count)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

"""Drawing helpers shared by the artwork generator: supersampled canvases, strokes with round
ends, gradients, soft lights, text and compact PNG output."""

import math
import os
import random
import struct
import zlib

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, features

ACCENT = (255, 56, 84)
ACCENT_LIGHT = (255, 111, 131)
CYAN = (67, 246, 213)
CYAN_BRIGHT = (30, 249, 255)
LIME = (217, 255, 16)
GREEN_OK = (159, 255, 15)
RED_BAD = (255, 82, 106)
DARK1 = (30, 43, 42)
DARK2 = (38, 49, 47)
DARK3 = (47, 61, 58)
WHITE = (255, 255, 255)
GOLD = (255, 199, 56)

CJK_BOLD = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"
CJK_REGULAR = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
SC_INDEX = 2  # the Simplified Chinese face inside the Noto collections

SS = 4  # supersampling factor: shapes are drawn this much larger, then reduced with Lanczos


def font(size, bold=True):
    return ImageFont.truetype(CJK_BOLD if bold else CJK_REGULAR, int(size), index=SC_INDEX)


class Canvas:
    """An RGBA surface addressed in output pixels and drawn SS times larger."""

    def __init__(self, width, height, background=(0, 0, 0, 0), ss=SS):
        self.w, self.h, self.ss = width, height, ss
        self.img = Image.new("RGBA", (width * ss, height * ss), background)
        self.draw = ImageDraw.Draw(self.img)

    def s(self, v):
        return v * self.ss

    def pts(self, points):
        return [(x * self.ss, y * self.ss) for x, y in points]

    def box(self, x0, y0, x1, y1):
        return [x0 * self.ss, y0 * self.ss, x1 * self.ss, y1 * self.ss]

    # --- strokes -----------------------------------------------------------------------------
    def line(self, points, width, color):
        p = self.pts(points)
        wd = max(1, round(width * self.ss))
        self.draw.line(p, fill=color, width=wd, joint="curve")
        r = wd / 2
        for x, y in (p[0], p[-1]):
            self.draw.ellipse([x - r, y - r, x + r, y + r], fill=color)

    def arc(self, cx, cy, radius, start, end, width, color):
        """Arc in degrees, 0 at 3 o'clock, clockwise, with round ends."""
        b = self.box(cx - radius, cy - radius, cx + radius, cy + radius)
        wd = max(1, round(width * self.ss))
        outer = [b[0] - wd / 2, b[1] - wd / 2, b[2] + wd / 2, b[3] + wd / 2]
        self.draw.arc(outer, start, end, fill=color, width=wd)
        for a in (start, end):
            x = (cx + radius * math.cos(math.radians(a))) * self.ss
            y = (cy + radius * math.sin(math.radians(a))) * self.ss
            self.draw.ellipse([x - wd / 2, y - wd / 2, x + wd / 2, y + wd / 2], fill=color)

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.draw.ellipse(self.box(cx - r, cy - r, cx + r, cy + r), fill=fill, outline=outline,
                          width=round(width * self.ss) if outline else 0)

    def rrect(self, x0, y0, x1, y1, radius, fill=None, outline=None, width=0):
        self.draw.rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * self.ss, fill=fill,
                                    outline=outline, width=round(width * self.ss) if outline else 0)

    def polygon(self, points, fill):
        self.draw.polygon(self.pts(points), fill=fill)

    def text(self, x, y, text, size, color, bold=True, anchor="mm"):
        self.draw.text((x * self.ss, y * self.ss), text, font=font(size * self.ss, bold), fill=color, anchor=anchor)

    # --- layers --------------------------------------------------------------------------------
    def paste_layer(self, layer):
        """Composites a full-size RGBA layer (same supersampled size) over the canvas."""
        self.img = Image.alpha_composite(self.img, layer)
        self.draw = ImageDraw.Draw(self.img)

    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def fill_masked(self, mask, paint):
        """Paints `paint` (an RGBA image of canvas size) through the L-mode mask."""
        out = paint.copy()
        out.putalpha(ImageChops.multiply(paint.getchannel("A"), mask))
        self.paste_layer(out)

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def shape_mask(size, painter):
    """An L mask of `size` drawn by painter(ImageDraw)."""
    mask = Image.new("L", size, 0)
    painter(ImageDraw.Draw(mask))
    return mask


def linear_gradient(size, stops, angle=90):
    """RGBA gradient; angle 90 runs top to bottom, 0 left to right. stops: [(t, rgba)]."""
    w, h = size
    small = (max(2, w // 8), max(2, h // 8))
    img = Image.new("RGBA", small)
    px = img.load()
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    corners = [x * ca + y * sa for x in (0, small[0]) for y in (0, small[1])]
    lo, hi = min(corners), max(corners)
    for y in range(small[1]):
        for x in range(small[0]):
            t = ((x + 0.5) * ca + (y + 0.5) * sa - lo) / (hi - lo)
            px[x, y] = sample(stops, t)
    return img.resize(size, Image.BICUBIC)


def radial_gradient(size, center, radius, stops):
    w, h = size
    small = (max(2, w // 8), max(2, h // 8))
    img = Image.new("RGBA", small)
    px = img.load()
    cx, cy, r = center[0] / 8, center[1] / 8, radius / 8
    for y in range(small[1]):
        for x in range(small[0]):
            px[x, y] = sample(stops, math.hypot(x + 0.5 - cx, y + 0.5 - cy) / r)
    return img.resize(size, Image.BICUBIC)


def sample(stops, t):
    t = min(1.0, max(0.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            f = 0 if t1 == t0 else (t - t0) / (t1 - t0)
            c0 = c0 if len(c0) == 4 else (*c0, 255)
            c1 = c1 if len(c1) == 4 else (*c1, 255)
            return tuple(round(a + (b - a) * f) for a, b in zip(c0, c1))
    c = stops[-1][1]
    return c if len(c) == 4 else (*c, 255)


def bokeh(size, count, colors, rmin, rmax, seed, blur=6, alpha=(40, 110), region=None):
    """Soft out-of-focus lights: translucent discs with brighter rims, blurred."""
    rnd = random.Random(seed)
    w, h = size
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    x0, y0, x1, y1 = region or (0, 0, w, h)
    for _ in range(count):
        r = rnd.uniform(rmin, rmax)
        x, y = rnd.uniform(x0, x1), rnd.uniform(y0, y1)
        color = rnd.choice(colors)
        a = rnd.randint(*alpha)
        disc = Image.new("RGBA", size, (0, 0, 0, 0))
        d = ImageDraw.Draw(disc)
        d.ellipse([x - r, y - r, x + r, y + r], fill=(*color, a))
        d.ellipse([x - r, y - r, x + r, y + r], outline=(*color, min(255, a + 50)), width=max(1, int(r / 14)))
        layer = Image.alpha_composite(layer, disc)
    return layer.filter(ImageFilter.GaussianBlur(blur))


def glow(img, radius, color, strength=1.0):
    """A coloured halo following the alpha of `img`, placed beneath it."""
    alpha = img.getchannel("A").filter(ImageFilter.GaussianBlur(radius))
    if strength != 1.0:
        alpha = alpha.point(lambda v: min(255, int(v * strength)))
    halo = Image.new("RGBA", img.size, (*color, 0))
    halo.putalpha(alpha)
    return Image.alpha_composite(halo, img)


def shadow(img, radius, offset=(0, 6), opacity=0.45):
    alpha = img.getchannel("A").filter(ImageFilter.GaussianBlur(radius)).point(lambda v: int(v * opacity))
    sh = Image.new("RGBA", img.size, (0, 0, 0, 0))
    sh.putalpha(alpha)
    moved = Image.new("RGBA", img.size, (0, 0, 0, 0))
    moved.paste(sh, offset)
    return Image.alpha_composite(moved, img)


def pad(img, margin):
    out = Image.new("RGBA", (img.width + 2 * margin, img.height + 2 * margin), (0, 0, 0, 0))
    out.paste(img, (margin, margin))
    return out


def save(img, path, palette=False, colors=256):
    """Writes an optimised PNG; `palette` reduces it to an indexed image with alpha."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if palette:
        # libimagequant keeps gradients smooth; the octree fallback bands them visibly.
        method = Image.LIBIMAGEQUANT if features.check_feature("libimagequant") else Image.FASTOCTREE
        img = img.convert("RGBA").quantize(colors=colors, method=method, dither=Image.FLOYDSTEINBERG)
    elif img.mode == "RGBA" and img.getchannel("A").getextrema() == (255, 255):
        img = img.convert("RGB")
    img.save(path, optimize=True)


def save_fast_decoding(img, path):
    """Writes an opaque picture as a PNG whose every row uses the "Up" filter.

    The encoder's own choice is "Paeth" for nearly every row of a smooth picture, and undoing it
    is most of the decoding: a 1920 x 1080 picture takes about 22 ms to decode that way, 12 ms with
    "Up", and its file is about the same size. The pixels are the same either way. Worth it for the
    full-screen pictures, one of which the sign-in screen waits for before its first frame."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img = img.convert("RGB")
    above = Image.new("RGB", img.size, (0, 0, 0))
    above.paste(img.crop((0, 0, img.width, img.height - 1)), (0, 1))
    rows = ImageChops.subtract_modulo(img, above).tobytes()
    stride = img.width * 3
    raw = b"".join(b"\x02" + rows[y * stride:(y + 1) * stride] for y in range(img.height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", img.width, img.height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                + chunk(b"IEND", b""))

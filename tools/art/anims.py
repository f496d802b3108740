"""Title-icon frame animations (45 frames each, played over 1.8 s, the last frame held) and the two
small animated GIFs (the loading indicator and the catalog's now-playing marker)."""

import math

from PIL import Image, ImageChops

from artlib import ACCENT, ACCENT_LIGHT, CYAN, CYAN_BRIGHT, DARK1, GOLD, WHITE, Canvas, linear_gradient, save, shape_mask

FRAMES = 45
W, H = 512, 200

ANIMATIONS = {
    # name: (label, pill gradient, glyph colour)
    "knowledge": ("知识精讲", [(0, ACCENT_LIGHT), (1, ACCENT)], ACCENT),
    "practice": ("随堂练习", [(0, (38, 196, 176)), (1, (18, 140, 128))], (18, 150, 136)),
    "explore": ("拓展探究", [(0, (128, 108, 255)), (1, (67, 150, 246))], (96, 110, 250)),
}


def clamp(v):
    return max(0.0, min(1.0, v))


def phase(t, a, b):
    return clamp((t - a) / (b - a))


def ease_out(x):
    return 1 - (1 - x) ** 3


def elastic_out(x, p=0.45):
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    return 2 ** (-10 * x) * math.sin((x - p / 4) * 2 * math.pi / p) + 1


def sparkle(c, x, y, r, color):
    if r <= 0.5:
        return
    c.polygon([(x, y - r), (x + r * 0.22, y - r * 0.22), (x + r, y), (x + r * 0.22, y + r * 0.22), (x, y + r),
               (x - r * 0.22, y + r * 0.22), (x - r, y), (x - r * 0.22, y - r * 0.22)], color)


def glyph_knowledge(c, t, ink, cx, cy, s):
    """An open book whose pages lift open, with sparkles above it."""
    open_ = ease_out(phase(t, 0.3, 0.7))
    lift = 18 * (1 - open_)
    for side in (-1, 1):
        spread = 34 * open_ + 6
        top = cy - 14 * s - lift * s * 0.3
        c.polygon([(cx, cy - 10 * s), (cx + side * spread * s, top), (cx + side * spread * s, cy + 22 * s),
                   (cx, cy + 30 * s)], (*ink, 255))
        for i in range(3):
            y = cy - 2 * s + i * 9 * s
            if open_ > 0.3:
                c.line([(cx + side * 8 * s, y), (cx + side * (spread - 8) * s, y - 6 * s)], 2.6 * s, (255, 255, 255, 220))
    for i, (dx, dy, r0) in enumerate(((-26, -40, 9), (4, -52, 12), (30, -38, 8))):
        k = elastic_out(phase(t, 0.55 + 0.08 * i, 0.9 + 0.03 * i))
        sparkle(c, cx + dx * s, cy + dy * s, r0 * s * k, (*GOLD, 255))


def glyph_practice(c, t, ink, cx, cy, s):
    """A pencil writes a check mark."""
    path = [(-26, 2), (-8, 20), (28, -22)]
    draw = ease_out(phase(t, 0.35, 0.85))
    # Polyline length share of the first segment.
    l1 = math.dist(path[0], path[1])
    l2 = math.dist(path[1], path[2])
    done = draw * (l1 + l2)
    pts = [path[0]]
    if done <= l1:
        f = done / l1
        pts.append((path[0][0] + (path[1][0] - path[0][0]) * f, path[0][1] + (path[1][1] - path[0][1]) * f))
    else:
        f = (done - l1) / l2
        pts += [path[1], (path[1][0] + (path[2][0] - path[1][0]) * f, path[1][1] + (path[2][1] - path[1][1]) * f)]
    if draw > 0:
        c.line([(cx + x * s, cy + y * s) for x, y in pts], 10 * s, (*ink, 255))
    # The pencil rides on the pen tip, then leans back out of the way.
    tip = pts[-1]
    away = ease_out(phase(t, 0.85, 1.0))
    px, py = cx + (tip[0] - 6 * away) * s, cy + (tip[1] + 18 * away) * s
    a = math.radians(-55)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    L, Wd = 40 * s, 7 * s
    body = [(px + ux * 10 * s + nx * Wd, py + uy * 10 * s + ny * Wd), (px + ux * L + nx * Wd, py + uy * L + ny * Wd),
            (px + ux * L - nx * Wd, py + uy * L - ny * Wd), (px + ux * 10 * s - nx * Wd, py + uy * 10 * s - ny * Wd)]
    c.polygon(body, (*GOLD, 255))
    c.polygon([(px, py), body[0], body[3]], (250, 224, 190, 255))
    c.polygon([(px, py), (px + ux * 4 * s + nx * 2.8 * s, py + uy * 4 * s + ny * 2.8 * s),
               (px + ux * 4 * s - nx * 2.8 * s, py + uy * 4 * s - ny * 2.8 * s)], (*DARK1, 255))
    c.polygon([body[1], (body[1][0] + ux * 8 * s, body[1][1] + uy * 8 * s),
               (body[2][0] + ux * 8 * s, body[2][1] + uy * 8 * s), body[2]], (*ACCENT_LIGHT, 255))


def glyph_explore(c, t, ink, cx, cy, s):
    """A rocket rises into place, leaving a trail, and a star lights up."""
    rise = ease_out(phase(t, 0.2, 0.75))
    oy = (1 - rise) * 60 * s
    a = math.radians(-45)
    trail = phase(t, 0.2, 0.8) * (1 - phase(t, 0.8, 1.0) * 0.6)
    if trail > 0:
        c.line([(cx - 12 * s, cy + 12 * s + oy), (cx - (12 + 30 * trail) * s, cy + (12 + 30 * trail) * s + oy)],
               8 * s, (*GOLD, int(220 * trail)))
    rot = lambda x, y: (cx + (x * math.cos(a) - y * math.sin(a)) * s, cy + (x * math.sin(a) + y * math.cos(a)) * s + oy)
    c.polygon([rot(30, 0), rot(14, -11), rot(-16, -11), rot(-16, 11), rot(14, 11)], (*ink, 255))
    c.polygon([rot(-6, -11), rot(-20, -22), rot(-16, -11)], (*ACCENT, 255))
    c.polygon([rot(-6, 11), rot(-20, 22), rot(-16, 11)], (*ACCENT, 255))
    wx, wy = rot(6, 0)
    c.circle(wx, wy, 5.5 * s, fill=(255, 255, 255, 255))
    k = elastic_out(phase(t, 0.6, 0.95))
    sparkle(c, cx + 30 * s, cy - 34 * s, 13 * s * k, (*GOLD, 255))
    sparkle(c, cx - 34 * s, cy - 26 * s, 7 * s * k, (*CYAN_BRIGHT, 255))


GLYPHS = {"knowledge": glyph_knowledge, "practice": glyph_practice, "explore": glyph_explore}


def title_frame(name, t):
    label, stops, ink = ANIMATIONS[name]
    c = Canvas(W, H, ss=3)
    grow = ease_out(phase(t, 0.0, 0.4))
    if grow > 0:
        x1 = 110 + (490 - 110) * grow
        pill = shape_mask(c.img.size, lambda d: d.rounded_rectangle(c.box(40, 52, x1, 148), radius=c.s(48), fill=255))
        c.fill_masked(pill, linear_gradient(c.img.size, stops, 0))
        # The label is revealed left to right as the pill reaches it.
        reveal = ease_out(phase(t, 0.3, 0.75))
        if reveal > 0:
            text = Canvas(W, H, ss=3)
            text.text(318, 98, label, 50, WHITE)
            cut = shape_mask(c.img.size, lambda d: d.rectangle(c.box(0, 0, 190 + 300 * reveal, H), fill=255))
            layer = text.img
            layer.putalpha(ImageChops.multiply(layer.getchannel("A"), cut))
            c.paste_layer(layer)
    pop = elastic_out(phase(t, 0.08, 0.6))
    if pop > 0:
        cx, cy = 100, 100
        c.circle(cx, cy, 74 * pop + 4, fill=(0, 0, 0, 40))
        c.circle(cx, cy, 72 * pop, fill=(255, 255, 255, 255))
        glyph = Canvas(W, H, ss=3)
        GLYPHS[name](glyph, t, ink, cx, cy + 6, 1.05 * pop)
        inside = shape_mask(c.img.size, lambda d: d.ellipse(c.box(cx - 68 * pop, cy - 68 * pop, cx + 68 * pop,
                                                                  cy + 68 * pop), fill=255))
        glyph.img.putalpha(ImageChops.multiply(glyph.img.getchannel("A"), inside))
        c.paste_layer(glyph.img)
        c.circle(cx, cy, 72 * pop, outline=(*ink, 255), width=4 * pop)
    return c.result()


def loading_gif(path):
    """Three dots that rise in turn: accent, cyan, white-edged, readable on dark and light pages."""
    w, h, n = 106, 76, 24
    frames = []
    colors = [ACCENT, CYAN, (255, 184, 56)]
    for f in range(n):
        c = Canvas(w, h, background=(0, 0, 0, 0))
        for i, col in enumerate(colors):
            ph = (f / n - i * 0.16) % 1.0
            lift = math.sin(ph * 2 * math.pi) * 14 if ph < 0.5 else 0
            r = 11 + (3 if ph < 0.5 else 0) * math.sin(ph * 2 * math.pi)
            c.circle(23 + i * 30, 46 - lift, r, fill=(*col, 255))
        frames.append(c.result())
    write_gif(frames, path, 50)


def playing_gif(path):
    """The catalog's now-playing marker: three equaliser bars."""
    w, h, n = 48, 48, 16
    frames = []
    for f in range(n):
        c = Canvas(w, h)
        for i in range(3):
            v = 0.35 + 0.65 * abs(math.sin(math.pi * (f / n) * 2 + i * 1.3))
            top = 42 - 32 * v
            c.rrect(7 + i * 13, top, 15 + i * 13, 42, 3, fill=(*CYAN_BRIGHT, 255))
        frames.append(c.result())
    write_gif(frames, path, 70)


def write_gif(frames, path, ms):
    """GIF keeps one transparent colour: alpha is cut at half so edges stay clean on any page."""
    out = []
    for fr in frames:
        alpha = fr.getchannel("A").point(lambda v: 255 if v >= 128 else 0)
        rgb = fr.convert("RGB").quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
        pal = rgb.getpalette()[:255 * 3] + [0, 0, 0]
        rgb.putpalette(pal)
        px = rgb.load()
        ap = alpha.load()
        for y in range(rgb.height):
            for x in range(rgb.width):
                if ap[x, y] == 0:
                    px[x, y] = 255
        rgb.info["transparency"] = 255
        out.append(rgb)
    out[0].save(path, save_all=True, append_images=out[1:], duration=ms, loop=0, transparency=255, disposal=2,
                optimize=False)


def write_all(out):
    img = out + "/"
    for name in ANIMATIONS:
        for i in range(FRAMES):
            save(title_frame(name, i / (FRAMES - 1)), img + f"gif/{name}{i + 1}.png", palette=True)
    loading_gif(img + "gif/loading.gif")
    playing_gif(img + "video_play-icon.gif")

"""Full-screen backgrounds: the six sign-in / home pictures and the lesson screens' backdrops.

Everything soft is drawn at a quarter of the size and enlarged: blurred light needs no detail, and
the smooth result keeps the PNG files small."""

import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import (ACCENT, CYAN, DARK1, DARK2, DARK3, GOLD, LIME, bokeh, linear_gradient, radial_gradient, save,
                    save_fast_decoding)

FULL = (1920, 1080)
Q = (480, 270)  # working size of the soft layers


def spot(size, cx, cy, r, color, alpha):
    return radial_gradient(size, (cx, cy), r, [(0, (*color, alpha)), (0.55, (*color, alpha // 3)), (1, (*color, 0))])


def waves(size, color, count, seed, amplitude=28, alpha=34, y0=0.55):
    """Layered translucent ribbons that sweep across the picture."""
    rnd = random.Random(seed)
    w, h = size
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    for i in range(count):
        band = Image.new("RGBA", size, (0, 0, 0, 0))
        d = ImageDraw.Draw(band)
        phase, freq = rnd.uniform(0, 6.28), rnd.uniform(1.2, 2.2)
        base = h * (y0 + 0.07 * i)
        thick = rnd.uniform(10, 26)
        top = [(x, base + amplitude * math.sin(phase + freq * x / w * 6.28) - 0.18 * x * (i % 2 * 2 - 1) * 0.3)
               for x in range(0, w + 4, 4)]
        bottom = [(x, y + thick + 8 * math.sin(phase * 2 + x / w * 9)) for x, y in reversed(top)]
        d.polygon(top + bottom, fill=(*color, alpha))
        d.line(top, fill=(*color, min(255, alpha * 3)), width=1)
        layer = Image.alpha_composite(layer, band)
    return layer.filter(ImageFilter.GaussianBlur(0.8))


def rings(size, items):
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for cx, cy, r, color, alpha, width in items:
        d.ellipse([cx - r, cy - r, cx + r, cy + r], outline=(*color, alpha), width=width)
    return layer.filter(ImageFilter.GaussianBlur(0.6))


def compose(base, layers):
    img = base
    for layer in layers:
        img = Image.alpha_composite(img, layer.resize(FULL, Image.BICUBIC) if layer.size != FULL else layer)
    return img.convert("RGB")


HOME_MOODS = [
    # (gradient stops, angle, light spots [(x, y, r, colour, alpha)], bokeh colours, wave colour)
    ([(0, (16, 32, 34)), (0.55, (30, 52, 50)), (1, (60, 28, 44))], 35,
     [(380, 210, 260, (67, 246, 213), 70), (90, 40, 200, (255, 56, 84), 60)],
     [(255, 120, 140), (67, 246, 213), (255, 255, 255)], CYAN),
    ([(0, (44, 24, 38)), (0.5, (62, 40, 52)), (1, (24, 40, 44))], 120,
     [(100, 230, 230, (255, 112, 96), 80), (400, 60, 160, (255, 199, 56), 45)],
     [(255, 180, 120), (255, 90, 110), (255, 235, 200)], (255, 140, 120)),
    ([(0, (10, 36, 44)), (0.6, (18, 70, 74)), (1, (14, 30, 36))], 70,
     [(300, 120, 240, (30, 249, 255), 60), (60, 250, 150, (114, 255, 169), 50)],
     [(110, 255, 220), (30, 249, 255), (220, 255, 250)], (114, 255, 169)),
    ([(0, (28, 26, 58)), (0.5, (46, 40, 84)), (1, (20, 44, 60))], 20,
     [(360, 200, 220, (150, 110, 255), 70), (120, 40, 180, (67, 246, 213), 45)],
     [(180, 150, 255), (120, 230, 255), (255, 200, 240)], (170, 150, 255)),
    ([(0, (20, 40, 30)), (0.55, (38, 62, 46)), (1, (30, 43, 42))], 150,
     [(120, 80, 240, (217, 255, 16), 45), (420, 240, 200, (255, 199, 56), 55)],
     [(255, 215, 120), (217, 255, 16), (255, 250, 220)], (200, 240, 90)),
    ([(0, (18, 30, 54)), (0.5, (34, 50, 74)), (1, (60, 34, 40))], 60,
     [(420, 60, 220, (255, 111, 131), 65), (80, 200, 200, (30, 249, 255), 45)],
     [(255, 130, 130), (140, 200, 255), (255, 240, 230)], (255, 130, 150)),
]


def home_bg(index):
    stops, angle, spots, colors, wave = HOME_MOODS[index]
    base = linear_gradient(FULL, stops, angle)
    layers = [spot(Q, *s) for s in spots]
    layers.append(waves(Q, wave, 3, seed=index * 7 + 1, amplitude=18, alpha=22, y0=0.58 + 0.04 * (index % 3)))
    layers.append(bokeh(Q, 16, colors, 10, 34, seed=index * 13 + 5, blur=3, alpha=(18, 60)))
    layers.append(bokeh(Q, 26, colors, 2, 7, seed=index * 17 + 3, blur=1.2, alpha=(40, 120)))
    rnd = random.Random(index)
    layers.append(rings(Q, [(rnd.uniform(300, 460), rnd.uniform(20, 250), rnd.uniform(60, 120), (255, 255, 255), 22, 1),
                            (rnd.uniform(40, 200), rnd.uniform(180, 260), rnd.uniform(30, 70), colors[0], 30, 1)]))
    # A darker left side keeps the frosted panel and its white text readable.
    layers.append(linear_gradient(Q, [(0, (0, 0, 0, 70)), (0.45, (0, 0, 0, 0))], 0))
    return compose(base, layers)


def ppt_bg():
    base = linear_gradient(FULL, [(0, DARK2), (0.6, DARK1), (1, (22, 30, 30))], 90)
    grid = Image.new("RGBA", FULL, (0, 0, 0, 0))
    d = ImageDraw.Draw(grid)
    for x in range(0, 1920, 60):
        d.line([(x, 0), (x, 1080)], fill=(255, 255, 255, 7))
    for y in range(0, 1080, 60):
        d.line([(0, y), (1920, y)], fill=(255, 255, 255, 7))
    layers = [spot(Q, 60, 20, 200, CYAN, 40), spot(Q, 440, 260, 200, ACCENT, 30), grid,
              linear_gradient(Q, [(0, (67, 246, 213, 40)), (0.12, (67, 246, 213, 0))], 90)]
    return compose(base, layers)


def exercise_bg():
    base = linear_gradient(FULL, [(0, (40, 58, 44)), (0.65, (33, 46, 40)), (1, (26, 36, 34))], 90)
    layers = [spot(Q, 240, 40, 260, LIME, 36), spot(Q, 30, 260, 180, CYAN, 28),
              bokeh(Q, 18, [LIME, (255, 255, 255), CYAN], 2, 6, seed=41, blur=1.0, alpha=(30, 90))]
    sketch = Image.new("RGBA", FULL, (0, 0, 0, 0))
    d = ImageDraw.Draw(sketch)
    ink = (230, 255, 200, 26)
    # An open exercise book and a pencil, drawn faintly like chalk on a board.
    cx, cy = 960, 660
    for side in (-1, 1):
        d.line([(cx, cy - 170), (cx + side * 330, cy - 200), (cx + side * 330, cy + 150), (cx, cy + 180)],
               fill=ink, width=4, joint="curve")
        for i in range(6):
            y = cy - 120 + i * 48
            d.line([(cx + side * 40, y + 4), (cx + side * 290, y - 14)], fill=ink, width=3)
    d.line([(cx, cy - 170), (cx, cy + 180)], fill=ink, width=4)
    d.line([(1390, 820), (1600, 560)], fill=ink, width=18)
    d.polygon([(1380, 832), (1396, 842), (1374, 860)], fill=ink)
    layers.append(sketch)
    return compose(base, layers)


def answer_bg():
    base = linear_gradient(FULL, [(0, (18, 46, 48)), (0.5, DARK1), (1, (20, 26, 30))], 110)
    layers = [spot(Q, 330, 60, 260, CYAN, 46), spot(Q, 470, 270, 200, (114, 255, 169), 26),
              spot(Q, 0, 270, 160, ACCENT, 24),
              waves(Q, CYAN, 3, seed=9, amplitude=12, alpha=18, y0=0.72),
              bokeh(Q, 22, [CYAN, (255, 255, 255), (114, 255, 169)], 2, 6, seed=77, blur=1.0, alpha=(30, 90))]
    return compose(base, layers)


def answer_end():
    """Light rays and confetti over the ranking; mostly transparent, it pulses on a dark layer."""
    w, h = Q
    rays = Image.new("RGBA", Q, (0, 0, 0, 0))
    d = ImageDraw.Draw(rays)
    cx, cy = w / 2, h * 0.36
    for i in range(18):
        a0 = math.radians(i * 20)
        a1 = a0 + math.radians(9)
        d.polygon([(cx, cy), (cx + 700 * math.cos(a0), cy + 700 * math.sin(a0)),
                   (cx + 700 * math.cos(a1), cy + 700 * math.sin(a1))], fill=(255, 225, 140, 40))
    rays = rays.filter(ImageFilter.GaussianBlur(2))
    fade = radial_gradient(Q, (cx, cy), 300, [(0, (0, 0, 0, 255)), (1, (0, 0, 0, 0))]).getchannel("A")
    rays.putalpha(ImageChops.multiply(rays.getchannel("A"), fade))
    glow = spot(Q, cx, cy, 170, (255, 214, 120), 110)
    img = Image.alpha_composite(glow, rays).resize(FULL, Image.BICUBIC)
    confetti = Image.new("RGBA", FULL, (0, 0, 0, 0))
    cd = ImageDraw.Draw(confetti)
    rnd = random.Random(5)
    colors = [ACCENT, CYAN, GOLD, LIME, (255, 255, 255), (150, 120, 255)]
    for _ in range(150):
        x, y = rnd.uniform(0, 1920), rnd.uniform(0, 1080)
        col = (*rnd.choice(colors), rnd.randint(140, 230))
        ang = rnd.uniform(0, math.pi)
        ln, wd = rnd.uniform(8, 20), rnd.uniform(3, 7)
        dx, dy = math.cos(ang) * ln / 2, math.sin(ang) * ln / 2
        nx, ny = -math.sin(ang) * wd / 2, math.cos(ang) * wd / 2
        if rnd.random() < 0.3:
            cd.ellipse([x - wd, y - wd, x + wd, y + wd], fill=col)
        else:
            cd.polygon([(x - dx - nx, y - dy - ny), (x + dx - nx, y + dy - ny), (x + dx + nx, y + dy + ny),
                        (x - dx + nx, y - dy + ny)], fill=col)
    return Image.alpha_composite(img, confetti.filter(ImageFilter.GaussianBlur(0.5)))


def write_all(out):
    img = out + "/"
    names = ["home_bg.png"] + [f"home_bg_{i}.png" for i in range(1, 6)]
    for i, name in enumerate(names):
        save_fast_decoding(home_bg(i), img + name)
    save_fast_decoding(ppt_bg(), img + "ppt_bg.png")
    save_fast_decoding(exercise_bg(), img + "exercise_bg.png")
    save_fast_decoding(answer_bg(), img + "answer_bg.png")
    save(answer_end(), img + "answer_end.png", palette=True)

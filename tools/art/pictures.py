"""Logos, badges, buttons and the illustrations of the quiz and ranking screens."""

import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import (ACCENT, ACCENT_LIGHT, CYAN, DARK1, DARK3, GOLD, GREEN_OK, LIME, RED_BAD, WHITE, Canvas, font,
                    glow, linear_gradient, pad, radial_gradient, save, shadow, shape_mask)


def gradient_fill(c, painter, stops, angle=90):
    """Fills the shape painted on a mask with a gradient."""
    mask = shape_mask(c.img.size, painter)
    c.fill_masked(mask, linear_gradient(c.img.size, stops, angle))


def mark(c, x, y, size):
    """The Quorin mark: a rounded square with a play notch and a speech tail (two teachers, one class)."""
    s = size
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(x, y, x + s, y + s), radius=c.s(s * 0.28), fill=255),
                  [(0, ACCENT_LIGHT), (1, ACCENT)], 45)
    c.polygon([(x + s * 0.40, y + s * 0.30), (x + s * 0.72, y + s * 0.5), (x + s * 0.40, y + s * 0.70)], WHITE)
    c.circle(x + s * 0.86, y + s * 0.16, s * 0.11, fill=(*CYAN, 255))


def quorin_logo():
    c = Canvas(502, 138)
    mark(c, 8, 21, 96)
    c.text(128, 64, "Quorin", 70, WHITE, anchor="lm")
    c.text(132, 114, "双 师 课 堂", 24, (255, 255, 255, 200), bold=False, anchor="lm")
    return c.result()


def lesson_logo():
    c = Canvas(630, 284)
    mark(c, 30, 74, 136)
    c.text(196, 130, "Quorin", 96, (255, 255, 255, 235), anchor="lm")
    c.text(202, 208, "双师课堂 · 精品课程", 34, (255, 255, 255, 190), bold=False, anchor="lm")
    return shadow(c.result(), 6, (0, 3), 0.5)


def user_head():
    c = Canvas(268, 268)
    gradient_fill(c, lambda d: d.ellipse(c.box(0, 0, 268, 268), fill=255), [(0, (94, 120, 116)), (1, DARK3)], 60)
    # A teacher's bust: head, hair, collar.
    body = lambda d: (d.ellipse(c.box(54, 170, 214, 330), fill=255), )
    mask = shape_mask(c.img.size, body)
    circle = shape_mask(c.img.size, lambda d: d.ellipse(c.box(0, 0, 268, 268), fill=255))
    c.fill_masked(ImageChops.multiply(mask, circle), linear_gradient(c.img.size, [(0, CYAN), (1, (40, 170, 160))], 90))
    c.circle(134, 116, 50, fill=(255, 226, 204, 255))
    c.draw.pieslice(c.box(82, 60, 186, 164), 180, 360, fill=(60, 52, 56, 255))
    c.polygon([(112, 170), (134, 204), (156, 170)], WHITE)
    return c.result()


def toast_bg(width):
    c = Canvas(width, 182)
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(4, 4, width - 4, 178), radius=c.s(40), fill=255),
                  [(0, (47, 61, 58, 235)), (1, (30, 43, 42, 235))], 90)
    c.rrect(4, 4, width - 4, 178, 40, outline=(*CYAN, 120), width=2)
    c.rrect(40, 6, width - 40, 8, 1, fill=(*CYAN, 150))
    return c.result()


def complete_stamp():
    c = Canvas(152, 120)
    ink = (*ACCENT, 230)
    c.circle(76, 60, 54, outline=ink, width=5)
    c.circle(76, 60, 44, outline=ink, width=2)
    c.rrect(14, 44, 138, 78, 6, fill=(255, 255, 255, 235), outline=ink, width=4)
    c.text(76, 60, "已完成", 27, ink)
    img = c.result().rotate(-14, resample=Image.BICUBIC, expand=False)
    # A stamp never inks evenly: thin the ink in soft patches.
    patches = radial_gradient(img.size, (40, 30), 160, [(0, (0, 0, 0, 255)), (0.6, (0, 0, 0, 210)), (1, (0, 0, 0, 180))])
    img.putalpha(ImageChops.multiply(img.getchannel("A"), patches.getchannel("A")))
    return img


def pepper():
    """A chili: a tapered, curved pod built from overlapping discs, with a green cap."""
    c = Canvas(60, 60)
    pod = Image.new("L", c.img.size, 0)
    d = ImageDraw.Draw(pod)
    for i in range(60):
        t = i / 59
        x = (1 - t) ** 2 * 26 + 2 * (1 - t) * t * 44 + t * t * 18
        y = (1 - t) ** 2 * 20 + 2 * (1 - t) * t * 34 + t * t * 56
        r = 11 * (1 - t) + 1.5 * t
        d.ellipse(c.box(x - r, y - r, x + r, y + r), fill=255)
    c.fill_masked(pod, linear_gradient(c.img.size, [(0, (255, 92, 92)), (1, (196, 18, 40))], 45))
    c.line([(22, 22), (24, 34)], 3, (255, 255, 255, 120))
    c.polygon([(14, 16), (26, 10), (38, 16), (30, 20), (26, 17), (20, 20)], (72, 172, 64, 255))
    c.line([(26, 12), (32, 3)], 3.5, (60, 140, 50, 255))
    return c.result()


def medal(place):
    """A podium medal: ribbon, metal disc with a laurel ring and the place number."""
    metals = {1: [(255, 232, 130), (232, 168, 30)], 2: [(245, 248, 252), (160, 172, 186)],
              3: [(250, 196, 150), (190, 110, 60)]}
    ribbons = {1: ACCENT, 2: (67, 160, 246), 3: (80, 200, 140)}
    c = Canvas(200, 190)
    rib = ribbons[place]
    c.polygon([(62, 0), (92, 0), (112, 80), (84, 84)], (*rib, 255))
    c.polygon([(138, 0), (108, 0), (88, 80), (116, 84)], (*[max(0, v - 40) for v in rib], 255))
    hi, lo = metals[place]
    disc = lambda d: d.ellipse(c.box(40, 60, 160, 180), fill=255)
    c.fill_masked(shape_mask(c.img.size, disc), linear_gradient(c.img.size, [(0, hi), (1, lo)], 60))
    c.circle(100, 120, 48, outline=(255, 255, 255, 170), width=3)
    for side in (-1, 1):
        for i in range(6):
            a = math.radians(120 + i * 22) if side < 0 else math.radians(60 - i * 22)
            x, y = 100 + 40 * math.cos(a), 124 + 40 * math.sin(a)
            c.circle(x, y, 4.5, fill=(255, 255, 255, 120))
    c.text(100, 118, str(place), 58, (*[max(0, v - 90) for v in lo], 255))
    return shadow(c.result(), 4, (0, 4), 0.45)


def next_course():
    c = Canvas(640, 160)
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(8, 8, 632, 148), radius=c.s(70), fill=255),
                  [(0, ACCENT_LIGHT), (1, ACCENT)], 0)
    c.rrect(40, 14, 600, 16, 1, fill=(255, 255, 255, 90))
    c.text(300, 76, "下一环节", 54, WHITE)
    c.line([(448, 78), (500, 78)], 6, WHITE)
    c.line([(480, 58), (500, 78), (480, 98)], 6, WHITE)
    return shadow(c.result(), 6, (0, 6), 0.4)


def answer_finish():
    """The ranking's title ribbon, drawn at the size it is shown."""
    c = Canvas(760, 170)
    gold = [(0, (255, 226, 120)), (1, (240, 160, 30))]
    for side in (-1, 1):
        x = 380 + side * 300
        c.polygon([(x, 60), (x + side * 80, 56), (x + side * 56, 96), (x + side * 80, 136), (x, 132)], (200, 40, 66, 255))
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(90, 40, 670, 150), radius=c.s(24), fill=255),
                  [(0, ACCENT_LIGHT), (1, (214, 30, 64))], 90)
    c.rrect(100, 50, 660, 140, 18, outline=(255, 255, 255, 120), width=2)
    gradient_fill(c, lambda d: d.polygon(c.pts([(380, 0), (392, 26), (420, 28), (398, 44), (406, 70), (380, 56),
                                                  (354, 70), (362, 44), (340, 28), (368, 26)]), fill=255), gold, 90)
    c.text(380, 97, "答题排行榜", 58, WHITE)
    return glow(c.result(), 10, GOLD, 0.5)


def result_mark(right):
    c = Canvas(806, 340)
    color = CYAN if right else RED_BAD
    dark = (16, 60, 56) if right else (90, 18, 30)
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(150, 100, 760, 250), radius=c.s(75), fill=255),
                  [(0, (*dark, 235)), (1, (*DARK1, 235))], 0)
    c.rrect(150, 100, 760, 250, 75, outline=(*color, 255), width=4)
    c.circle(170, 175, 125, fill=(*color, 255))
    c.circle(170, 175, 106, outline=(255, 255, 255, 160), width=4)
    if right:
        c.line([(112, 178), (156, 222), (232, 134)], 24, DARK1)
    else:
        c.line([(126, 131), (214, 219)], 24, WHITE)
        c.line([(214, 131), (126, 219)], 24, WHITE)
    c.text(520, 172, "回答正确" if right else "回答错误", 84, WHITE)
    return glow(c.result(), 16, color, 0.7)


def timeout_mark():
    """The result mark of a turn whose time ran out: an amber clock, "回答超时", neither right nor wrong."""
    amber = (255, 179, 63)
    c = Canvas(806, 340)
    gradient_fill(c, lambda d: d.rounded_rectangle(c.box(150, 100, 760, 250), radius=c.s(75), fill=255),
                  [(0, (92, 58, 12, 235)), (1, (*DARK1, 235))], 0)
    c.rrect(150, 100, 760, 250, 75, outline=(*amber, 255), width=4)
    c.circle(170, 175, 125, fill=(*amber, 255))
    c.circle(170, 175, 106, outline=(255, 255, 255, 160), width=4)
    # A clock face: the rim and two hands at ten past the hour, drawn in the dark of the pill.
    c.circle(170, 175, 66, outline=(*DARK1, 255), width=14)
    c.line([(170, 175), (170, 132)], 14, DARK1)
    c.line([(170, 175), (204, 196)], 14, DARK1)
    c.text(520, 172, "回答超时", 84, WHITE)
    return glow(c.result(), 16, amber, 0.7)


def selected_side(left):
    """Brackets on both sides of the current student's card."""
    c = Canvas(72, 300)
    for i, alpha in enumerate((255, 150, 70)):
        x = 54 - i * 18
        c.line([(x - 22, 110), (x, 150), (x - 22, 190)], 7, (*CYAN, alpha))
    img = glow(c.result(), 6, CYAN, 0.6)
    return img if left else img.transpose(Image.FLIP_LEFT_RIGHT)


def alarm_clock():
    c = Canvas(470, 516)
    for side in (-1, 1):
        c.circle(235 + side * 125, 120, 62, fill=(*LIME, 255))
        c.line([(235 + side * 120, 420), (235 + side * 170, 490)], 22, (60, 70, 60, 255))
    gradient_fill(c, lambda d: d.ellipse(c.box(45, 90, 425, 470), fill=255), [(0, ACCENT_LIGHT), (1, ACCENT)], 60)
    c.circle(235, 280, 156, fill=(255, 250, 240, 255))
    for i in range(12):
        a = math.radians(i * 30)
        r0 = 130 if i % 3 else 118
        c.line([(235 + r0 * math.cos(a), 280 + r0 * math.sin(a)), (235 + 142 * math.cos(a), 280 + 142 * math.sin(a))],
               8 if i % 3 == 0 else 5, (60, 70, 64, 255))
    c.line([(235, 280), (235, 176)], 14, (60, 70, 64, 255))
    c.line([(235, 280), (306, 320)], 12, (60, 70, 64, 255))
    c.circle(235, 280, 14, fill=(*ACCENT, 255))
    c.rrect(215, 56, 255, 96, 8, fill=(60, 70, 64, 255))
    return shadow(c.result(), 10, (0, 10), 0.4)


def version_bg():
    """A rocket lifting off through clouds: the update dialog's corner picture."""
    c = Canvas(394, 274)
    for cx, cy, r, a in ((90, 230, 60, 200), (160, 250, 70, 230), (250, 235, 64, 210), (320, 250, 60, 190)):
        c.circle(cx, cy, r, fill=(255, 255, 255, a))
    body = lambda d: d.polygon(c.pts([(250, 30), (284, 70), (284, 150), (216, 150), (216, 70)]), fill=255)
    c.fill_masked(shape_mask(c.img.size, body), linear_gradient(c.img.size, [(0, WHITE), (1, (200, 214, 214))], 0))
    c.polygon([(250, 30), (284, 70), (216, 70)], (*ACCENT, 255))
    c.circle(250, 100, 16, fill=(*CYAN, 255), outline=(60, 70, 64, 255), width=4)
    c.polygon([(216, 110), (190, 160), (216, 150)], (*ACCENT, 255))
    c.polygon([(284, 110), (310, 160), (284, 150)], (*ACCENT, 255))
    flame = lambda d: d.polygon(c.pts([(226, 152), (274, 152), (250, 222)]), fill=255)
    c.fill_masked(shape_mask(c.img.size, flame), linear_gradient(c.img.size, [(0.5, GOLD), (0.8, ACCENT)], 90))
    img = c.result().rotate(18, resample=Image.BICUBIC, center=(250, 140))
    return glow(img, 8, CYAN, 0.3)


def balloons():
    c = Canvas(229, 419)
    for cx, cy, col in ((70, 110, ACCENT), (160, 90, CYAN), (115, 180, GOLD)):
        c.line([(cx, cy + 70), (cx + (115 - cx) * 0.3, cy + 160), (114, 410)], 2.5, (255, 255, 255, 200))
        grad = radial_gradient(c.img.size, (c.s(cx - 18), c.s(cy - 22)), c.s(90), [(0, WHITE), (0.25, col), (1, col)])
        c.fill_masked(shape_mask(c.img.size, lambda d, cx=cx, cy=cy: d.ellipse(c.box(cx - 50, cy - 62, cx + 50,
                                                                                     cy + 62), fill=255)), grad)
        c.polygon([(cx - 8, cy + 72), (cx + 8, cy + 72), (cx, cy + 60)], (*col, 255))
    return c.result()


def pennant():
    c = Canvas(156, 325)
    c.line([(40, 20), (40, 320)], 8, (230, 230, 230, 255))
    c.circle(40, 16, 10, fill=(*GOLD, 255))
    flag = lambda d: d.polygon(c.pts([(44, 30), (150, 60), (44, 130)]), fill=255)
    c.fill_masked(shape_mask(c.img.size, flag), linear_gradient(c.img.size, [(0, ACCENT_LIGHT), (1, ACCENT)], 0))
    c.text(78, 80, "赞", 40, WHITE)
    return c.result()


def trophy():
    c = Canvas(192, 181)
    gold = [(0, (255, 236, 140)), (1, (226, 150, 20))]
    for side in (-1, 1):
        c.arc(96 + side * 58, 56, 22, 90 if side > 0 else 180, 270 if side < 0 else 450, 9, (236, 170, 40, 255))
    gradient_fill(c, lambda d: d.chord(c.box(40, -20, 152, 110), 0, 180, fill=255), gold, 0)
    c.polygon([(86, 100), (106, 100), (112, 140), (80, 140)], (226, 150, 20, 255))
    c.rrect(52, 140, 140, 172, 6, fill=(*DARK3, 255))
    c.rrect(62, 148, 130, 164, 3, fill=(*GOLD, 255))
    c.text(96, 46, "1", 42, (255, 255, 255, 230))
    return c.result()


def star_burst():
    c = Canvas(271, 268)

    def star(cx, cy, r, stops):
        pts = []
        for i in range(10):
            a = math.radians(-90 + i * 36)
            rr = r if i % 2 == 0 else r * 0.45
            pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
        gradient_fill(c, lambda d: d.polygon(c.pts(pts), fill=255), stops, 90)

    star(140, 140, 110, [(0, (255, 236, 140)), (1, (240, 160, 30))])
    star(46, 50, 30, [(0, WHITE), (1, CYAN)])
    star(236, 230, 24, [(0, WHITE), (1, ACCENT_LIGHT)])
    c.circle(120, 130, 8, fill=(60, 50, 40, 255))
    c.circle(160, 130, 8, fill=(60, 50, 40, 255))
    c.arc(140, 146, 20, 20, 160, 6, (60, 50, 40, 255))
    return glow(c.result(), 10, GOLD, 0.5)


def write_all(out):
    img = out + "/"
    save(quorin_logo(), img + "quorin_logo.png")
    save(lesson_logo(), img + "lesson_logo.png")
    save(user_head(), img + "user_head.png")
    save(toast_bg(546), img + "toast_bg.png")
    save(toast_bg(546).resize((546, 182)), img + "toast_bg_long.png")
    save(complete_stamp(), img + "complete_icon.png")
    save(pepper(), img + "red_pepper.png")
    for place in (1, 2, 3):
        save(medal(place), img + f"no_{place}.png")
    save(next_course(), img + "nex_course.png")
    save(answer_finish(), img + "answer_finish.png")
    save(result_mark(True), img + "answer_result_right.png", palette=True)
    save(result_mark(False), img + "answer_result_wrong.png", palette=True)
    save(timeout_mark(), img + "answer_result_timeout.png", palette=True)
    save(selected_side(True), img + "selected_left.png")
    save(selected_side(False), img + "selected_right.png")
    save(alarm_clock(), img + "alarm_clock.png")
    save(version_bg(), img + "version/version_bg.png")
    save(balloons(), img + "end_anima_1.png")
    save(trophy(), img + "end_anima_2.png")
    save(pennant(), img + "end_anima_3.png")
    save(star_burst(), img + "end_anima_4.png")

"""Line icons and small buttons. Each icon is drawn on a 24-unit grid and written at 2x or more of
the size the screens show it at, so it stays crisp on large classroom displays."""

import math

from artlib import (ACCENT, ACCENT_LIGHT, CYAN, DARK1, GREEN_OK, LIME, RED_BAD, WHITE, Canvas,
                    glow, linear_gradient, save, shadow, shape_mask)


class Grid:
    """A Canvas addressed on a square grid of `units` per side."""

    def __init__(self, px, units=24, height_px=None, units_h=None):
        self.k = px / units
        self.c = Canvas(px, height_px or px)

    def p(self, pts):
        return [(x * self.k, y * self.k) for x, y in pts]

    def line(self, pts, w, color=WHITE):
        self.c.line(self.p(pts), w * self.k, color)

    def arc(self, cx, cy, r, a0, a1, w, color=WHITE):
        self.c.arc(cx * self.k, cy * self.k, r * self.k, a0, a1, w * self.k, color)

    def circle(self, cx, cy, r, fill=None, outline=None, w=0):
        self.c.circle(cx * self.k, cy * self.k, r * self.k, fill=fill, outline=outline, width=w * self.k)

    def rrect(self, x0, y0, x1, y1, r, fill=None, outline=None, w=0):
        self.c.rrect(x0 * self.k, y0 * self.k, x1 * self.k, y1 * self.k, r * self.k, fill, outline, w * self.k)

    def poly(self, pts, fill=WHITE):
        self.c.polygon(self.p(pts), fill)

    def done(self):
        return self.c.result()


W = 1.9  # standard stroke on the 24 grid


def cross(px, w=2.2, color=WHITE):
    g = Grid(px)
    g.line([(5, 5), (19, 19)], w, color)
    g.line([(19, 5), (5, 19)], w, color)
    return g.done()


def phone(px_w, px_h):
    g = Grid(px_w, 12, px_h)
    g.rrect(1.2, 0.8, 10.8, 16.2, 2.2, outline=WHITE, w=1.3)
    g.line([(4.6, 3.0), (7.4, 3.0)], 1.0)
    g.circle(6, 13.6, 0.9, fill=WHITE)
    return g.done()


def padlock(px_w, px_h):
    g = Grid(px_w, 12, px_h)
    g.arc(6, 6.2, 3.3, 180, 360, 1.3)
    g.line([(2.7, 6.2), (2.7, 7.6)], 1.3)
    g.line([(9.3, 6.2), (9.3, 7.6)], 1.3)
    g.rrect(0.9, 7.6, 11.1, 16.3, 2.0, outline=WHITE, w=1.3)
    g.line([(6, 10.6), (6, 13.2)], 1.4)
    return g.done()


def location_pin(px):
    g = Grid(px)
    g.arc(12, 9.5, 6.5, 150, 390, W)
    g.line([(6.4, 12.8), (12, 21.5), (17.6, 12.8)], W)
    g.circle(12, 9.5, 2.4, outline=WHITE, w=W)
    return g.done()


def power_button(px):
    g = Grid(px)
    grad = linear_gradient((g.c.img.width, g.c.img.height), [(0, ACCENT_LIGHT), (1, ACCENT)], 45)
    mask = shape_mask(g.c.img.size, lambda d: d.ellipse([g.c.s(0.5 * g.k)] * 2 + [g.c.s(23.5 * g.k)] * 2, fill=255))
    g.c.fill_masked(mask, grad)
    g.arc(12, 12.6, 5.6, 300, 600, 2.0)
    g.line([(12, 5.6), (12, 11.6)], 2.0)
    return shadow(g.done(), 3, (0, 2), 0.35)


def chevron_arrow(px, color=ACCENT):
    g = Grid(px)
    g.circle(12, 12, 11, fill=(*color, 36))
    g.line([(7, 12), (16.5, 12)], 2.4, color)
    g.line([(12.5, 7.5), (17, 12), (12.5, 16.5)], 2.4, color)
    return g.done()


def play_triangle(g, cx, cy, size, color=WHITE):
    r = size / 2
    g.poly([(cx - r * 0.75, cy - r), (cx + r, cy), (cx - r * 0.75, cy + r)], color)


def round_media_button(px, kind, pause=False):
    """The big play / pause mark over the video: a dark glass disc with a cyan rim."""
    g = Grid(px)
    g.circle(12, 12, 11.2, fill=(20, 28, 27, 150), outline=(*CYAN, 230), w=0.8)
    if pause:
        g.rrect(8.4, 7.2, 10.6, 16.8, 0.8, fill=WHITE)
        g.rrect(13.4, 7.2, 15.6, 16.8, 0.8, fill=WHITE)
    else:
        g.poly([(9.5, 7.2), (17.0, 12), (9.5, 16.8)], WHITE)
    return glow(g.done(), px / 40, CYAN, 0.5)


def clock(px, color=WHITE):
    g = Grid(px)
    g.circle(12, 12, 8.6, outline=color, w=W)
    g.line([(12, 7.5), (12, 12), (15.2, 14)], W, color)
    return g.done()


def brush(px, tip=None):
    """A marker pen at 45 degrees; `tip` colours the nib and a swatch below it."""
    g = Grid(px)
    body = [(15.5, 3.5), (20.5, 8.5), (10, 19), (5, 14)]
    g.poly(body, (255, 255, 255, 255) if tip else (0, 0, 0, 0))
    if not tip:
        g.line(body + [body[0]], W)
    else:
        g.poly([(15.5, 3.5), (20.5, 8.5), (18.5, 10.5), (13.5, 5.5)], (*tip, 255))
    g.poly([(5, 14), (10, 19), (4.4, 21.3), (2.7, 19.6)], (*(tip or WHITE), 255))
    return g.done()


def eraser(px):
    g = Grid(px)
    g.line([(9.5, 20), (20.5, 20)], W)
    g.line([(14.2, 4.5), (20.6, 10.9), (11.5, 20), (7.6, 20), (3.8, 16.2), (14.2, 4.5)], W)
    g.line([(8.4, 10.4), (14.6, 16.6)], W)
    return g.done()


def broom(px):
    """Clear the board: a sweep of the brush over a dotted area."""
    g = Grid(px)
    g.line([(19.5, 3), (13.2, 10.8)], W)
    g.poly([(11.0, 9.0), (16.6, 13.6), (13.2, 21), (3.2, 13.0)], WHITE)
    g.line([(7.6, 15.6), (10.2, 17.6)], 1.1, (40, 50, 50, 255))
    g.line([(9.8, 13.4), (12.4, 15.4)], 1.1, (40, 50, 50, 255))
    return g.done()


def skip(px, forward=True):
    g = Grid(px)
    f = (lambda x: x) if forward else (lambda x: 24 - x)
    g.poly([(f(5), 6), (f(15), 12), (f(5), 18)])
    g.line([(f(18.5), 6.5), (f(18.5), 17.5)], 2.4)
    return g.done()


def list_icon(px):
    g = Grid(px)
    for y in (6.5, 12, 17.5):
        g.circle(5, y, 1.4, fill=WHITE)
        g.line([(9, y), (20, y)], W)
    return g.done()


def grid_dots(px):
    g = Grid(px)
    for x in (6.5, 17.5):
        for y in (6.5, 17.5):
            g.rrect(x - 3.6, y - 3.6, x + 3.6, y + 3.6, 1.6, outline=WHITE, w=W)
    return g.done()


def stopwatch(px):
    g = Grid(px)
    g.circle(12, 13.5, 7.8, outline=WHITE, w=W)
    g.line([(10, 3), (14, 3)], W)
    g.line([(12, 3), (12, 5.6)], W)
    g.line([(18.2, 6.4), (19.6, 5.0)], W)
    g.line([(12, 13.5), (12, 9.4)], W)
    return g.done()


def back_arrow(px):
    g = Grid(px)
    g.line([(10, 5.5), (4, 11.5), (10, 17.5)], W)
    g.line([(4.5, 11.5), (14, 11.5)], W)
    g.arc(14, 15.5, 4, 270, 450, W)
    g.line([(14, 19.5), (11, 19.5)], W)
    return g.done()


def film(px):
    g = Grid(px)
    g.rrect(3, 5, 21, 19, 2.6, outline=WHITE, w=W)
    g.poly([(10, 9), (15.5, 12), (10, 15)])
    return g.done()


def presentation(px):
    g = Grid(px)
    g.line([(2.5, 4.5), (21.5, 4.5)], W)
    g.rrect(4, 4.5, 20, 15.5, 1.2, outline=WHITE, w=W)
    g.line([(12, 15.5), (12, 18)], W)
    g.line([(8.5, 21), (12, 18), (15.5, 21)], W)
    g.line([(8, 12), (11, 9), (13.2, 11), (16, 8)], 1.5)
    return g.done()


def pause_bars(px, color=WHITE):
    g = Grid(px)
    g.rrect(6.5, 5, 9.9, 19, 1.2, fill=color)
    g.rrect(14.1, 5, 17.5, 19, 1.2, fill=color)
    return g.done()


def play_only(px, color=WHITE):
    g = Grid(px)
    g.poly([(7.5, 4.8), (19.2, 12), (7.5, 19.2)], color)
    return g.done()


def timer_button(px, symbol):
    """The countdown panel's 62-unit round buttons."""
    g = Grid(px)
    bright = symbol in ("play", "pause")
    if bright:
        g.circle(12, 12, 11.2, fill=(*LIME, 255))
        ink = (58, 72, 40, 255)
    else:
        g.circle(12, 12, 11.2, fill=(255, 255, 255, 46), outline=(255, 255, 255, 150), w=0.7)
        ink = WHITE
    if symbol == "plus":
        g.line([(7, 12), (17, 12)], 2.2, ink)
        g.line([(12, 7), (12, 17)], 2.2, ink)
    elif symbol == "minus":
        g.line([(7, 12), (17, 12)], 2.2, ink)
    elif symbol == "play":
        g.poly([(9.6, 7), (17.4, 12), (9.6, 17)], ink)
    elif symbol == "pause":
        g.rrect(8.2, 7.2, 10.6, 16.8, 0.8, fill=ink)
        g.rrect(13.4, 7.2, 15.8, 16.8, 0.8, fill=ink)
    elif symbol == "reset":
        g.arc(12, 12, 5.2, 200, 480, 2.0, ink)
        g.poly([(5.2, 6.6), (9.6, 8.6), (5.6, 11.4)], ink)
    return shadow(g.done(), 2, (0, 2), 0.3)


def bell(px, color=LIME):
    g = Grid(px)
    g.arc(12, 11, 6, 180, 360, W, color)
    g.line([(6, 11), (6, 15), (4.5, 17), (19.5, 17), (18, 15), (18, 11)], W, color)
    g.arc(12, 18.5, 2.2, 0, 180, W, color)
    g.circle(12, 3.8, 1.2, fill=color)
    return g.done()


def status_mark(px, ok):
    g = Grid(px)
    color = GREEN_OK if ok else RED_BAD
    g.circle(12, 12, 11, fill=(*color, 255))
    if ok:
        g.line([(6.8, 12.4), (10.6, 16.0), (17.4, 8.6)], 2.8, DARK1)
    else:
        g.line([(8, 8), (16, 16)], 2.8, WHITE)
        g.line([(16, 8), (8, 16)], 2.8, WHITE)
    return g.done()


def small_alarm(px_w, px_h):
    g = Grid(px_w, 17, px_h)
    g.circle(8.5, 11.5, 6.6, outline=(*CYAN, 255), w=1.5)
    g.line([(8.5, 8.2), (8.5, 11.8), (10.8, 13.2)], 1.4, CYAN)
    g.arc(3.4, 4.6, 2.2, 180, 300, 1.4, CYAN)
    g.arc(13.6, 4.6, 2.2, 240, 360, 1.4, CYAN)
    g.line([(4.2, 18.2), (3.2, 19.3)], 1.4, CYAN)
    g.line([(12.8, 18.2), (13.8, 19.3)], 1.4, CYAN)
    return g.done()


def pen_cursor(px):
    """The drawing cursor: the nib sits in the top-left corner, where the pointer is."""
    g = Grid(px)
    body = [(1.0, 1.0), (7.2, 3.0), (21.5, 17.3), (17.3, 21.5), (3.0, 7.2)]
    g.poly(body, (255, 255, 255, 255))
    g.line(body + [body[0]], 1.0, DARK1)
    g.poly([(1.0, 1.0), (4.6, 2.2), (2.2, 4.6)], (*ACCENT, 255))
    g.line([(7.2, 3.0), (3.0, 7.2)], 1.0, DARK1)
    return g.done()


def eraser_cursor(px):
    g = Grid(px)
    block = [(1.0, 7.0), (7.0, 1.0), (22.0, 16.0), (16.0, 22.0)]
    g.poly(block, (255, 255, 255, 255))
    g.poly([(1.0, 7.0), (7.0, 1.0), (11.0, 5.0), (5.0, 11.0)], (*ACCENT_LIGHT, 255))
    g.line(block + [block[0]], 1.0, DARK1)
    return g.done()


def list_button(px_w, px_h, kind):
    """The catalog panel's three buttons: a soft rounded tile with a white glyph."""
    g = Grid(px_w, 22, px_h)
    g.rrect(0.6, 0.6, 21.4, 19.4, 5, fill=(255, 255, 255, 28), outline=(255, 255, 255, 60), w=0.5)
    if kind == "close":
        g.line([(7, 6), (15, 14)], 1.8)
        g.line([(15, 6), (7, 14)], 1.8)
    else:
        fwd = kind == "next"
        f = (lambda x: x) if fwd else (lambda x: 22 - x)
        g.poly([(f(6.5), 5.5), (f(13.5), 10), (f(6.5), 14.5)])
        g.line([(f(15.5), 5.8), (f(15.5), 14.2)], 1.9)
    return g.done()


def write_all(out):
    img = out + "/"
    save(cross(64), img + "close.png")
    save(cross(40), img + "time_close.png")
    save(cross(40), img + "version/version_close.png")
    save(phone(48, 68), img + "phone_icon.png")
    save(padlock(48, 68), img + "clock_icon.png")
    save(location_pin(64), img + "school_location_icon.png")
    save(power_button(108), img + "login_out_icon.png")
    save(chevron_arrow(96), img + "red_arrow_right.png")
    save(round_media_button(240, "play"), img + "video_play_center.png")
    save(round_media_button(240, "pause", pause=True), img + "video_pause_center.png")
    save(clock(40, (255, 255, 255, 170)), img + "video_time.png")
    save(broom(56), img + "clear.png")
    save(brush(56), img + "brush.png")
    save(brush(56), img + "brush_unselected.png")
    for name, color in (("red", (255, 56, 56)), ("yellow", (255, 248, 56)), ("green", (71, 255, 56)),
                        ("blue", (0, 211, 255))):
        save(brush(56, color), img + f"brush_{name}.png")
    save(eraser(56), img + "eraser.png")
    save(skip(56, True), img + "next_video.png")
    save(skip(56, False), img + "previous_video.png")
    save(list_icon(56), img + "lesson_list.png")
    save(grid_dots(56), img + "more_function.png")
    save(stopwatch(56), img + "speed.png")
    save(back_arrow(56), img + "back.png")
    save(film(56), img + "video_function.png")
    save(presentation(56), img + "ppt_function.png")
    save(pause_bars(80), img + "tool_pause.png")
    save(play_only(80), img + "tool_play.png")
    save(pen_cursor(64), img + "board_paint.png")
    save(eraser_cursor(64), img + "board_rubber_handle.png")
    for kind in ("previous", "next", "close"):
        save(list_button(88, 80, kind), img + f"list_{kind}_video.png")
    for name, symbol in (("increase", "plus"), ("decrease", "minus"), ("play", "play"), ("pause", "pause"),
                         ("reset", "reset")):
        save(timer_button(124, symbol), img + f"time_{name}.png")
    save(bell(60), img + "exercise_notification.png")
    save(status_mark(48, True), img + "answer_right.png")
    save(status_mark(48, False), img + "answer_wrong.png")
    save(small_alarm(34, 40), img + "answer_alarm.png")

"""Full-screen backdrops (2272 x 1536 design) and the pictures that cover them."""
import math
import random

import cairo

from . import ground
from .common import (INK, WHITE, CREAM, SKY_TOP, SKY_LOW, GRASS, GRASS_DARK, EARTH, EARTH_DARK, ROCK,
                     WATER, WATER_DARK, ZUMBIT, FOX, GOLD, PINK, blob, ellipse, fill_stroke, label,
                     lighter, darker, mix, poly, radial, set_rgb, smooth_poly, star, vgrad, round_rect,
                     soft_shadow)
from . import creatures

H = 1536.0


def sky(ctx, w, h, top=SKY_TOP, low=SKY_LOW):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, top, low))
    ctx.fill()


def sun(ctx, x, y, r, rays=True):
    if rays:
        ctx.save()
        ctx.translate(x, y)
        for i in range(16):
            ctx.rotate(math.pi / 8)
            poly(ctx, [(0, 0), (r * 6, -r * 0.5), (r * 6, r * 0.5)])
            ctx.set_source(radial(0, 0, r * 6, (1, 0.97, 0.8), (1, 0.97, 0.8), 0.28, 0.0))
            ctx.fill()
        ctx.restore()
    ctx.arc(x, y, r * 1.6, 0, 2 * math.pi)
    ctx.set_source(radial(x, y, r * 1.6, (1, 0.95, 0.6), (1, 0.95, 0.6), 0.6, 0))
    ctx.fill()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    fill_stroke(ctx, radial(x - r * 0.3, y - r * 0.3, r * 1.3, (1, 0.98, 0.75), GOLD, 1, 1), 0)


def cloud(ctx, x, y, s, alpha=0.95):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(s, s)
    parts = [(-60, 10, 45), (-15, -15, 60), (45, 0, 50), (85, 18, 35), (-95, 25, 30)]
    for px, py, r in parts:
        ctx.new_sub_path()
        ctx.arc(px, py, r, 0, 2 * math.pi)
    ctx.rectangle(-95, 20, 180, 35)
    ctx.set_source_rgba(1, 1, 1, alpha)
    ctx.fill()
    ellipse(ctx, 0, 52, 120, 10)
    ctx.set_source_rgba(0.75, 0.85, 0.95, alpha * 0.6)
    ctx.fill()
    ctx.restore()


def hills(ctx, w, base_y, amp, n, color, seed, lw=0, outline=INK):
    rnd = random.Random(seed)
    pts = [(-50, base_y)]
    for i in range(n + 1):
        x = -50 + (w + 100) * i / n
        pts.append((x, base_y - amp * (0.4 + 0.6 * rnd.random())))
    ctx.new_path()
    ctx.move_to(-50, H + 50)
    for i in range(len(pts) - 1):
        x0, y0 = pts[i]
        x1, y1 = pts[i + 1]
        mx = (x0 + x1) / 2
        ctx.curve_to(mx, y0, mx, y1, x1, y1)
    ctx.line_to(w + 50, H + 50)
    ctx.close_path()
    fill_stroke(ctx, color, lw, outline, 0.5)


def grass_tufts(ctx, x0, x1, y, seed, color=GRASS_DARK, step=40, size=18):
    rnd = random.Random(seed)
    x = x0
    set_rgb(ctx, color)
    ctx.set_line_width(5)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    while x < x1:
        s = size * (0.6 + 0.8 * rnd.random())
        for dx, dy in ((-0.4, -1), (0, -1.3), (0.4, -1)):
            ctx.move_to(x, y)
            ctx.line_to(x + dx * s, y + dy * s)
        ctx.stroke()
        x += step * (0.6 + 0.8 * rnd.random())


def flower(ctx, x, y, r, color):
    for i in range(5):
        a = i * 2 * math.pi / 5
        ellipse(ctx, x + math.cos(a) * r, y + math.sin(a) * r, r * 0.75, r * 0.75)
        fill_stroke(ctx, color, r * 0.25)
    ctx.arc(x, y, r * 0.6, 0, 2 * math.pi)
    fill_stroke(ctx, GOLD, r * 0.25)


def ledge(ctx, pts_up, seed, grass=True):
    """A cliff block from a polygon given with y up."""
    pts = [(x, H - y) for x, y in pts_up]
    smooth = pts
    poly(ctx, smooth)
    top_y = min(p[1] for p in pts)
    fill_stroke(ctx, vgrad(top_y, H, EARTH, EARTH_DARK), 8)
    rnd = random.Random(seed)
    ctx.save()
    poly(ctx, smooth)
    ctx.clip()
    xs = [p[0] for p in pts]
    for i in range(14):
        x = rnd.uniform(min(xs), max(xs))
        y = rnd.uniform(top_y + 60, H - 20)
        ellipse(ctx, x, y, rnd.uniform(14, 30), rnd.uniform(9, 18))
        set_rgb(ctx, darker(EARTH, 0.8), 0.7)
        ctx.fill()
    ctx.restore()
    if grass:
        x0, x1 = min(xs), max(xs)
        round_rect(ctx, x0 - 14, top_y - 18, x1 - x0 + 28, 46, 22)
        fill_stroke(ctx, vgrad(top_y - 18, top_y + 28, lighter(GRASS, 0.2), GRASS), 7)
        grass_tufts(ctx, x0 + 10, x1 - 10, top_y - 14, seed)


def water_band(ctx, w, top, h, phase, alpha=1.0):
    ctx.new_path()
    ctx.move_to(0, h + 10)
    n = 48
    for i in range(n + 1):
        x = w * i / n
        y = top + 10 * math.sin(2 * math.pi * (i / n * 6 + phase)) + 5 * math.sin(2 * math.pi * (i / n * 13 + phase * 2))
        ctx.line_to(x, y)
    ctx.line_to(w, h + 10)
    ctx.close_path()
    ctx.set_source(vgrad(top - 15, h, WATER, WATER_DARK, alpha, alpha))
    ctx.fill_preserve()
    ctx.set_line_width(6)
    ctx.set_source_rgba(0.85, 0.97, 1.0, 0.9 * alpha)
    ctx.stroke()


# ---- pictures --------------------------------------------------------------------------------

def background_game(ctx, w, h):
    sky(ctx, w, h)
    sun(ctx, 420, 300, 90)
    for x, y, s in ((760, 250, 1.3), (1500, 180, 1.0), (1950, 380, 0.8), (1200, 520, 0.7)):
        cloud(ctx, x, y, s)
    hills(ctx, w, 1010, 170, 7, mix(GRASS, SKY_LOW, 0.55), 3, 0)
    hills(ctx, w, 1170, 150, 9, mix(GRASS, SKY_LOW, 0.3), 4, 4)
    # trees on the far hill
    rnd = random.Random(9)
    for i in range(9):
        x = 300 + i * 210 + rnd.uniform(-50, 50)
        y = 1100 + rnd.uniform(-30, 40)
        ctx.rectangle(x - 9, y, 18, 64)
        fill_stroke(ctx, mix(EARTH_DARK, SKY_LOW, 0.2), 4, INK, 0.5)
        crown = mix(GRASS_DARK, SKY_LOW, 0.2)
        blob(ctx, x, y - 10, 50, 7, 0.1, phase=i, squash=1.15)
        fill_stroke(ctx, radial(x - 18, y - 40, 80, lighter(crown, 0.3), crown, 1, 1), 4, INK, 0.55)
        ellipse(ctx, x - 16, y - 34, 14, 9)
        ctx.set_source_rgba(1, 1, 1, 0.3)
        ctx.fill()
    # the gap: dark depth fading to the water
    ctx.rectangle(0, 1280, w, h - 1280)
    ctx.set_source(vgrad(1280, h, mix(GRASS_DARK, WATER_DARK, 0.5), WATER_DARK))
    ctx.fill()
    water_band(ctx, w, 1400, h, 0.0)
    ledge(ctx, ground.LEFT_LEDGE, 11)
    rx = ground.RIGHT_LEDGE_X
    ledge(ctx, [(rx + 28, 0), (rx, ground.LEDGE_TOP), (w + 40, ground.LEDGE_TOP), (w + 40, 0)], 12)
    # the safe burrow on the right ledge
    top = H - ground.LEDGE_TOP
    ctx.save()
    ctx.translate(2170, top - 8)
    ctx.arc(0, 0, 86, math.pi, 2 * math.pi)
    ctx.close_path()
    fill_stroke(ctx, vgrad(-86, 0, lighter(EARTH, 0.3), EARTH), 7)
    ctx.arc(0, 0, 58, math.pi, 2 * math.pi)
    ctx.close_path()
    fill_stroke(ctx, (0.22, 0.13, 0.12), 5)
    ctx.restore()
    # flag on the safe ledge
    ctx.rectangle(2062, top - 230, 10, 222)
    fill_stroke(ctx, EARTH_DARK, 4)
    poly(ctx, [(2072, top - 228), (2160, top - 200), (2072, top - 170)])
    fill_stroke(ctx, (0.35, 0.85, 0.45), 5)
    flower(ctx, 2110, top - 20, 10, PINK)
    flower(ctx, 120, top - 20, 9, (0.7, 0.8, 1.0))


def water_frame(ctx, w, h, phase):
    # drawn at half size: the sprite is shown at scale 2, so this covers the whole screen
    water_band(ctx, w, h - 92, h, phase, 0.85)
    for i in range(7):
        x = (i * 173 + phase * 60) % w
        ellipse(ctx, x, h - 60 + (i % 3) * 14, 26, 4)
        ctx.set_source_rgba(1, 1, 1, 0.6)
        ctx.fill()


def water1(ctx, w, h):
    water_frame(ctx, w, h, 0.0)


def water2(ctx, w, h):
    water_frame(ctx, w, h, 0.5)


def glow(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(radial(w * 0.18, h * 0.2, w * 0.75, (1.0, 0.95, 0.7), (1.0, 0.85, 0.6), 0.9, 0.0))
    ctx.fill()


def startup(ctx, w, h):
    sky(ctx, w, h, (0.40, 0.66, 0.95), (0.95, 0.90, 0.80))
    sun(ctx, w / 2, h * 0.42, 120)
    for x, y, s in ((300, 240, 1.2), (1700, 300, 1.1), (1100, 160, 0.8)):
        cloud(ctx, x, y, s)
    hills(ctx, w, h * 0.72, 140, 6, mix(GRASS, SKY_LOW, 0.35), 21, 4)
    hills(ctx, w, h * 0.86, 110, 7, GRASS, 22, 6)
    label(ctx, "VORRIK", 260, w / 2, h * 0.30, fill=vgrad(h * 0.22, h * 0.38, (1, 0.92, 0.45), (1, 0.6, 0.2)))
    # two zumbits and a fox on the hill
    for x, y, s, kind in ((w / 2 - 260, h * 0.74, 200, 0), (w / 2 + 40, h * 0.70, 240, 0), (w / 2 + 330, h * 0.75, 180, 1)):
        ctx.save()
        ctx.translate(x - s / 2, y - s / 2)
        soft_shadow(ctx, s / 2, s * 0.95, s * 0.4, s * 0.08)
        if kind == 0:
            creatures.zumbit_whole(ctx, s, s)
        else:
            ctx.save()
            ctx.translate(-s * 0.25, -s * 0.3)
            creatures.fox_tail(ctx, s * 0.6, s * 0.8)
            ctx.restore()
            ctx.save()
            ctx.translate(s * 0.05, s * 0.25)
            creatures.fox_body(ctx, s * 0.8, s * 0.6)
            ctx.restore()
            ctx.save()
            ctx.translate(s * 0.35, -s * 0.1)
            creatures.fox_head(ctx, s * 0.7, s * 0.6)
            ctx.restore()
        ctx.restore()
    label(ctx, "loading...", 70, w / 2, h * 0.93, fill=CREAM)


def menu_bg(ctx, w, h):
    sky(ctx, w, h, (0.42, 0.70, 0.95), (0.90, 0.97, 0.95))
    sun(ctx, 1900, 330, 80)
    for x, y, s in ((300, 300, 1.1), (1400, 200, 0.9), (700, 560, 0.7), (2000, 640, 0.6)):
        cloud(ctx, x, y, s)
    hills(ctx, w, 1000, 160, 6, mix(GRASS, SKY_LOW, 0.5), 31, 0)
    hills(ctx, w, 1150, 140, 8, mix(GRASS, SKY_LOW, 0.2), 32, 4)
    ctx.rectangle(-10, 1236, w + 20, 320)
    fill_stroke(ctx, vgrad(1236, h, GRASS, GRASS_DARK), 6)
    grass_tufts(ctx, 0, w, 1240, 33)
    rnd = random.Random(34)
    for i in range(16):
        flower(ctx, rnd.uniform(60, w - 60), rnd.uniform(1300, 1480), rnd.uniform(9, 14),
               [PINK, (0.7, 0.8, 1.0), WHITE, GOLD][i % 4])
    # plaques for the best score (left, text from x 501) and the nut balance (right, text to x 1950)
    for x0, x1 in ((300, 960), (1330, 2080)):
        round_rect(ctx, x0, H - 410 - 95, x1 - x0, 190, 60)
        fill_stroke(ctx, vgrad(H - 505, H - 315, (1, 0.96, 0.82), PANEL_D), 10)
    trophy_icon(ctx, 400, H - 410, 130)
    nut_icon(ctx, 2012, H - 404, 120)


PANEL_D = (0.90, 0.76, 0.52)


def trophy_icon(ctx, cx, cy, s):
    ctx.save()
    ctx.translate(cx - s / 2, cy - s / 2)
    from .props import trophy
    trophy(ctx, s, s)
    ctx.restore()


def nut_icon(ctx, cx, cy, s):
    ctx.save()
    ctx.translate(cx - s / 2, cy - s / 2)
    from .props import acorn
    acorn(ctx, s, s)
    ctx.restore()


def shop_bg(ctx, w, h):
    # a warm wooden shop interior
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, (0.98, 0.84, 0.60), (0.86, 0.62, 0.38)))
    ctx.fill()
    for i in range(0, int(w), 160):
        ctx.rectangle(i, 0, 6, h)
        ctx.set_source_rgba(0.6, 0.38, 0.2, 0.25)
        ctx.fill()
    # window with sky on the left wall
    round_rect(ctx, 180, 300, 760, 560, 50)
    fill_stroke(ctx, vgrad(300, 860, SKY_TOP, SKY_LOW), 14)
    ctx.save()
    round_rect(ctx, 180, 300, 760, 560, 50)
    ctx.clip()
    cloud(ctx, 420, 460, 0.9)
    hills(ctx, 1100, 800, 60, 4, GRASS, 41, 4)
    ctx.restore()
    ctx.rectangle(553, 300, 14, 560)
    ctx.rectangle(180, 573, 760, 14)
    set_rgb(ctx, (0.66, 0.42, 0.22))
    ctx.fill()
    # the display stage for the previews (cannon at x 440, pillow and motor at x 800)
    ellipse(ctx, 640, H - 230, 520, 90)
    fill_stroke(ctx, vgrad(H - 320, H - 140, (0.75, 0.5, 0.3), (0.55, 0.34, 0.18)), 10)
    ellipse(ctx, 640, H - 250, 470, 60)
    set_rgb(ctx, (0.95, 0.5, 0.45))
    ctx.fill()
    # shelf panel behind the item list
    round_rect(ctx, 1160, 60, 1010, H - 120, 60)
    fill_stroke(ctx, (0.99, 0.94, 0.82, 0.85), 12)


def death_bg(ctx, w, h):
    # dusky valley of the fallen
    sky(ctx, w, h, (0.30, 0.24, 0.50), (0.95, 0.62, 0.52))
    ctx.arc(1636, 420, 110, 0, 2 * math.pi)
    ctx.set_source(radial(1636, 420, 110, (1, 0.98, 0.9), (0.98, 0.92, 0.8), 1, 1))
    ctx.fill()
    ctx.arc(1680, 400, 96, 0, 2 * math.pi)
    ctx.set_source(radial(1680, 400, 96, (0.55, 0.42, 0.62), (0.62, 0.48, 0.66), 1, 1))
    ctx.fill()
    rnd = random.Random(51)
    for i in range(40):
        star(ctx, rnd.uniform(0, w), rnd.uniform(0, 600), 8, 3)
        ctx.set_source_rgba(1, 1, 0.9, rnd.uniform(0.4, 0.9))
        ctx.fill()
    hills(ctx, w, 1020, 180, 6, (0.42, 0.34, 0.52), 52, 0)
    hills(ctx, w, 1150, 140, 7, (0.36, 0.30, 0.42), 53, 4)
    # bare trees and tombstones on the far hill
    for x, y in ((380, 1000), (1900, 1040)):
        ctx.set_line_width(16)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        set_rgb(ctx, (0.22, 0.16, 0.26))
        ctx.move_to(x, y + 120)
        ctx.line_to(x, y)
        ctx.line_to(x - 60, y - 70)
        ctx.move_to(x, y + 30)
        ctx.line_to(x + 70, y - 40)
        ctx.move_to(x - 30, y - 35)
        ctx.line_to(x - 20, y - 110)
        ctx.stroke()
    for x in (700, 980, 1290, 1560):
        y = 1120 + (x % 7) * 6
        round_rect(ctx, x - 40, y - 90, 80, 110, 36)
        fill_stroke(ctx, (0.62, 0.60, 0.70), 6)
        ctx.move_to(x - 18, y - 55)
        ctx.line_to(x + 18, y - 55)
        ctx.move_to(x, y - 72)
        ctx.line_to(x, y - 20)
        ctx.set_line_width(6)
        set_rgb(ctx, (0.4, 0.38, 0.48))
        ctx.stroke()
    # the ground that carries the pile (same outline as its physics shape)
    pts = [(x, H - y) for x, y in ground.DEATH_GROUND]
    ctx.new_path()
    ctx.move_to(pts[0][0], H + 60)
    for p in pts:
        ctx.line_to(*p)
    ctx.line_to(pts[-1][0], H + 60)
    ctx.close_path()
    fill_stroke(ctx, vgrad(H - 560, H, (0.55, 0.42, 0.36), (0.32, 0.22, 0.22)), 10)
    ctx.new_path()
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    ctx.set_line_width(26)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    set_rgb(ctx, (0.42, 0.55, 0.36))
    ctx.stroke()
    rnd = random.Random(54)
    for i in range(30):
        x = rnd.uniform(100, w)
        y = rnd.uniform(H - 40, H + 10)
        ellipse(ctx, x, y, rnd.uniform(10, 24), rnd.uniform(6, 12))
        set_rgb(ctx, (0.26, 0.18, 0.18), 0.6)
        ctx.fill()


def bg_fall(ctx, w, h):
    """Seamless in both directions: every element is drawn with its wrapped copies."""
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(vgrad(0, h, (0.55, 0.70, 0.95), (0.62, 0.76, 0.97)))
    ctx.fill()
    # the vertical gradient must wrap too: blend back to the top colour at both ends
    ctx.rectangle(0, 0, w, h)
    g = cairo.LinearGradient(0, 0, 0, h)
    for t, a in ((0, 0.0), (0.5, 1.0), (1, 0.0)):
        g.add_color_stop_rgba(t, 0.55, 0.70, 0.95, 1 - a)
    ctx.set_source(g)
    ctx.fill()
    rnd = random.Random(61)
    items = []
    for i in range(10):
        items.append(("streak", rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(0.5, 1.0)))
    for i in range(6):
        items.append(("cloud", rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(0.35, 0.6)))
    for kind, x, y, s in items:
        for ox in (-w, 0, w):
            for oy in (-h, 0, h):
                if kind == "cloud":
                    ctx.save()
                    ctx.translate(x + ox, y + oy)
                    ctx.scale(1.0, 1.6)
                    cloud(ctx, 0, 0, s, 0.7)
                    ctx.restore()
                else:
                    round_rect(ctx, x + ox - 3, y + oy - 60 * s, 6, 120 * s, 3)
                    ctx.set_source_rgba(1, 1, 1, 0.35)
                    ctx.fill()


def side_hill(ctx, w, h):
    """The tall hill past the right edge of the design area, with the safe burrow at its foot. It is
    opaque from a little right of its left edge, so a creature flying behind it is gone from sight."""
    top = H - ground.LEDGE_TOP
    rnd = random.Random(71)
    # the hill's face: a rounded slope rising from the ledge to above the screen
    pts = [(60, h + 20), (60, top), (30, top - 200), (46, top - 520), (20, top - 820), (34, h * 0.18), (70, -40),
           (w + 40, -40), (w + 40, h + 20)]
    smooth_poly(ctx, pts)
    fill_stroke(ctx, vgrad(0, h, mix(GRASS, EARTH, 0.25), mix(GRASS_DARK, EARTH_DARK, 0.5)), 9)
    ctx.save()
    smooth_poly(ctx, pts)
    ctx.clip()
    for i in range(26):
        x = rnd.uniform(90, w)
        y = rnd.uniform(40, top - 60)
        blob(ctx, x, y, rnd.uniform(30, 70), 7, 0.12, phase=i)
        set_rgb(ctx, lighter(GRASS_DARK, rnd.uniform(0.0, 0.3)), 0.55)
        ctx.fill()
    for i in range(12):
        ellipse(ctx, rnd.uniform(80, w), rnd.uniform(80, top - 80), rnd.uniform(18, 34), rnd.uniform(10, 20))
        set_rgb(ctx, darker(EARTH, 0.85), 0.45)
        ctx.fill()
    ctx.restore()
    # the ledge carries on under the hill
    ledge(ctx, [(0, 0), (0, ground.LEDGE_TOP), (w + 40, ground.LEDGE_TOP), (w + 40, 0)], 72)
    # the burrow's mouth where rescued creatures run in
    ctx.save()
    ctx.translate(150, top - 8)
    ctx.arc(0, 0, 120, math.pi, 2 * math.pi)
    ctx.close_path()
    fill_stroke(ctx, vgrad(-120, 0, lighter(EARTH, 0.3), EARTH), 8)
    ctx.arc(0, 0, 84, math.pi, 2 * math.pi)
    ctx.close_path()
    fill_stroke(ctx, (0.22, 0.13, 0.12), 6)
    ctx.restore()
    flower(ctx, 300, top - 20, 11, PINK)
    flower(ctx, 420, top - 16, 9, (0.7, 0.8, 1.0))


def water_front(ctx, w, h):
    """Water in front of the play field (drawn at half size, shown at scale 2), for screens taller
    than the design area: a creature falls into it before it leaves the arena at the bottom."""
    water_band(ctx, w, 12, h, 0.25, 1.0)
    for i in range(9):
        x = (i * 131) % w
        ellipse(ctx, x, 40 + (i % 3) * 22, 24, 4)
        ctx.set_source_rgba(1, 1, 1, 0.5)
        ctx.fill()

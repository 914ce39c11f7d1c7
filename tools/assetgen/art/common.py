"""Shared palette and cairo helpers: one cartoon style with soft shapes and dark outlines."""
import math

import cairo

FONT = "Comfortaa"

INK = (0.18, 0.11, 0.20)          # outline colour
WHITE = (1.0, 1.0, 1.0)
CREAM = (1.0, 0.96, 0.85)
SKY_TOP = (0.45, 0.72, 0.93)
SKY_LOW = (0.86, 0.95, 0.98)
GRASS = (0.47, 0.78, 0.33)
GRASS_DARK = (0.30, 0.58, 0.24)
EARTH = (0.62, 0.43, 0.27)
EARTH_DARK = (0.45, 0.30, 0.19)
ROCK = (0.64, 0.60, 0.66)
WATER = (0.24, 0.62, 0.78)
WATER_DARK = (0.13, 0.42, 0.62)
ZUMBIT = (0.62, 0.55, 0.96)
ZUMBIT_DARK = (0.44, 0.36, 0.82)
FOX = (0.98, 0.52, 0.16)
FOX_DARK = (0.80, 0.33, 0.09)
NUT = (0.80, 0.52, 0.24)
NUT_CAP = (0.52, 0.33, 0.16)
GOLD = (1.0, 0.80, 0.20)
GOLD_DARK = (0.85, 0.55, 0.10)
RED = (0.92, 0.26, 0.26)
BLOOD = (0.78, 0.05, 0.10)
GREEN_BTN = (0.38, 0.80, 0.35)
BLUE_BTN = (0.30, 0.62, 0.95)
ORANGE_BTN = (1.0, 0.62, 0.20)
PINK = (0.98, 0.55, 0.72)
PANEL = (0.99, 0.91, 0.70)
PANEL_DARK = (0.86, 0.68, 0.42)
GREY = (0.62, 0.62, 0.66)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def darker(c, f=0.75):
    return tuple(x * f for x in c[:3])


def lighter(c, f=0.45):
    return mix(c, WHITE, f)


def grey_of(c):
    g = 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]
    return (g * 0.85 + 0.1, g * 0.85 + 0.1, g * 0.85 + 0.12)


def set_rgb(ctx, c, a=1.0):
    ctx.set_source_rgba(c[0], c[1], c[2], a)


def vgrad(y0, y1, top, bottom, a0=1.0, a1=1.0):
    g = cairo.LinearGradient(0, y0, 0, y1)
    g.add_color_stop_rgba(0, top[0], top[1], top[2], a0)
    g.add_color_stop_rgba(1, bottom[0], bottom[1], bottom[2], a1)
    return g


def radial(cx, cy, r, inner, outer, a0=1.0, a1=0.0, r0=0.0):
    g = cairo.RadialGradient(cx, cy, r0, cx, cy, r)
    g.add_color_stop_rgba(0, inner[0], inner[1], inner[2], a0)
    g.add_color_stop_rgba(1, outer[0], outer[1], outer[2], a1)
    return g


def round_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def ellipse(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def blob(ctx, cx, cy, r, bumps, depth, phase=0.0, squash=1.0):
    """A fluffy outline: a circle with soft scallops."""
    n = 180
    ctx.new_sub_path()
    for i in range(n + 1):
        a = 2 * math.pi * i / n
        rr = r * (1 + depth * (0.5 + 0.5 * math.cos(bumps * a + phase)) ** 2)
        x, y = cx + rr * math.cos(a), cy + rr * math.sin(a) * squash
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def star(ctx, cx, cy, r_out, r_in, points=5, rot=-math.pi / 2):
    ctx.new_sub_path()
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + math.pi * i / points
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        if i == 0:
            ctx.move_to(x, y)
        else:
            ctx.line_to(x, y)
    ctx.close_path()


def poly(ctx, pts, close=True):
    ctx.new_sub_path()
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def smooth_poly(ctx, pts, close=True, tension=0.5):
    """Catmull-Rom through points, as cubic Beziers."""
    n = len(pts)
    ctx.new_sub_path()
    ctx.move_to(*pts[0])
    rng = range(n) if close else range(n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if (close or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (close or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 3, p1[1] + (p2[1] - p0[1]) * tension / 3)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 3, p2[1] - (p3[1] - p1[1]) * tension / 3)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    if close:
        ctx.close_path()


def fill_stroke(ctx, fill, lw, ink=INK, ink_alpha=1.0):
    """Fills the current path (colour tuple or cairo pattern), then outlines it."""
    if isinstance(fill, tuple):
        set_rgb(ctx, fill, fill[3] if len(fill) > 3 else 1.0)
    else:
        ctx.set_source(fill)
    if lw > 0:
        ctx.fill_preserve()
        ctx.set_line_width(lw)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        set_rgb(ctx, ink, ink_alpha)
        ctx.stroke()
    else:
        ctx.fill()


def shine(ctx, cx, cy, rx, ry, alpha=0.45, rot=-0.4):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(rot)
    ellipse(ctx, 0, 0, rx, ry)
    ctx.set_source_rgba(1, 1, 1, alpha)
    ctx.fill()
    ctx.restore()


def text_path(ctx, s, size, cx, cy, anchor=(0.5, 0.5)):
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    xb, yb, tw, th, xa, ya = ctx.text_extents(s)
    x = cx - tw * anchor[0] - xb
    y = cy - th * anchor[1] - yb
    ctx.move_to(x, y)
    ctx.text_path(s)
    return tw, th


def label(ctx, s, size, cx, cy, fill=WHITE, lw=None, ink=INK, anchor=(0.5, 0.5), fit=None):
    """Outlined cartoon text centred on (cx, cy); fit shrinks it to a width."""
    ctx.save()
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(size)
    if fit is not None:
        tw = ctx.text_extents(s)[2]
        if tw > fit:
            size *= fit / tw
    if lw is None:
        lw = size * 0.16
    ctx.new_path()
    text_path(ctx, s, size, cx, cy + size * 0.05, anchor)
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_width(lw * 2)
    set_rgb(ctx, ink)
    ctx.stroke_preserve()
    if isinstance(fill, tuple):
        set_rgb(ctx, fill)
    else:
        ctx.set_source(fill)
    ctx.fill()
    ctx.restore()


def soft_shadow(ctx, cx, cy, rx, ry, alpha=0.25):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    g.add_color_stop_rgba(0, 0.1, 0.05, 0.15, alpha)
    g.add_color_stop_rgba(1, 0.1, 0.05, 0.15, 0)
    ctx.set_source(g)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()

"""Draws a picture at a tier's scale into a straight-alpha RGBA array."""
import math

import cairo

from pngio import surface_to_rgba


def render(draw, w, h, scale):
    pw, ph = int(round(w * scale)), int(round(h * scale))
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    fo = cairo.FontOptions()
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    ctx.set_font_options(fo)
    ctx.scale(scale, scale)
    draw(ctx, w, h)
    return surface_to_rgba(surf)


def streak(ctx, w, h, color=(1, 1, 1)):
    """A soft horizontal band: opaque along the middle, fading to the long edges."""
    g = cairo.LinearGradient(0, 0, 0, h)
    for t in range(0, 11):
        y = t / 10.0
        a = math.exp(-((y - 0.5) / 0.24) ** 2)
        g.add_color_stop_rgba(y, color[0], color[1], color[2], a)
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(g)
    ctx.fill()

"""Pictures of skeleton parts that are not creatures: pillows, cannons, dice, explosion, whistle."""
import math

import cairo

from .common import (INK, WHITE, ZUMBIT_DARK, CREAM, GOLD, GOLD_DARK, RED, GREY, PINK, GRASS, GRASS_DARK, ellipse,
                     fill_stroke, label, lighter, darker, poly, radial, round_rect, set_rgb, shine, star,
                     vgrad, smooth_poly, blob)
from .props import pillow_shape


def _stripes(colors, angle=0.0, width=30):
    def pat(ctx, x, y, w, h):
        ctx.save()
        ctx.translate(x + w / 2, y + h / 2)
        ctx.rotate(angle)
        n = int((w + h) / width) + 2
        for i in range(-n, n):
            ctx.rectangle(i * width, -w - h, width / 2, 2 * (w + h))
            set_rgb(ctx, colors[i % len(colors)], 0.55)
            ctx.fill()
        ctx.restore()
    return pat


def _dots(color):
    def pat(ctx, x, y, w, h):
        for i in range(9):
            for j in range(4):
                ellipse(ctx, x + w * (0.1 + i * 0.1 + (j % 2) * 0.05), y + h * (0.2 + j * 0.2), h * 0.04, h * 0.04)
                set_rgb(ctx, color, 0.7)
                ctx.fill()
    return pat


def pillow_normal(ctx, w, h):
    pillow_shape(ctx, 4, 4, w - 8, h - 8, (0.98, 0.55, 0.65), _dots(WHITE))


def pillow_intia(ctx, w, h):
    # a royal cushion: deep purple with gold trim and tassels
    pillow_shape(ctx, 4, 4, w - 8, h - 8, (0.55, 0.3, 0.75), _stripes([GOLD, (0.7, 0.45, 0.9)], 0.0, 40))
    for px in (0.12, 0.88):
        for py in (0.2, 0.8):
            poly(ctx, [(w * px, h * py), (w * px - 10, h * py + 26), (w * px + 10, h * py + 26)])
            fill_stroke(ctx, GOLD, 4)
    star(ctx, w * 0.5, h * 0.5, h * 0.16, h * 0.07)
    fill_stroke(ctx, GOLD, 5)


def pillow_dino(ctx, w, h):
    # green cushion with a ridge of spikes and a friendly face
    for i in range(6):
        x = w * (0.2 + i * 0.12)
        poly(ctx, [(x - 22, h * 0.24), (x, h * 0.02), (x + 22, h * 0.24)])
        fill_stroke(ctx, (1.0, 0.7, 0.25), 6)
    pillow_shape(ctx, 4, h * 0.12, w - 8, h * 0.84, (0.45, 0.8, 0.35), _dots((0.3, 0.6, 0.25)))
    for x in (0.38, 0.62):
        ellipse(ctx, w * x, h * 0.48, h * 0.07, h * 0.08)
        fill_stroke(ctx, WHITE, 4)
        ellipse(ctx, w * x + 3, h * 0.49, h * 0.035, h * 0.045)
        set_rgb(ctx, INK)
        ctx.fill()
    ctx.arc(w * 0.5, h * 0.6, h * 0.1, 0.3, math.pi - 0.3)
    ctx.set_line_width(5)
    set_rgb(ctx, INK)
    ctx.stroke()


PILLOWS = {"normal": pillow_normal, "intia": pillow_intia, "dino": pillow_dino}

# ---- cannons: carriage (base) and barrel drawn upright, muzzle at the top --------------------

CANNON_COLORS = {
    "normal": ((0.35, 0.38, 0.48), (0.62, 0.42, 0.25)),
    "duck": ((1.0, 0.85, 0.2), (0.35, 0.7, 0.95)),
    "rainbow": ((0.95, 0.35, 0.4), (0.98, 0.96, 1.0)),
}


def cannon_base(variant):
    barrel_c, base_c = CANNON_COLORS[variant]

    def draw(ctx, w, h):
        lw = 7
        if variant == "rainbow":
            for px, py, r in ((0.25, 0.55, 0.24), (0.5, 0.42, 0.3), (0.75, 0.55, 0.24), (0.5, 0.65, 0.25)):
                ctx.new_sub_path()
                ctx.arc(w * px, h * py, w * r * 0.7, 0, 2 * math.pi)
            fill_stroke(ctx, WHITE, lw)
            for px, py, r in ((0.25, 0.55, 0.24), (0.5, 0.42, 0.3), (0.75, 0.55, 0.24), (0.5, 0.65, 0.25)):
                ctx.new_sub_path()
                ctx.arc(w * px, h * py, w * r * 0.7, 0, 2 * math.pi)
            ctx.set_source(vgrad(0, h, WHITE, (0.85, 0.9, 1.0)))
            ctx.fill()
            return
        if variant == "duck":
            # a rubber-duck body carries the barrel
            ellipse(ctx, w * 0.5, h * 0.58, w * 0.46, h * 0.36)
            fill_stroke(ctx, vgrad(h * 0.2, h, (1, 0.95, 0.5), (0.95, 0.75, 0.1)), lw)
            ctx.move_to(w * 0.2, h * 0.55)
            ctx.curve_to(w * 0.3, h * 0.8, w * 0.55, h * 0.8, w * 0.62, h * 0.55)
            ctx.set_line_width(lw)
            set_rgb(ctx, darker((0.95, 0.75, 0.1), 0.8))
            ctx.stroke()
            ellipse(ctx, w * 0.5, h * 0.94, w * 0.4, h * 0.05)
            set_rgb(ctx, (0.35, 0.7, 0.95), 0.8)
            ctx.fill()
            return
        round_rect(ctx, w * 0.08, h * 0.3, w * 0.84, h * 0.42, 20)
        fill_stroke(ctx, vgrad(h * 0.3, h * 0.72, lighter(base_c, 0.2), darker(base_c, 0.8)), lw)
        for x in (0.28, 0.72):
            ellipse(ctx, w * x, h * 0.72, h * 0.24, h * 0.24)
            fill_stroke(ctx, (0.4, 0.28, 0.18), lw)
            for a in range(6):
                ctx.move_to(w * x, h * 0.72)
                ctx.line_to(w * x + math.cos(a * math.pi / 3) * h * 0.2, h * 0.72 + math.sin(a * math.pi / 3) * h * 0.2)
            ctx.set_line_width(5)
            set_rgb(ctx, INK)
            ctx.stroke()
            ellipse(ctx, w * x, h * 0.72, h * 0.06, h * 0.06)
            fill_stroke(ctx, GOLD, 4)
    return draw


def cannon_barrel(variant):
    barrel_c, _ = CANNON_COLORS[variant]

    def draw(ctx, w, h):
        lw = 7
        path = lambda: (ctx.move_to(w * 0.2, h * 0.12), ctx.line_to(w * 0.8, h * 0.12),
                        ctx.line_to(w * 0.72, h * 0.96), ctx.curve_to(w * 0.6, h * 1.0, w * 0.4, h * 1.0, w * 0.28, h * 0.96),
                        ctx.close_path())
        ctx.new_path()
        path()
        g = cairo.LinearGradient(w * 0.2, 0, w * 0.8, 0)
        g.add_color_stop_rgb(0, *darker(barrel_c, 0.8))
        g.add_color_stop_rgb(0.35, *lighter(barrel_c, 0.35))
        g.add_color_stop_rgb(1, *darker(barrel_c, 0.65))
        fill_stroke(ctx, g, lw)
        if variant == "rainbow":
            ctx.save()
            ctx.new_path()
            path()
            ctx.clip()
            cols = [(0.95, 0.3, 0.35), (1, 0.6, 0.2), (1, 0.9, 0.25), (0.4, 0.85, 0.4), (0.35, 0.6, 0.95), (0.6, 0.4, 0.9)]
            for i, c in enumerate(cols):
                ctx.rectangle(0, h * (0.12 + i * 0.14), w, h * 0.14)
                set_rgb(ctx, c)
                ctx.fill()
            ctx.restore()
            ctx.new_path()
            path()
            ctx.set_line_width(lw)
            set_rgb(ctx, INK)
            ctx.stroke()
        round_rect(ctx, w * 0.1, h * 0.02, w * 0.8, h * 0.14, 12)
        fill_stroke(ctx, darker(barrel_c, 0.85) if variant != "rainbow" else WHITE, lw)
        ellipse(ctx, w * 0.5, h * 0.09, w * 0.26, h * 0.04)
        set_rgb(ctx, INK)
        ctx.fill()
        if variant == "duck":
            # duck head with bill just below the muzzle ring
            ellipse(ctx, w * 0.5, h * 0.62, w * 0.34, h * 0.16)
            fill_stroke(ctx, (1, 0.88, 0.3), lw)
            poly(ctx, [(w * 0.62, h * 0.6), (w * 0.98, h * 0.62), (w * 0.62, h * 0.7)])
            fill_stroke(ctx, (1, 0.55, 0.15), 5)
            ellipse(ctx, w * 0.5, h * 0.57, w * 0.06, w * 0.06)
            set_rgb(ctx, INK)
            ctx.fill()
        else:
            for y in (0.4, 0.7):
                ctx.rectangle(w * 0.22, h * y, w * 0.56, h * 0.05)
                set_rgb(ctx, GOLD_DARK if variant == "normal" else WHITE, 0.9)
                ctx.fill()
        shine(ctx, w * 0.38, h * 0.5, w * 0.06, h * 0.18, 0.35, 0.05)
    return draw


def cannon_flash(ctx, w, h):
    star(ctx, w / 2, h / 2, w * 0.48, w * 0.22, 8)
    fill_stroke(ctx, radial(w / 2, h / 2, w / 2, WHITE, (1, 0.7, 0.2), 1, 1), 5)


def cannon_whole(variant):
    base, barrel = cannon_base(variant), cannon_barrel(variant)

    def draw(ctx, w, h):
        ctx.save()
        ctx.translate(w * 0.52, h * 0.02)
        ctx.rotate(math.radians(8))
        barrel(ctx, w * 0.42, h * 0.7)
        ctx.restore()
        ctx.save()
        ctx.translate(w * 0.05, h * 0.56)
        base(ctx, w * 0.9, h * 0.44)
        ctx.restore()
    return draw


# ---- dice counter, explosion, whistle -------------------------------------------------------

def dice_face(ctx, w, h):
    round_rect(ctx, 8, 8, w - 16, h - 16, w * 0.22)
    # A dark face, so the white digits the game writes on it stand out.
    fill_stroke(ctx, vgrad(0, h, ZUMBIT_DARK, darker(ZUMBIT_DARK, 0.62)), 9)
    for px, py in ((0.22, 0.22), (0.78, 0.22), (0.22, 0.78), (0.78, 0.78)):
        ellipse(ctx, w * px, h * py, w * 0.05, w * 0.05)
        set_rgb(ctx, GOLD)
        ctx.fill()
    shine(ctx, w * 0.3, h * 0.16, w * 0.14, h * 0.04, 0.6, 0)


def boom_flash(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
    g.add_color_stop_rgba(0, 1, 1, 0.95, 1)
    g.add_color_stop_rgba(0.45, 1, 0.85, 0.3, 0.9)
    g.add_color_stop_rgba(1, 1, 0.5, 0.1, 0)
    ctx.set_source(g)
    ctx.fill()


def boom_burst(ctx, w, h):
    star(ctx, w / 2, h / 2, w * 0.48, w * 0.26, 12, 0.1)
    fill_stroke(ctx, radial(w / 2, h / 2, w / 2, (1, 0.95, 0.4), (1, 0.45, 0.15), 1, 1), 6)
    label(ctx, "BOOM", h * 0.2, w / 2, h / 2, fill=WHITE, lw=5)


def boom_ring(ctx, w, h):
    ctx.arc(w / 2, h / 2, w * 0.42, 0, 2 * math.pi)
    ctx.set_line_width(w * 0.08)
    ctx.set_source_rgba(1, 0.95, 0.8, 0.9)
    ctx.stroke()


def boom_puff(ctx, w, h):
    blob(ctx, w / 2, h / 2, w * 0.36, 5, 0.12)
    fill_stroke(ctx, radial(w * 0.4, h * 0.4, w * 0.6, (0.85, 0.82, 0.8), (0.5, 0.46, 0.46), 1, 1), 5)


def whistle_tube(ctx, w, h):
    round_rect(ctx, w * 0.05, h * 0.2, w * 0.9, h * 0.6, h * 0.3)
    fill_stroke(ctx, vgrad(0, h, (1, 0.6, 0.8), (0.85, 0.3, 0.6)), 5)
    ellipse(ctx, w * 0.5, h * 0.5, w * 0.12, h * 0.18)
    set_rgb(ctx, INK)
    ctx.fill()
    for x in (0.25, 0.75):
        ctx.rectangle(w * x - 3, h * 0.2, 6, h * 0.6)
        set_rgb(ctx, GOLD)
        ctx.fill()


def whistle_tongue(ctx, w, h):
    # the paper tongue, attached at its left end
    round_rect(ctx, 2, h * 0.22, w - 18, h * 0.56, h * 0.2)
    fill_stroke(ctx, vgrad(0, h, (0.5, 0.85, 1.0), (0.25, 0.55, 0.95)), 5)
    for i in range(1, 6):
        ctx.rectangle(w * i / 6.5, h * 0.22, 8, h * 0.56)
        set_rgb(ctx, GOLD, 0.9)
        ctx.fill()
    poly(ctx, [(w - 18, h * 0.22), (w - 2, h * 0.05), (w - 8, h * 0.5), (w - 2, h * 0.95), (w - 18, h * 0.78)])
    fill_stroke(ctx, PINK, 4)


def whistle_whole(ctx, w, h):
    ctx.save()
    ctx.translate(w * 0.05, h * 0.3)
    whistle_tube(ctx, w * 0.4, h * 0.4)
    ctx.restore()
    ctx.save()
    ctx.translate(w * 0.43, h * 0.3)
    whistle_tongue(ctx, w * 0.52, h * 0.4)
    ctx.restore()

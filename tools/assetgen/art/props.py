"""Props: push motors, nut, pointers, trophy, result-scene pieces, counter bases, hints."""
import math
import random

import cairo

from .common import (INK, WHITE, CREAM, ZUMBIT, FOX, NUT, NUT_CAP, GOLD, GOLD_DARK, RED, BLOOD, GREY,
                     PINK, PANEL, PANEL_DARK, BLUE_BTN, ellipse, fill_stroke, label, lighter, darker,
                     mix, poly, radial, round_rect, set_rgb, shine, smooth_poly, star, vgrad, blob)
from . import creatures


def acorn(ctx, w, h):
    s = min(w, h)
    ctx.save()
    ctx.translate((w - s) / 2, (h - s) / 2)
    lw = s * 0.05
    ellipse(ctx, s * 0.5, s * 0.6, s * 0.32, s * 0.34)
    fill_stroke(ctx, radial(s * 0.4, s * 0.5, s * 0.5, lighter(NUT, 0.3), darker(NUT, 0.85), 1, 1), lw)
    shine(ctx, s * 0.38, s * 0.62, s * 0.07, s * 0.12, 0.5, 0.3)
    ctx.move_to(s * 0.14, s * 0.42)
    ctx.curve_to(s * 0.14, s * 0.16, s * 0.86, s * 0.16, s * 0.86, s * 0.42)
    ctx.curve_to(s * 0.7, s * 0.5, s * 0.3, s * 0.5, s * 0.14, s * 0.42)
    ctx.close_path()
    fill_stroke(ctx, vgrad(s * 0.2, s * 0.5, lighter(NUT_CAP, 0.2), NUT_CAP), lw)
    for i in range(4):
        x = s * (0.27 + i * 0.15)
        ctx.move_to(x - s * 0.04, s * 0.33)
        ctx.line_to(x + s * 0.04, s * 0.41)
    ctx.set_line_width(lw * 0.6)
    set_rgb(ctx, darker(NUT_CAP, 0.7))
    ctx.stroke()
    ctx.move_to(s * 0.5, s * 0.24)
    ctx.curve_to(s * 0.5, s * 0.12, s * 0.58, s * 0.06, s * 0.62, s * 0.05)
    ctx.set_line_width(lw * 1.3)
    set_rgb(ctx, INK)
    ctx.stroke()
    ctx.restore()


def paranut(ctx, w, h):
    # parachute canopy on top, acorn hanging below; the sprite's anchor (0.5, 0.2) sits on the nut
    lw = w * 0.025
    cx = w / 2
    ctx.move_to(w * 0.06, h * 0.3)
    ctx.curve_to(w * 0.06, -h * 0.02, w * 0.94, -h * 0.02, w * 0.94, h * 0.3)
    for i in range(4, -1, -1):
        x0 = w * (0.06 + 0.22 * (i + 1))
        x1 = w * (0.06 + 0.22 * i)
        ctx.curve_to(x0 - w * 0.04, h * 0.25, x1 + w * 0.04, h * 0.25, x1, h * 0.3)
    ctx.close_path()
    fill_stroke(ctx, vgrad(0, h * 0.3, (1.0, 0.55, 0.55), (0.95, 0.3, 0.35)), lw)
    ctx.move_to(cx, h * 0.02)
    for i in range(5):
        x = w * (0.06 + 0.22 * i)
        ctx.move_to(cx, h * 0.04)
        ctx.curve_to(x + (cx - x) * 0.3, h * 0.12, x, h * 0.2, x, h * 0.3)
    ctx.set_line_width(lw * 0.6)
    set_rgb(ctx, (1, 0.85, 0.85))
    ctx.stroke()
    for x in (0.06, 0.28, 0.5, 0.72, 0.94):
        ctx.move_to(w * x, h * 0.3)
        ctx.line_to(cx, h * 0.66)
    ctx.set_line_width(lw * 0.5)
    set_rgb(ctx, INK)
    ctx.stroke()
    ctx.save()
    ctx.translate(cx - w * 0.3, h * 0.6)
    acorn(ctx, w * 0.6, w * 0.6)
    ctx.restore()


def bubble_motor(ctx, w, h, color=(0.35, 0.75, 0.95)):
    """The default push motor: a round bubble tank with a nozzle underneath."""
    lw = w * 0.035
    ellipse(ctx, w * 0.5, h * 0.86, w * 0.18, h * 0.08)
    fill_stroke(ctx, GREY, lw)
    round_rect(ctx, w * 0.1, h * 0.12, w * 0.8, h * 0.66, w * 0.3)
    fill_stroke(ctx, vgrad(h * 0.12, h * 0.78, lighter(color, 0.3), darker(color, 0.8)), lw)
    ellipse(ctx, w * 0.5, h * 0.46, w * 0.24, h * 0.18)
    fill_stroke(ctx, radial(w * 0.45, h * 0.42, w * 0.25, (0.95, 1, 1), (0.6, 0.9, 1.0), 1, 1), lw * 0.7)
    for bx, by, br in ((0.44, 0.42, 0.05), (0.56, 0.5, 0.035)):
        ellipse(ctx, w * bx, h * by, w * br, w * br)
        ctx.set_source_rgba(1, 1, 1, 0.9)
        ctx.fill()
    for x in (0.2, 0.8):
        ellipse(ctx, w * x, h * 0.22, w * 0.05, w * 0.05)
        fill_stroke(ctx, GOLD, lw * 0.6)
    shine(ctx, w * 0.28, h * 0.25, w * 0.1, h * 0.05, 0.5)


def motor(ctx, w, h):
    bubble_motor(ctx, w, h)


def motor2(ctx, w, h):
    """Prototype motor: a riveted box with a spinning propeller."""
    lw = w * 0.035
    round_rect(ctx, w * 0.14, h * 0.14, w * 0.72, h * 0.56, w * 0.08)
    fill_stroke(ctx, vgrad(h * 0.14, h * 0.7, (0.78, 0.8, 0.84), (0.5, 0.52, 0.58)), lw)
    for x in (0.22, 0.78):
        for y in (0.22, 0.62):
            ellipse(ctx, w * x, h * y, w * 0.025, w * 0.025)
            set_rgb(ctx, INK)
            ctx.fill()
    round_rect(ctx, w * 0.3, h * 0.28, w * 0.4, h * 0.18, w * 0.04)
    fill_stroke(ctx, (0.3, 0.95, 0.6), lw * 0.6)
    ctx.rectangle(w * 0.47, h * 0.7, w * 0.06, h * 0.14)
    fill_stroke(ctx, GREY, lw * 0.6)
    for sx in (-1, 1):
        ellipse(ctx, w * 0.5 + sx * w * 0.2, h * 0.88, w * 0.2, h * 0.05)
        fill_stroke(ctx, (0.95, 0.4, 0.35), lw * 0.6)
    ellipse(ctx, w * 0.5, h * 0.86, w * 0.05, w * 0.05)
    fill_stroke(ctx, GOLD, lw * 0.5)


def pilvi(ctx, w, h):
    """A small rain-cloud motor."""
    lw = w * 0.03
    for i in range(5):
        x = w * (0.3 + i * 0.1)
        ctx.move_to(x, h * 0.72)
        ctx.line_to(x - w * 0.03, h * 0.9)
    ctx.set_line_width(lw)
    set_rgb(ctx, (0.5, 0.75, 1.0))
    ctx.stroke()
    ctx.new_path()
    for px, py, r in ((0.28, 0.5, 0.2), (0.5, 0.36, 0.26), (0.72, 0.48, 0.2), (0.5, 0.56, 0.2)):
        ctx.new_sub_path()
        ctx.arc(w * px, h * py, w * r, 0, 2 * math.pi)
    fill_stroke(ctx, WHITE, lw * 2)
    for px, py, r in ((0.28, 0.5, 0.2), (0.5, 0.36, 0.26), (0.72, 0.48, 0.2), (0.5, 0.56, 0.2)):
        ctx.new_sub_path()
        ctx.arc(w * px, h * py, w * r, 0, 2 * math.pi)
    ctx.set_source(vgrad(h * 0.1, h * 0.76, WHITE, (0.82, 0.9, 1.0)))
    ctx.fill()
    for x in (0.42, 0.58):
        ellipse(ctx, w * x, h * 0.46, w * 0.035, h * 0.045)
        set_rgb(ctx, INK)
        ctx.fill()
    ctx.arc(w * 0.5, h * 0.52, w * 0.06, 0.2, math.pi - 0.2)
    ctx.set_line_width(lw * 0.8)
    ctx.stroke()


def ohjus(ctx, w, h):
    """A rocket pointing down: its exhaust pushes the pillow."""
    lw = w * 0.035
    for sx in (-1, 1):
        poly(ctx, [(w * 0.5 + sx * w * 0.16, h * 0.2), (w * 0.5 + sx * w * 0.36, h * 0.08),
                   (w * 0.5 + sx * w * 0.3, h * 0.36), (w * 0.5 + sx * w * 0.16, h * 0.42)])
        fill_stroke(ctx, RED, lw)
    ctx.move_to(w * 0.34, h * 0.06)
    ctx.line_to(w * 0.66, h * 0.06)
    ctx.line_to(w * 0.66, h * 0.62)
    ctx.curve_to(w * 0.66, h * 0.8, w * 0.5, h * 0.92, w * 0.5, h * 0.92)
    ctx.curve_to(w * 0.5, h * 0.92, w * 0.34, h * 0.8, w * 0.34, h * 0.62)
    ctx.close_path()
    ctx.set_source(cairo.LinearGradient(w * 0.34, 0, w * 0.66, 0))
    g = cairo.LinearGradient(w * 0.34, 0, w * 0.66, 0)
    g.add_color_stop_rgb(0, 0.75, 0.78, 0.85)
    g.add_color_stop_rgb(0.4, 1, 1, 1)
    g.add_color_stop_rgb(1, 0.6, 0.62, 0.7)
    fill_stroke(ctx, g, lw)
    ellipse(ctx, w * 0.5, h * 0.36, w * 0.09, w * 0.09)
    fill_stroke(ctx, (0.45, 0.8, 1.0), lw * 0.7)
    ctx.rectangle(w * 0.34, h * 0.5, w * 0.32, h * 0.06)
    fill_stroke(ctx, RED, lw * 0.6)


def vaahtosammutin(ctx, w, h):
    """A foam extinguisher lying under the pillow, hose pointing down."""
    lw = w * 0.035
    round_rect(ctx, w * 0.28, h * 0.16, w * 0.44, h * 0.66, w * 0.18)
    fill_stroke(ctx, vgrad(h * 0.16, h * 0.82, (1.0, 0.45, 0.4), (0.75, 0.12, 0.12)), lw)
    round_rect(ctx, w * 0.34, h * 0.42, w * 0.32, h * 0.16, w * 0.04)
    fill_stroke(ctx, CREAM, lw * 0.6)
    label(ctx, "FOAM", w * 0.08, w * 0.5, h * 0.5, fill=RED, lw=0)
    ctx.rectangle(w * 0.44, h * 0.06, w * 0.12, h * 0.12)
    fill_stroke(ctx, GREY, lw * 0.7)
    ctx.move_to(w * 0.56, h * 0.1)
    ctx.curve_to(w * 0.9, h * 0.1, w * 0.9, h * 0.7, w * 0.7, h * 0.9)
    ctx.set_line_width(lw * 2.2)
    set_rgb(ctx, INK)
    ctx.stroke()
    ctx.move_to(w * 0.56, h * 0.1)
    ctx.curve_to(w * 0.9, h * 0.1, w * 0.9, h * 0.7, w * 0.7, h * 0.9)
    ctx.set_line_width(lw * 1.2)
    set_rgb(ctx, (0.25, 0.25, 0.28))
    ctx.stroke()
    shine(ctx, w * 0.38, h * 0.28, w * 0.05, h * 0.08, 0.5, 0)


def pointer(ctx, w, h, fox=False):
    """Hangs from the top edge (anchor at the top centre) and points up at a creature above."""
    lw = w * 0.04
    cx = w / 2
    poly(ctx, [(cx, h * 0.02), (w * 0.9, h * 0.34), (w * 0.66, h * 0.34), (w * 0.66, h * 0.42),
               (w * 0.34, h * 0.42), (w * 0.34, h * 0.34), (w * 0.1, h * 0.34)])
    fill_stroke(ctx, (1.0, 0.35, 0.2) if fox else (1.0, 0.85, 0.25), lw)
    ctx.arc(cx, h * 0.68, w * 0.36, 0, 2 * math.pi)
    fill_stroke(ctx, CREAM, lw)
    ctx.save()
    ctx.translate(cx - w * 0.3, h * 0.68 - w * 0.3)
    if fox:
        creatures.fox_head(ctx, w * 0.6, w * 0.55)
    else:
        creatures.zumbit_whole(ctx, w * 0.6, w * 0.6)
    ctx.restore()


def pointer_zumbit(ctx, w, h):
    pointer(ctx, w, h, False)


def pointer_fox(ctx, w, h):
    pointer(ctx, w, h, True)


def plus_one(ctx, w, h):
    label(ctx, "+1", h * 0.8, w / 2, h / 2, fill=vgrad(h * 0.1, h * 0.9, (1, 1, 0.6), (1, 0.62, 0.1)))


def trophy(ctx, w, h):
    lw = min(w, h) * 0.04
    s = min(w, h)
    ctx.save()
    ctx.translate((w - s) / 2, (h - s) / 2)
    for sx in (-1, 1):
        ctx.new_sub_path()
        ctx.arc(s * 0.5 + sx * s * 0.3, s * 0.3, s * 0.12, 0, 2 * math.pi)
        ctx.set_line_width(lw * 1.8)
        set_rgb(ctx, INK)
        ctx.stroke()
        ctx.arc(s * 0.5 + sx * s * 0.3, s * 0.3, s * 0.12, 0, 2 * math.pi)
        ctx.set_line_width(lw * 0.8)
        set_rgb(ctx, GOLD)
        ctx.stroke()
    ctx.move_to(s * 0.22, s * 0.1)
    ctx.line_to(s * 0.78, s * 0.1)
    ctx.curve_to(s * 0.78, s * 0.5, s * 0.62, s * 0.6, s * 0.5, s * 0.6)
    ctx.curve_to(s * 0.38, s * 0.6, s * 0.22, s * 0.5, s * 0.22, s * 0.1)
    ctx.close_path()
    fill_stroke(ctx, vgrad(s * 0.1, s * 0.6, (1, 0.95, 0.5), GOLD_DARK), lw)
    ctx.rectangle(s * 0.44, s * 0.6, s * 0.12, s * 0.14)
    fill_stroke(ctx, GOLD_DARK, lw)
    round_rect(ctx, s * 0.28, s * 0.74, s * 0.44, s * 0.14, s * 0.04)
    fill_stroke(ctx, vgrad(s * 0.74, s * 0.88, (0.7, 0.45, 0.3), (0.45, 0.28, 0.18)), lw)
    star(ctx, s * 0.5, s * 0.3, s * 0.11, s * 0.05)
    set_rgb(ctx, WHITE, 0.9)
    ctx.fill()
    shine(ctx, s * 0.32, s * 0.22, s * 0.03, s * 0.08, 0.6, 0)
    ctx.restore()


def hiscore_obj(ctx, w, h):
    trophy(ctx, w, h)


def dead(n):
    tints = {1: ZUMBIT, 2: (0.55, 0.72, 0.95), 3: (0.85, 0.55, 0.9)}

    def draw(ctx, w, h):
        ctx.save()
        ctx.translate(w / 2, h / 2)
        ctx.rotate((n - 2) * 0.5)
        ctx.translate(-w / 2, -h / 2)
        creatures.zumbit_whole(ctx, w, h, dead=True, tint=tints[n], pose=n - 1)
        ctx.restore()
    return draw


def part(n):
    """Six torn pieces: fluff, eye, foot, tuft, bone, heart."""
    def draw(ctx, w, h):
        s = min(w, h)
        lw = s * 0.07
        if n == 1:
            blob(ctx, w / 2, h / 2, s * 0.3, 7, 0.25)
            fill_stroke(ctx, ZUMBIT, lw)
        elif n == 2:
            ellipse(ctx, w / 2, h / 2, s * 0.36, s * 0.4)
            fill_stroke(ctx, WHITE, lw)
            ellipse(ctx, w * 0.56, h * 0.52, s * 0.18, s * 0.2)
            set_rgb(ctx, INK)
            ctx.fill()
        elif n == 3:
            ctx.save()
            ctx.translate(w * 0.1, h * 0.2)
            creatures.zumbit_foot(ctx, w * 0.8, h * 0.6)
            ctx.restore()
        elif n == 4:
            ctx.save()
            ctx.translate(w * 0.1, h * 0.05)
            creatures.zumbit_tuft(ctx, w * 0.8, h * 0.9)
            ctx.restore()
        elif n == 5:
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
            for lwid, col in ((s * 0.36, INK), (s * 0.22, CREAM)):
                ctx.move_to(w * 0.25, h * 0.3)
                ctx.line_to(w * 0.75, h * 0.7)
                ctx.set_line_width(lwid)
                set_rgb(ctx, col)
                ctx.stroke()
            for x, y in ((0.22, 0.3), (0.3, 0.2), (0.7, 0.8), (0.78, 0.7)):
                ellipse(ctx, w * x, h * y, s * 0.13, s * 0.13)
                fill_stroke(ctx, CREAM, lw * 0.7)
        else:
            ctx.move_to(w * 0.5, h * 0.85)
            ctx.curve_to(w * 0.05, h * 0.55, w * 0.15, h * 0.1, w * 0.5, h * 0.32)
            ctx.curve_to(w * 0.85, h * 0.1, w * 0.95, h * 0.55, w * 0.5, h * 0.85)
            ctx.close_path()
            fill_stroke(ctx, RED, lw)
        for i in range(3):
            a = n * 1.7 + i * 2.1
            ellipse(ctx, w / 2 + math.cos(a) * s * 0.38, h / 2 + math.sin(a) * s * 0.38, s * 0.07, s * 0.07)
            set_rgb(ctx, BLOOD)
            ctx.fill()
    return draw


def death_glow(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(radial(w / 2, h / 2, w / 2, (1.0, 0.95, 0.6), (1.0, 0.6, 0.3), 0.85, 0.0))
    ctx.fill()


def dark_overlay(ctx, w, h):
    ctx.rectangle(0, 0, w, h)
    set_rgb(ctx, (0.06, 0.04, 0.10))
    ctx.fill()


def death_cam_overlay(ctx, w, h):
    """Caption strip of the screenshot: best score (text from x 274) and the dead (text to x 596)."""
    lw = 8
    round_rect(ctx, 20, 10, w - 40, h - 14, 40)
    fill_stroke(ctx, vgrad(10, h, (1, 0.95, 0.78), (0.93, 0.80, 0.55)), lw)
    yc = h - 54  # text centres sit 54 points above the strip's bottom
    ctx.save()
    ctx.translate(150, yc - 55)
    trophy(ctx, 110, 110)
    ctx.restore()
    ctx.save()
    ctx.translate(612, yc - 50)
    creatures.zumbit_whole(ctx, 100, 100, dead=True, pose=1)
    ctx.restore()
    round_rect(ctx, 740, yc - 48, 250, 96, 30)
    fill_stroke(ctx, (0.55, 0.3, 0.5), 6)
    label(ctx, "R.I.P.", 58, 865, yc, fill=CREAM, lw=5)


def counter_base(icon):
    """Bar that sits left of a counter (anchor at its right end, on the counter's centre)."""
    def draw(ctx, w, h):
        lw = 8
        round_rect(ctx, 6, h * 0.18, w - 6, h * 0.64, h * 0.32)
        fill_stroke(ctx, vgrad(h * 0.18, h * 0.82, (1, 0.96, 0.82), PANEL_DARK), lw)
        s = h * 0.9
        ctx.save()
        ctx.translate(10, (h - s) / 2)
        if icon == "zumbit":
            creatures.zumbit_whole(ctx, s, s)
        else:
            acorn(ctx, s, s)
        ctx.restore()
    return draw


def hand(ctx, x, y, s, flip=False):
    """A pointing finger, tip at (x, y)."""
    ctx.save()
    ctx.translate(x, y)
    if flip:
        ctx.scale(-1, 1)
    lw = s * 0.06
    round_rect(ctx, -s * 0.12, 0, s * 0.24, s * 0.6, s * 0.12)
    fill_stroke(ctx, (1.0, 0.86, 0.72), lw)
    round_rect(ctx, -s * 0.14, s * 0.42, s * 0.62, s * 0.56, s * 0.2)
    fill_stroke(ctx, (1.0, 0.86, 0.72), lw)
    for i in range(3):
        ctx.move_to(s * (0.12 + i * 0.13), s * 0.44)
        ctx.line_to(s * (0.12 + i * 0.13), s * 0.6)
    ctx.set_line_width(lw * 0.7)
    set_rgb(ctx, INK)
    ctx.stroke()
    ctx.restore()


def tutorial(right):
    """Hint for one half of the screen; it sits in a lower corner, so its content keeps clear of
    the outer 130 points and the lowest 130 points that wide or tall screens crop."""
    def draw(ctx, w, h):
        d = 1 if right else -1
        x0 = 40 if right else 130
        x1 = w - 130 if right else w - 40
        round_rect(ctx, x0, 30, x1 - x0, h - 170, 60)
        fill_stroke(ctx, (1, 1, 1, 0.6), 10, INK, 0.6)
        cx, cy = (x0 + x1) / 2, 30 + (h - 170) / 2
        ax = cx + d * 150
        poly(ctx, [(ax + d * 120, cy - 60), (ax, cy - 160), (ax, cy - 105), (ax - d * 130, cy - 105),
                   (ax - d * 130, cy - 15), (ax, cy - 15), (ax, cy + 40)])
        fill_stroke(ctx, vgrad(cy - 160, cy + 40, (0.55, 0.95, 0.45), (0.25, 0.7, 0.25)), 10)
        hand(ctx, cx - d * 170, cy - 130, 200, flip=not right)
        label(ctx, "HOLD", 84, cx + d * 110, cy + 110, fill=CREAM)
    return draw


def trampoline(ctx, w, h):
    """The menu's little pillow on legs (anchor near its bottom)."""
    lw = 8
    for x in (0.2, 0.8):
        poly(ctx, [(w * x - 10, h * 0.5), (w * x + 10, h * 0.5), (w * x + 24, h * 0.95), (w * x - 24, h * 0.95)])
        fill_stroke(ctx, (0.55, 0.55, 0.62), lw * 0.8)
    pillow_shape(ctx, w * 0.02, h * 0.05, w * 0.96, h * 0.56, (0.95, 0.45, 0.55))


def pillow_shape(ctx, x, y, w, h, color, pattern=None):
    """A plump cushion with corner tufts."""
    lw = max(4.0, h * 0.07)
    ctx.new_path()
    ctx.move_to(x + w * 0.08, y + h * 0.12)
    ctx.curve_to(x + w * 0.35, y + h * 0.26, x + w * 0.65, y + h * 0.26, x + w * 0.92, y + h * 0.12)
    ctx.curve_to(x + w * 0.84, y + h * 0.45, x + w * 0.84, y + h * 0.55, x + w * 0.92, y + h * 0.88)
    ctx.curve_to(x + w * 0.65, y + h * 0.76, x + w * 0.35, y + h * 0.76, x + w * 0.08, y + h * 0.88)
    ctx.curve_to(x + w * 0.16, y + h * 0.55, x + w * 0.16, y + h * 0.45, x + w * 0.08, y + h * 0.12)
    ctx.close_path()
    fill_stroke(ctx, vgrad(y, y + h, lighter(color, 0.35), darker(color, 0.8)), lw)
    if pattern:
        ctx.save()
        ctx.move_to(x + w * 0.08, y + h * 0.12)
        ctx.curve_to(x + w * 0.35, y + h * 0.26, x + w * 0.65, y + h * 0.26, x + w * 0.92, y + h * 0.12)
        ctx.curve_to(x + w * 0.84, y + h * 0.45, x + w * 0.84, y + h * 0.55, x + w * 0.92, y + h * 0.88)
        ctx.curve_to(x + w * 0.65, y + h * 0.76, x + w * 0.35, y + h * 0.76, x + w * 0.08, y + h * 0.88)
        ctx.curve_to(x + w * 0.16, y + h * 0.55, x + w * 0.16, y + h * 0.45, x + w * 0.08, y + h * 0.12)
        ctx.clip()
        pattern(ctx, x, y, w, h)
        ctx.restore()
    for px, py in ((0.08, 0.12), (0.92, 0.12), (0.92, 0.88), (0.08, 0.88)):
        ellipse(ctx, x + w * px, y + h * py, h * 0.1, h * 0.1)
        fill_stroke(ctx, GOLD, lw * 0.6)
    ellipse(ctx, x + w * 0.5, y + h * 0.5, h * 0.06, h * 0.05)
    set_rgb(ctx, darker(color, 0.6))
    ctx.fill()
    shine(ctx, x + w * 0.3, y + h * 0.32, w * 0.12, h * 0.06, 0.4, -0.05)

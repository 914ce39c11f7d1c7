"""Buttons (normal / pressed / disabled pictures), labels, banners."""
import math

import cairo

from .common import (INK, WHITE, CREAM, GOLD, GOLD_DARK, GREEN_BTN, BLUE_BTN, ORANGE_BTN, PINK, RED,
                     PANEL, PANEL_DARK, GREY, NUT, ellipse, fill_stroke, grey_of, label, lighter, darker,
                     mix, poly, radial, round_rect, set_rgb, shine, star, vgrad)
from . import props, creatures


def _state_color(color, state):
    if state == "sel":
        return darker(color, 0.8)
    if state == "dis":
        return grey_of(color)
    return color


def _base(ctx, w, h, color, state, round_btn):
    """Button body with a dark rim and a lower lip; pressed pictures sink by the lip's height."""
    lip = h * 0.06
    sink = lip if state == "sel" else 0
    c = _state_color(color, state)
    r = min(w, h) / 2 - 6 if round_btn else min(w, h) * 0.32
    x, y, bw, bh = 6, 6, w - 12, h - 12 - lip
    if round_btn:
        ellipse(ctx, w / 2, h / 2 + lip / 2, w / 2 - 6, h / 2 - 6 - lip / 2)
    else:
        round_rect(ctx, x, y + lip, bw, bh, r)
    fill_stroke(ctx, darker(c, 0.6), 8)
    if round_btn:
        ellipse(ctx, w / 2, h / 2 - lip / 2 + sink, w / 2 - 6, h / 2 - 6 - lip / 2)
    else:
        round_rect(ctx, x, y + sink, bw, bh, r)
    fill_stroke(ctx, vgrad(y + sink, y + bh + sink, lighter(c, 0.3), c), 8)
    if state != "dis":
        shine(ctx, w * 0.32, h * 0.24 + sink, w * 0.14, h * 0.06, 0.45, -0.3 if round_btn else 0)
    return sink - lip / 2


def text_button(text, color):
    def make(state):
        def draw(ctx, w, h):
            dy = _base(ctx, w, h, color, state, False)
            label(ctx, text, h * 0.42, w / 2, h / 2 + dy, fill=WHITE if state != "dis" else (0.9, 0.9, 0.9),
                  fit=w * 0.8)
        return draw
    return make


def icon_button(icon, color, round_btn=True):
    def make(state):
        def draw(ctx, w, h):
            dy = _base(ctx, w, h, color, state, round_btn)
            ctx.save()
            ctx.translate(0, dy)
            icon(ctx, w, h, state)
            ctx.restore()
        return draw
    return make


def _play_icon(ctx, w, h, state):
    poly(ctx, [(w * 0.4, h * 0.3), (w * 0.72, h * 0.5), (w * 0.4, h * 0.7)])
    fill_stroke(ctx, WHITE, w * 0.03)


def _score_icon(ctx, w, h, state):
    for x, top, c in ((0.3, 0.5, (0.8, 0.85, 0.95)), (0.5, 0.36, GOLD), (0.7, 0.56, (0.95, 0.7, 0.45))):
        ctx.rectangle(w * (x - 0.1), h * top, w * 0.2, h * (0.72 - top))
        fill_stroke(ctx, c if state != "dis" else GREY, w * 0.025)
    star(ctx, w * 0.5, h * 0.27, w * 0.08, w * 0.035)
    fill_stroke(ctx, WHITE, w * 0.02)


def _music_icon(ctx, w, h, state):
    lw = w * 0.03
    for x in (0.38, 0.64):
        ellipse(ctx, w * x, h * 0.66, w * 0.08, h * 0.065)
        fill_stroke(ctx, WHITE, lw)
    ctx.rectangle(w * 0.44, h * 0.28, w * 0.04, h * 0.38)
    ctx.rectangle(w * 0.70, h * 0.24, w * 0.04, h * 0.4)
    set_rgb(ctx, WHITE)
    ctx.fill()
    poly(ctx, [(w * 0.44, h * 0.28), (w * 0.74, h * 0.22), (w * 0.74, h * 0.32), (w * 0.44, h * 0.38)])
    fill_stroke(ctx, WHITE, lw * 0.5)
    if state == "dis":
        ctx.move_to(w * 0.25, h * 0.25)
        ctx.line_to(w * 0.75, h * 0.75)
        ctx.set_line_width(w * 0.09)
        set_rgb(ctx, INK)
        ctx.stroke()
        ctx.move_to(w * 0.25, h * 0.25)
        ctx.line_to(w * 0.75, h * 0.75)
        ctx.set_line_width(w * 0.05)
        set_rgb(ctx, RED)
        ctx.stroke()


def _retry_icon(ctx, w, h, state):
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    for lw, col in ((w * 0.14, INK), (w * 0.08, WHITE)):
        ctx.new_path()
        ctx.arc(w / 2, h / 2, w * 0.2, -math.pi * 0.35, math.pi * 1.35)
        ctx.set_line_width(lw)
        set_rgb(ctx, col)
        ctx.stroke()
    a = -math.pi * 0.35
    x, y = w / 2 + math.cos(a) * w * 0.2, h / 2 + math.sin(a) * w * 0.2
    poly(ctx, [(x - w * 0.13, y - h * 0.04), (x + w * 0.07, y - h * 0.14), (x + w * 0.05, y + h * 0.1)])
    fill_stroke(ctx, WHITE, w * 0.025)


def _back_icon(ctx, w, h, state):
    poly(ctx, [(w * 0.24, h * 0.48), (w * 0.5, h * 0.26), (w * 0.5, h * 0.38), (w * 0.76, h * 0.38),
               (w * 0.76, h * 0.58), (w * 0.5, h * 0.58), (w * 0.5, h * 0.7)])
    fill_stroke(ctx, WHITE, w * 0.035)


def _letter_icon(ch):
    def icon(ctx, w, h, state):
        label(ctx, ch, h * 0.55, w / 2, h * 0.47, fill=WHITE, lw=h * 0.04)
    return icon


def _bird_icon(ctx, w, h, state):
    ctx.save()
    ctx.translate(w * 0.5, h * 0.47)
    s = w * 0.5
    ctx.move_to(-s * 0.5, s * 0.1)
    ctx.curve_to(-s * 0.4, s * 0.45, s * 0.2, s * 0.5, s * 0.4, -s * 0.05)
    ctx.line_to(s * 0.58, -s * 0.2)
    ctx.line_to(s * 0.4, -s * 0.22)
    ctx.curve_to(s * 0.3, -s * 0.45, 0, -s * 0.4, 0, -s * 0.12)
    ctx.curve_to(-s * 0.2, -s * 0.12, -s * 0.4, -s * 0.25, -s * 0.48, -s * 0.4)
    ctx.curve_to(-s * 0.55, -s * 0.2, -s * 0.45, -s * 0.05, -s * 0.35, 0)
    ctx.close_path()
    fill_stroke(ctx, WHITE, w * 0.025)
    ctx.restore()


def aco_toggle(enabled):
    """Nut toggle; 20 points of empty margin on the left and bottom sit off the screen corner."""
    def draw(ctx, w, h):
        m = 20
        ctx.save()
        ctx.translate(m, 0)
        iw, ih = w - m, h - m
        color = GREEN_BTN if enabled else (0.75, 0.72, 0.72)
        ellipse(ctx, iw / 2, ih / 2, iw / 2 - 8, ih / 2 - 8)
        fill_stroke(ctx, vgrad(0, ih, lighter(color, 0.3), color), 8)
        ctx.save()
        ctx.translate(iw * 0.2, ih * 0.16)
        props.acorn(ctx, iw * 0.6, ih * 0.6)
        ctx.restore()
        if enabled:
            ctx.move_to(iw * 0.56, ih * 0.78)
            ctx.line_to(iw * 0.66, ih * 0.88)
            ctx.line_to(iw * 0.88, ih * 0.64)
        else:
            ctx.move_to(iw * 0.58, ih * 0.64)
            ctx.line_to(iw * 0.84, ih * 0.9)
            ctx.move_to(iw * 0.84, ih * 0.64)
            ctx.line_to(iw * 0.58, ih * 0.9)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_line_width(iw * 0.1)
        set_rgb(ctx, INK)
        ctx.stroke_preserve()
        ctx.set_line_width(iw * 0.055)
        set_rgb(ctx, WHITE if enabled else RED)
        ctx.stroke()
        ctx.restore()
    return draw


def ribbon(text, color):
    def draw(ctx, w, h):
        poly(ctx, [(0, h * 0.2), (w * 0.12, h * 0.5), (0, h * 0.8), (w * 0.2, h * 0.8), (w * 0.2, h * 0.2)])
        poly(ctx, [(w, h * 0.2), (w * 0.88, h * 0.5), (w, h * 0.8), (w * 0.8, h * 0.8), (w * 0.8, h * 0.2)])
        fill_stroke(ctx, darker(color, 0.7), 6)
        round_rect(ctx, w * 0.1, h * 0.08, w * 0.8, h * 0.74, h * 0.2)
        fill_stroke(ctx, vgrad(0, h, lighter(color, 0.3), color), 7)
        ctx.save()
        ctx.translate(w * 0.14, h * 0.16)
        props.acorn(ctx, h * 0.56, h * 0.56)
        ctx.restore()
        label(ctx, text, h * 0.36, w * 0.56, h * 0.45, fill=WHITE, fit=w * 0.5)
    return draw


def item_panel(owned):
    def draw(ctx, w, h):
        c = (1.0, 0.97, 0.88) if owned else (0.90, 0.84, 0.76)
        round_rect(ctx, 6, 6, w - 12, h - 12, 36)
        fill_stroke(ctx, vgrad(0, h, c, darker(c, 0.9)), 8)
        if owned:
            round_rect(ctx, 18, 18, w - 36, h - 36, 28)
            ctx.set_line_width(5)
            set_rgb(ctx, GOLD, 0.9)
            ctx.stroke()
            return
        # padlock in the middle, price area at the bottom (the caption text)
        cx, cy = w / 2, h * 0.4
        ctx.new_path()
        ctx.arc(cx, cy - 10, 34, math.pi, 2 * math.pi)
        ctx.set_line_width(20)
        set_rgb(ctx, INK)
        ctx.stroke()
        ctx.arc(cx, cy - 10, 34, math.pi, 2 * math.pi)
        ctx.set_line_width(10)
        set_rgb(ctx, GREY)
        ctx.stroke()
        round_rect(ctx, cx - 55, cy - 10, 110, 85, 18)
        fill_stroke(ctx, vgrad(cy - 10, cy + 75, GOLD, GOLD_DARK), 7)
        ellipse(ctx, cx, cy + 30, 10, 12)
        set_rgb(ctx, INK)
        ctx.fill()
        round_rect(ctx, 30, h * 0.68, w - 60, h * 0.24, 24)
        set_rgb(ctx, (0.98, 0.93, 0.8))
        ctx.fill()
        ctx.save()
        ctx.translate(w - 96, h * 0.69)
        props.acorn(ctx, 58, 58)
        ctx.restore()
    return draw


def menu_banner(ctx, w, h):
    round_rect(ctx, w * 0.08, h * 0.12, w * 0.84, h * 0.7, h * 0.3)
    fill_stroke(ctx, vgrad(0, h, (0.55, 0.45, 0.95), (0.38, 0.28, 0.78)), 12)
    for x, y in ((0.12, 0.2), (0.88, 0.22), (0.2, 0.78), (0.8, 0.8)):
        star(ctx, w * x, h * y, 34, 14)
        fill_stroke(ctx, GOLD, 6)
    label(ctx, "VORRIK", h * 0.42, w / 2, h * 0.46, fill=vgrad(h * 0.25, h * 0.65, (1, 0.95, 0.5), (1, 0.62, 0.2)))
    ctx.save()
    ctx.translate(w * 0.02, h * 0.36)
    creatures.zumbit_whole(ctx, h * 0.6, h * 0.6)
    ctx.restore()


def shop_banner(ctx, w, h):
    # a wooden sign hanging from two ropes that run off the top of the screen
    ctx.set_line_width(10)
    set_rgb(ctx, (0.45, 0.32, 0.2))
    for x in (0.22, 0.78):
        ctx.move_to(w * x, 0)
        ctx.line_to(w * x, h * 0.3)
    ctx.stroke()
    round_rect(ctx, w * 0.04, h * 0.25, w * 0.92, h * 0.68, 40)
    fill_stroke(ctx, vgrad(h * 0.25, h * 0.93, (0.85, 0.6, 0.35), (0.62, 0.4, 0.2)), 12)
    for i in range(3):
        ctx.move_to(w * 0.07, h * (0.42 + i * 0.16))
        ctx.line_to(w * 0.93, h * (0.42 + i * 0.16))
    ctx.set_line_width(4)
    set_rgb(ctx, (0.5, 0.32, 0.16), 0.6)
    ctx.stroke()
    label(ctx, "SHOP", h * 0.38, w / 2, h * 0.59, fill=vgrad(h * 0.4, h * 0.8, (1, 0.95, 0.6), (1, 0.7, 0.25)))


def icon_zumbit_heading(ctx, w, h):
    creatures.zumbit_whole(ctx, w, h)


STATES = ("normal", "sel", "dis")

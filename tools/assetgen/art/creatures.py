"""Zumbit (round fluffy blob, big eyes) and fox (orange, pointed ears, bushy tail) parts.

Each part is drawn centred in its own box of w x h points."""
import math

from .common import (INK, WHITE, ZUMBIT, ZUMBIT_DARK, FOX, FOX_DARK, BLOOD, CREAM, blob, ellipse,
                     fill_stroke, lighter, poly, radial, set_rgb, shine, smooth_poly, darker)


def zumbit_body(ctx, w, h, color=ZUMBIT, dark=ZUMBIT_DARK):
    cx, cy = w / 2, h / 2
    r = min(w, h) * 0.40
    blob(ctx, cx, cy, r, 11, 0.09)
    fill_stroke(ctx, radial(cx - r * 0.3, cy - r * 0.35, r * 1.5, lighter(color, 0.35), dark, 1, 1), w * 0.045)
    # belly patch
    ellipse(ctx, cx, cy + r * 0.35, r * 0.55, r * 0.42)
    set_rgb(ctx, lighter(color, 0.55), 0.8)
    ctx.fill()
    shine(ctx, cx - r * 0.45, cy - r * 0.5, r * 0.28, r * 0.16, 0.5)


def _eye(ctx, x, y, r, look=(0.15, 0.1)):
    ellipse(ctx, x, y, r, r * 1.12)
    fill_stroke(ctx, WHITE, r * 0.16)
    ellipse(ctx, x + r * look[0] * 2, y + r * look[1] * 2, r * 0.55, r * 0.62)
    set_rgb(ctx, INK)
    ctx.fill()
    ellipse(ctx, x + r * look[0] * 2 - r * 0.18, y + r * look[1] * 2 - r * 0.25, r * 0.18, r * 0.18)
    set_rgb(ctx, WHITE)
    ctx.fill()


def zumbit_eyes(ctx, w, h, look=(0.15, 0.05)):
    r = min(w * 0.24, h * 0.42)
    _eye(ctx, w * 0.28, h * 0.5, r, look)
    _eye(ctx, w * 0.72, h * 0.5, r, look)


def zumbit_eyes_wide(ctx, w, h):
    zumbit_eyes(ctx, w, h, look=(0.0, -0.2))


def zumbit_eyes_blink(ctx, w, h):
    ctx.set_line_width(w * 0.05)
    set_rgb(ctx, INK)
    for x in (w * 0.28, w * 0.72):
        ctx.move_to(x - w * 0.17, h * 0.5)
        ctx.curve_to(x - w * 0.08, h * 0.68, x + w * 0.08, h * 0.68, x + w * 0.17, h * 0.5)
        ctx.stroke()


def zumbit_eyes_dead(ctx, w, h):
    ctx.set_line_width(w * 0.065)
    ctx.set_line_cap(1)
    set_rgb(ctx, INK)
    for x in (w * 0.28, w * 0.72):
        d = min(w * 0.13, h * 0.3)
        ctx.move_to(x - d, h * 0.5 - d)
        ctx.line_to(x + d, h * 0.5 + d)
        ctx.move_to(x + d, h * 0.5 - d)
        ctx.line_to(x - d, h * 0.5 + d)
        ctx.stroke()


def zumbit_mouth(ctx, w, h):
    ctx.move_to(w * 0.12, h * 0.25)
    ctx.curve_to(w * 0.3, h * 1.05, w * 0.7, h * 1.05, w * 0.88, h * 0.25)
    ctx.close_path()
    fill_stroke(ctx, (0.55, 0.12, 0.22), w * 0.07)
    ellipse(ctx, w * 0.5, h * 0.62, w * 0.2, h * 0.14)
    set_rgb(ctx, (0.98, 0.48, 0.55))
    ctx.fill()


def zumbit_mouth_scared(ctx, w, h):
    ellipse(ctx, w / 2, h / 2, w * 0.26, h * 0.38)
    fill_stroke(ctx, (0.45, 0.08, 0.18), w * 0.08)


def zumbit_mouth_dead(ctx, w, h):
    ctx.move_to(w * 0.15, h * 0.35)
    ctx.curve_to(w * 0.35, h * 0.15, w * 0.6, h * 0.5, w * 0.85, h * 0.3)
    ctx.set_line_width(w * 0.07)
    set_rgb(ctx, INK)
    ctx.stroke()
    ellipse(ctx, w * 0.62, h * 0.62, w * 0.14, h * 0.25)
    fill_stroke(ctx, (0.98, 0.45, 0.55), w * 0.05)


def zumbit_tuft(ctx, w, h, color=ZUMBIT):
    pts = [(w * 0.5, h * 0.95), (w * 0.15, h * 0.25), (w * 0.42, h * 0.55), (w * 0.5, h * 0.05),
           (w * 0.6, h * 0.55), (w * 0.88, h * 0.2)]
    smooth_poly(ctx, pts, tension=0.6)
    fill_stroke(ctx, lighter(color, 0.2), w * 0.07)


def zumbit_foot(ctx, w, h, color=ZUMBIT_DARK):
    ellipse(ctx, w / 2, h / 2, w * 0.42, h * 0.38)
    fill_stroke(ctx, color, min(w, h) * 0.14)


def zumbit_arm(ctx, w, h, color=ZUMBIT):
    ellipse(ctx, w / 2, h / 2, w * 0.44, h * 0.34)
    fill_stroke(ctx, lighter(color, 0.15), min(w, h) * 0.16)


def zumbit_whole(ctx, w, h, dead=False, tint=None, pose=0):
    """A complete zumbit in one picture (pile bodies, icons)."""
    color = tint or ZUMBIT
    s = min(w, h)
    ctx.save()
    ctx.translate((w - s) / 2, (h - s) / 2)
    for fx in (0.3, 0.7):
        ctx.save()
        ctx.translate(s * fx - s * 0.1, s * 0.8)
        zumbit_foot(ctx, s * 0.2, s * 0.13, darker(color, 0.75))
        ctx.restore()
    ctx.save()
    ctx.translate(s * 0.38, -s * 0.02)
    zumbit_tuft(ctx, s * 0.24, s * 0.24, color)
    ctx.restore()
    ctx.save()
    ctx.translate(s * 0.05, s * 0.05)
    zumbit_body(ctx, s * 0.9, s * 0.9, color, darker(color, 0.72))
    ctx.restore()
    ctx.save()
    ctx.translate(s * 0.22, s * 0.3)
    (zumbit_eyes_dead if dead else zumbit_eyes)(ctx, s * 0.56, s * 0.26)
    ctx.restore()
    ctx.save()
    ctx.translate(s * 0.38, s * 0.56)
    (zumbit_mouth_dead if dead else zumbit_mouth)(ctx, s * 0.24, s * 0.16)
    ctx.restore()
    if dead:
        for i, (bx, by, br) in enumerate([(0.25, 0.7, 0.06), (0.72, 0.22, 0.045), (0.8, 0.62, 0.035)][:pose + 1]):
            ellipse(ctx, s * bx, s * by, s * br, s * br * 0.8)
            set_rgb(ctx, BLOOD, 0.85)
            ctx.fill()
    ctx.restore()


# ---- fox -------------------------------------------------------------------------------------

def fox_body(ctx, w, h):
    ellipse(ctx, w * 0.5, h * 0.5, w * 0.44, h * 0.38)
    fill_stroke(ctx, radial(w * 0.4, h * 0.3, w * 0.7, lighter(FOX, 0.3), FOX_DARK, 1, 1), min(w, h) * 0.06)
    ellipse(ctx, w * 0.58, h * 0.64, w * 0.26, h * 0.2)
    set_rgb(ctx, CREAM)
    ctx.fill()


def fox_head(ctx, w, h):
    lw = min(w, h) * 0.05
    # ears first, behind the head
    for ex, tip in ((0.3, (0.18, 0.02)), (0.66, (0.78, 0.0))):
        pts = [(w * (ex - 0.14), h * 0.42), (w * tip[0], h * tip[1]), (w * (ex + 0.14), h * 0.36)]
        poly(ctx, pts)
        fill_stroke(ctx, FOX, lw)
        inner = [(w * (ex - 0.07), h * 0.38), (w * (tip[0] * 0.7 + ex * 0.3), h * (tip[1] + 0.1)),
                 (w * (ex + 0.07), h * 0.35)]
        poly(ctx, inner)
        set_rgb(ctx, (0.35, 0.18, 0.12))
        ctx.fill()
    # head with a pointed snout to the right
    pts = [(w * 0.1, h * 0.55), (w * 0.3, h * 0.3), (w * 0.62, h * 0.28), (w * 0.82, h * 0.5),
           (w * 0.98, h * 0.66), (w * 0.66, h * 0.86), (w * 0.3, h * 0.86)]
    smooth_poly(ctx, pts, tension=0.55)
    fill_stroke(ctx, radial(w * 0.4, h * 0.4, w * 0.7, lighter(FOX, 0.3), FOX, 1, 1), lw)
    # white cheek
    pts = [(w * 0.45, h * 0.62), (w * 0.95, h * 0.66), (w * 0.66, h * 0.86), (w * 0.36, h * 0.82)]
    smooth_poly(ctx, pts, tension=0.5)
    set_rgb(ctx, CREAM)
    ctx.fill()
    ellipse(ctx, w * 0.96, h * 0.64, w * 0.05, h * 0.045)
    set_rgb(ctx, INK)
    ctx.fill()
    # sly eye
    ellipse(ctx, w * 0.56, h * 0.5, w * 0.085, h * 0.095)
    fill_stroke(ctx, WHITE, lw * 0.6)
    ellipse(ctx, w * 0.59, h * 0.51, w * 0.045, h * 0.06)
    set_rgb(ctx, INK)
    ctx.fill()
    ctx.move_to(w * 0.46, h * 0.4)
    ctx.line_to(w * 0.66, h * 0.43)
    ctx.set_line_width(lw * 0.8)
    ctx.stroke()


def fox_tail(ctx, w, h):
    """A fat bushy plume: attached at the lower right, its white tip up and to the left."""
    lw = min(w, h) * 0.06
    pts = [(w * 0.78, h * 0.98), (w * 0.98, h * 0.7), (w * 0.92, h * 0.35), (w * 0.7, h * 0.08),
           (w * 0.35, h * 0.02), (w * 0.08, h * 0.15), (w * 0.1, h * 0.38), (w * 0.38, h * 0.45),
           (w * 0.55, h * 0.7)]
    smooth_poly(ctx, pts, tension=0.7)
    fill_stroke(ctx, radial(w * 0.6, h * 0.5, w, lighter(FOX, 0.25), FOX_DARK, 1, 1), 0)
    ctx.save()
    smooth_poly(ctx, pts, tension=0.7)
    ctx.clip()
    ellipse(ctx, w * 0.18, h * 0.2, w * 0.3, h * 0.24)
    set_rgb(ctx, CREAM)
    ctx.fill()
    ctx.restore()
    smooth_poly(ctx, pts, tension=0.7)
    ctx.set_line_width(lw)
    set_rgb(ctx, INK)
    ctx.stroke()


def fox_leg(ctx, w, h):
    ellipse(ctx, w / 2, h / 2, w * 0.36, h * 0.44)
    fill_stroke(ctx, (0.35, 0.2, 0.14), min(w, h) * 0.14)

"""Particle systems (docs/formats.md) and their small white textures, tinted by the colours."""
import math
import os

import cairo

import plist
from art.common import ellipse, star
from pngio import write_png
from render import render


def _dot(ctx, w, h):
    g = cairo.RadialGradient(w / 2, h / 2, 0, w / 2, h / 2, w / 2)
    g.add_color_stop_rgba(0, 1, 1, 1, 1)
    g.add_color_stop_rgba(0.5, 1, 1, 1, 0.6)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.rectangle(0, 0, w, h)
    ctx.set_source(g)
    ctx.fill()


def _star(ctx, w, h):
    _dot(ctx, w, h)
    star(ctx, w / 2, h / 2, w * 0.48, w * 0.12, 4, 0)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


def _bubble(ctx, w, h):
    ctx.arc(w / 2, h / 2, w * 0.42, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.25)
    ctx.fill_preserve()
    ctx.set_line_width(w * 0.08)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.stroke()
    ellipse(ctx, w * 0.36, h * 0.34, w * 0.1, h * 0.07)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


def _smoke(ctx, w, h):
    for cx, cy, r in ((0.5, 0.5, 0.36), (0.34, 0.56, 0.22), (0.66, 0.42, 0.24)):
        g = cairo.RadialGradient(w * cx, h * cy, 0, w * cx, h * cy, w * r)
        g.add_color_stop_rgba(0, 1, 1, 1, 0.8)
        g.add_color_stop_rgba(1, 1, 1, 1, 0)
        ctx.rectangle(0, 0, w, h)
        ctx.set_source(g)
        ctx.fill()


def _drop(ctx, w, h):
    ctx.move_to(w / 2, h * 0.08)
    ctx.curve_to(w * 0.62, h * 0.35, w * 0.85, h * 0.55, w * 0.8, h * 0.7)
    ctx.arc(w / 2, h * 0.66, w * 0.3, 0.1, math.pi - 0.1)
    ctx.curve_to(w * 0.15, h * 0.55, w * 0.38, h * 0.35, w / 2, h * 0.08)
    ctx.close_path()
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.fill()


TEXTURES = {"particleDot.png": _dot, "particleStar.png": _star, "particleBubble.png": _bubble,
            "particleSmoke.png": _smoke, "particleDrop.png": _drop}


def _system(texture, max_p, duration, life, angle, speed, size, end_size, start_c, end_c, rate=None,
            gravity=(0, 0), source=(0, 0), spin=(0, 0, 0, 0), additive=0, start_var=(0, 0, 0, 0)):
    d = {"texture": texture, "maxParticles": max_p, "duration": float(duration),
         "life": float(life[0]), "lifeVar": float(life[1]), "angle": float(angle[0]), "angleVar": float(angle[1]),
         "speed": float(speed[0]), "speedVar": float(speed[1]),
         "gravityX": float(gravity[0]), "gravityY": float(gravity[1]),
         "sourceVarX": float(source[0]), "sourceVarY": float(source[1]),
         "startSize": float(size[0]), "startSizeVar": float(size[1]),
         "endSize": float(end_size[0]), "endSizeVar": float(end_size[1]),
         "startSpin": float(spin[0]), "startSpinVar": float(spin[1]), "endSpin": float(spin[2]),
         "endSpinVar": float(spin[3]), "additive": additive}
    for key, c, var in (("startColor", start_c, start_var), ("endColor", end_c, (0, 0, 0, 0))):
        for ch, v, dv in zip("RGBA", c, var):
            d[key + ch] = float(v)
            d[key + "Var" + ch] = float(dv)
    d["emissionRate"] = float(rate if rate is not None else max_p / life[0])
    return d


SYSTEMS = {
    # fox sparkle, carried with the fox
    "kettuParticle.plist": _system("particleStar.png", 30, -1, (0.8, 0.3), (90, 180), (15, 8), (10, 4), (2, 1),
                                   (1, 0.85, 0.4, 1), (1, 0.6, 0.2, 0), rate=30, gravity=(0, -10),
                                   source=(12, 12), spin=(0, 90, 180, 90), additive=1),
    # cannon smoke from the muzzle
    "savuParticle.plist": _system("particleSmoke.png", 30, 2.0, (1.2, 0.4), (80, 15), (60, 20), (40, 10),
                                  (90, 20), (0.95, 0.95, 0.95, 0.75), (0.8, 0.8, 0.85, 0), rate=14,
                                  gravity=(10, 20), source=(8, 8), spin=(0, 45, 90, 45)),
    # bubbles under the default motor, drifting down then up
    "kuplaParticle.plist": _system("particleBubble.png", 20, -1, (1.2, 0.3), (270, 20), (60, 20), (18, 8),
                                   (26, 6), (0.85, 0.97, 1, 0.95), (0.85, 0.97, 1, 0), rate=9,
                                   gravity=(0, 50), source=(10, 4)),
    # missile exhaust flame
    "ohjusParticle.plist": _system("particleDot.png", 60, -1, (0.4, 0.1), (270, 8), (250, 50), (34, 6), (8, 3),
                                   (1, 0.9, 0.45, 1), (1, 0.3, 0.1, 0), rate=60, source=(6, 2), additive=1),
    # extinguisher foam
    "sammutinParticle.plist": _system("particleSmoke.png", 50, -1, (0.8, 0.2), (270, 15), (160, 40), (22, 8),
                                      (44, 8), (1, 1, 1, 0.95), (0.9, 0.95, 1, 0), rate=35, gravity=(0, -200),
                                      source=(4, 2), spin=(0, 180, 0, 180)),
    # blood trail of a flying creature (free position: drops stay behind)
    "veriParticleFly.plist": _system("particleDrop.png", 40, -1, (0.6, 0.2), (90, 180), (20, 10), (14, 5),
                                     (6, 2), (0.8, 0.05, 0.1, 1), (0.5, 0, 0.05, 0), rate=30,
                                     gravity=(0, -300), source=(8, 8), spin=(0, 180, 0, 180)),
    # blood burst of a crash or a kill
    "veriParticle.plist": _system("particleDrop.png", 80, 0.15, (0.9, 0.3), (90, 70), (350, 150), (22, 10),
                                  (8, 3), (0.85, 0.05, 0.1, 1), (0.55, 0, 0.05, 0), rate=600,
                                  gravity=(0, -900), source=(10, 10), spin=(0, 180, 0, 180)),
    # water thrown up where a fallen creature meets the bottom of the screen
    "splashParticle.plist": _system("particleDrop.png", 60, 0.12, (0.75, 0.2), (90, 35), (1100, 350), (56, 18),
                                    (24, 8), (0.8, 0.93, 1, 1), (0.85, 0.95, 1, 0), rate=500,
                                    gravity=(0, -2400), source=(60, 6), start_var=(0.05, 0.05, 0.05, 0)),
    # golden sparkle of a caught nut
    "terhoParticle.plist": _system("particleStar.png", 30, 0.1, (0.6, 0.2), (90, 180), (180, 60), (26, 8),
                                   (6, 2), (1, 0.9, 0.4, 1), (1, 0.6, 0.2, 0), rate=300, gravity=(0, -150),
                                   spin=(0, 90, 360, 90), additive=1),
}


def build(res_dir, log):
    out = os.path.join(res_dir, "particles")
    os.makedirs(out, exist_ok=True)
    for name, draw in TEXTURES.items():
        write_png(os.path.join(out, name), render(draw, 64, 64, 1.0))
    for name, d in SYSTEMS.items():
        plist.write(os.path.join(out, name), d)
    log("particles: %d systems, %d textures" % (len(SYSTEMS), len(TEXTURES)))

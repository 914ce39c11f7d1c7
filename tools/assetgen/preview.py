"""Draws skeletons in their setup pose (and a skin) to a PNG, to look at the assembled art:
python3 preview.py OUT.png name[:skin] ..."""
import math
import os
import sys

import cairo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import skeletons  # noqa: E402
from pngio import surface_to_rgba, write_png  # noqa: E402


def _mat(x, y, rot, sx, sy):
    m = cairo.Matrix(sx, 0, 0, sy, 0, 0)
    m = m.multiply(cairo.Matrix.init_rotate(math.radians(rot)))
    return m.multiply(cairo.Matrix(1, 0, 0, 1, x, y))


def draw_skeleton(ctx, skel, skin="default"):
    data = skel.json()
    world = {}
    for b in data["bones"]:
        local = _mat(b.get("x", 0), b.get("y", 0), b.get("rotation", 0), b.get("scaleX", 1), b.get("scaleY", 1))
        world[b["name"]] = local.multiply(world[b["parent"]]) if "parent" in b else local
    for s in data["slots"]:
        name = s.get("attachment")
        if not name:
            continue
        att = data["skins"].get(skin, {}).get(s["name"], {}).get(name) or data["skins"]["default"][s["name"]][name]
        w, h, draw = skel.regions[att["region"]]
        m = _mat(att.get("x", 0), att.get("y", 0), att.get("rotation", 0), 1, 1).multiply(world[s["bone"]])
        ctx.save()
        ctx.transform(cairo.Matrix(1, 0, 0, -1, 0, 0))
        ctx.transform(m)
        ctx.scale(att["width"] / w, -att["height"] / h)
        ctx.translate(-w / 2, -h / 2)
        if s.get("color", "ffffffff")[6:] == "00":
            ctx.push_group()
            draw(ctx, w, h)
            ctx.pop_group_to_source()
            ctx.paint_with_alpha(0.25)
        else:
            draw(ctx, w, h)
        ctx.restore()


def main():
    out, names = sys.argv[1], sys.argv[2:]
    byname = {s.name: s for s in skeletons.all_skeletons()}
    cell = 420
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, cell * len(names), cell)
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0.8, 0.9, 0.95)
    ctx.paint()
    for i, spec in enumerate(names):
        name, _, skin = spec.partition(":")
        ctx.save()
        ctx.translate(cell * i + cell / 2, cell / 2)
        ctx.set_source_rgb(1, 0, 0)
        ctx.rectangle(-3, -3, 6, 6)
        ctx.fill()
        draw_skeleton(ctx, byname[name], skin or "default")
        ctx.restore()
    write_png(out, surface_to_rgba(surf))


if __name__ == "__main__":
    main()

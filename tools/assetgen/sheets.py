"""Sprite sheets per tier: pack the frames, write the PNG and its plist."""
import os

import numpy as np

import manifest
import plist
from art.registry import FRAMES
from pack import pack
from pngio import write_png
from render import render, streak

PADDING = 2


def _frame_dict(x, y, w, h, texture=None):
    d = {"rect": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "offset": "{0,0}", "sourceSize": "{%d,%d}" % (w, h)}
    if texture:
        d["texture"] = texture
    return d


def build_sheet(sheet, tier, scale, out_dir, log):
    frames = manifest.SHEETS[sheet]
    images = {name: render(FRAMES[name], w, h, scale) for name, w, h in frames}
    sizes = [(name, img.shape[1], img.shape[0]) for name, img in images.items()]
    pw, ph, placed = pack(sizes, PADDING, max_size=int(4096 * scale))
    page = np.zeros((ph, pw, 4), dtype=np.uint8)
    entries = {}
    for name, img in images.items():
        x, y = placed[name]
        page[y:y + img.shape[0], x:x + img.shape[1]] = img
        entries[name] = _frame_dict(x, y, img.shape[1], img.shape[0])
    for name, w, h in manifest.OWN_TEXTURE_FRAMES.get(sheet, []):
        img = render(FRAMES[name], w, h, scale)
        write_png(os.path.join(out_dir, name), img)
        entries[name] = _frame_dict(0, 0, img.shape[1], img.shape[0], texture=name)
    png = sheet + ".png"
    write_png(os.path.join(out_dir, png), page)
    plist.write(os.path.join(out_dir, sheet + ".plist"), {"texture": png, "frames": entries})
    log("%s/%s.png %dx%d, %d frames" % (tier, sheet, pw, ph, len(entries)))


def build_tier_textures(tier, scale, out_dir):
    colors = {"motionTex.png": (1.0, 1.0, 1.0), "motionBloodTex.png": (1.0, 0.85, 0.85)}
    for name, w, h in manifest.TIER_TEXTURES:
        img = render(lambda ctx, ww, hh, c=colors[name]: streak(ctx, ww, hh, c), w, h, scale)
        write_png(os.path.join(out_dir, name), img)


def build(res_dir, log, only_sheet=None):
    for tier, scale in manifest.TIERS:
        out_dir = os.path.join(res_dir, tier)
        os.makedirs(out_dir, exist_ok=True)
        for sheet in manifest.SHEET_ORDER:
            if only_sheet and sheet != only_sheet:
                continue
            build_sheet(sheet, tier, scale, out_dir, log)
        build_tier_textures(tier, scale, out_dir)

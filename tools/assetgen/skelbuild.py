"""Skeleton JSON and atlas writer (formats in docs/formats.md)."""
import json
import os

import numpy as np

import manifest
from pack import pack
from pngio import write_png
from render import render


class Skeleton:
    def __init__(self, name):
        self.name = name
        self.bones = [{"name": "root"}]
        self.slots = []
        self.skins = {"default": {}}
        self.animations = {}
        self.regions = {}  # region name -> (w, h, draw)

    def bone(self, name, parent="root", x=0, y=0, rotation=0, sx=1, sy=1):
        b = {"name": name, "parent": parent, "x": x, "y": y}
        if rotation:
            b["rotation"] = rotation
        if sx != 1:
            b["scaleX"] = sx
        if sy != 1:
            b["scaleY"] = sy
        self.bones.append(b)
        return self

    def region(self, name, w, h, draw):
        if name not in self.regions:
            self.regions[name] = (w, h, draw)
        return name

    def slot(self, name, bone, attachment=None, color=None):
        s = {"name": name, "bone": bone}
        if attachment is not None:
            s["attachment"] = attachment
        if color:
            s["color"] = color
        self.slots.append(s)
        return self

    def attach(self, slot, attachment, region, x=0, y=0, rotation=0, skin="default", size=None):
        w, h = size or self.regions[region][:2]
        a = {"region": region, "x": x, "y": y, "width": w, "height": h}
        if rotation:
            a["rotation"] = rotation
        self.skins.setdefault(skin, {}).setdefault(slot, {})[attachment] = a
        return self

    def part(self, slot, bone, region, w, h, draw, x=0, y=0, rotation=0, color=None):
        """One slot showing one region attachment of the same name."""
        self.region(region, w, h, draw)
        self.slot(slot, bone, region, color)
        self.attach(slot, region, region, x, y, rotation)
        return self

    def anim(self, name, duration, bones=None, slots=None):
        a = {"duration": duration}
        if bones:
            a["bones"] = bones
        if slots:
            a["slots"] = slots
        self.animations[name] = a
        return self

    def json(self):
        return {"bones": self.bones, "slots": self.slots, "skins": self.skins, "animations": self.animations}


def keys(kind, *points, curve=None):
    """keys('rotate', (0, 0), (0.3, 10)) -> timeline list; 'translate'/'scale' take (t, x, y)."""
    out = []
    for p in points:
        if kind == "rotate":
            k = {"time": p[0], "angle": p[1]}
        elif kind == "color":
            k = {"time": p[0], "color": p[1]}
        elif kind == "attachment":
            k = {"time": p[0], "name": p[1]}
        else:
            k = {"time": p[0], "x": p[1], "y": p[2]}
        if curve and kind != "attachment":
            k["curve"] = curve
        out.append(k)
    return out


def write(skel, res_dir, log):
    spine_dir = os.path.join(res_dir, "spine")
    os.makedirs(spine_dir, exist_ok=True)
    with open(os.path.join(spine_dir, skel.name + ".json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(skel.json(), f, indent=1, sort_keys=False)
        f.write("\n")
    for tier, scale in manifest.TIERS:
        out_dir = os.path.join(res_dir, tier, "atlas")
        os.makedirs(out_dir, exist_ok=True)
        images = {n: render(d, w, h, scale) for n, (w, h, d) in skel.regions.items()}
        sizes = [(n, im.shape[1], im.shape[0]) for n, im in images.items()]
        pw, ph, placed = pack(sizes, 2, max_size=4096)
        page = np.zeros((ph, pw, 4), dtype=np.uint8)
        regions = {}
        for n in sorted(images):
            im = images[n]
            x, y = placed[n]
            page[y:y + im.shape[0], x:x + im.shape[1]] = im
            regions[n] = {"x": x, "y": y, "w": im.shape[1], "h": im.shape[0]}
        page_name = "%s%s.png" % (skel.name, tier)
        write_png(os.path.join(out_dir, page_name), page)
        with open(os.path.join(out_dir, "%s%s.atlas" % (skel.name, tier)), "w", encoding="utf-8", newline="\n") as f:
            json.dump({"page": page_name, "regions": regions}, f, indent=1, sort_keys=True)
            f.write("\n")
    log("spine/%s.json: %d regions, animations %s" % (skel.name, len(skel.regions), ",".join(skel.animations)))

"""The shape file: named bodies of convex polygon pieces, lengths in points (ptm_ratio 500)."""
import os

import manifest
import plist
from art import ground

MAX_VERTICES = 8


def _pt(x, y):
    return "{%s,%s}" % (plist.real(x), plist.real(y))


def _fixture(pieces, friction, restitution, density=1.0):
    for p in pieces:
        assert 3 <= len(p) <= MAX_VERTICES
    return {"filter_categoryBits": 1, "filter_maskBits": 65535, "filter_groupIndex": 0,
            "friction": friction, "density": density, "restitution": restitution, "isSensor": 0,
            "fixture_type": "POLYGON", "polygons": [[_pt(x, y) for x, y in p] for p in pieces]}


def trophy_pieces(size=240.0):
    """Pieces of the trophy picture (hiscoreObj.png), centred on the picture, y up."""
    def p(pts):
        return [((x - 0.5) * size, (0.5 - y) * size) for x, y in pts]
    cup = p([(0.22, 0.1), (0.78, 0.1), (0.75, 0.4), (0.6, 0.58), (0.4, 0.58), (0.25, 0.4)])
    handle_l = p([(0.08, 0.2), (0.22, 0.16), (0.24, 0.42), (0.12, 0.38)])
    handle_r = p([(0.78, 0.16), (0.92, 0.2), (0.88, 0.38), (0.76, 0.42)])
    stem = p([(0.44, 0.58), (0.56, 0.58), (0.56, 0.74), (0.44, 0.74)])
    base = p([(0.28, 0.74), (0.72, 0.74), (0.72, 0.88), (0.28, 0.88)])
    return [cup, handle_l, handle_r, stem, base]


def ground_pieces():
    """One convex quad under every segment of the valley outline, down to a common bottom."""
    out = []
    pts = ground.DEATH_GROUND
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        assert x1 > x0
        b = ground.DEATH_GROUND_BOTTOM
        out.append([(x0, b), (x1, b), (x1, y1), (x0, y0)])
    return out


def build(res_dir, log):
    doc = {
        "metadata": {"format": 1, "ptm_ratio": float(manifest.PTM_RATIO)},
        "bodies": {
            "hiscoreObj": {"anchorpoint": "{0.5,0.5}",
                           "fixtures": [_fixture(trophy_pieces(), 0.6, 0.2)]},
            "death_prerender": {"anchorpoint": "{0,0}",
                                "fixtures": [_fixture(ground_pieces(), 0.8, 0.1, 0.0)]},
        },
    }
    plist.write(os.path.join(res_dir, manifest.SHAPE_FILE), doc)
    log("%s: %s" % (manifest.SHAPE_FILE, ", ".join(manifest.SHAPES)))

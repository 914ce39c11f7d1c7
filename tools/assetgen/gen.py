"""Regenerates Resources/: python3 gen.py [--out DIR] [--only PART[,PART...]] [--sheet NAME]

Parts: sheets, skeletons, particles, shapes, layout, font, sounds, music, names, icons (the browser
app's, into --icons)."""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import manifest  # noqa: E402

PARTS = ["sheets", "skeletons", "particles", "shapes", "layout", "font", "sounds", "music", "names", "icons"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(HERE, "..", "..", "Resources"))
    ap.add_argument("--names", default=os.path.join(HERE, "..", "..", "tests", "data", "asset_names.txt"))
    ap.add_argument("--icons", default=os.path.join(HERE, "..", "..", "web", "shell", "icons"))
    ap.add_argument("--only", default=",".join(PARTS))
    ap.add_argument("--sheet", default=None)
    args = ap.parse_args()
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    manifest.check()
    log = lambda s: print("assetgen: " + s, flush=True)  # noqa: E731
    for part in args.only.split(","):
        if part not in PARTS:
            sys.exit("assetgen: unknown part " + part)
        log("building " + part)
        if part == "sheets":
            import sheets
            sheets.build(out, log, args.sheet)
        elif part == "skeletons":
            import skeletons
            skeletons.build(out, log)
        elif part == "particles":
            import particles
            particles.build(out, log)
        elif part == "shapes":
            import physshape
            physshape.build(out, log)
        elif part == "layout":
            import layout
            layout.build(out, log)
        elif part == "font":
            import font
            font.build(out, log)
        elif part == "sounds":
            import sfx
            sfx.build(out, log)
        elif part == "music":
            import music
            music.build(out, log)
        elif part == "names":
            import names
            names.build(os.path.abspath(args.names), log)
        elif part == "icons":
            import icons
            icons.build(os.path.abspath(args.icons), log)


if __name__ == "__main__":
    main()

"""The shop layout: a scroll view of the twelve item buttons and the nut balance text."""
import json
import os

import manifest

FONT = manifest.FONT
INK = [86, 63, 22]
BTN_W, BTN_H = 292, 272
COLS = 3
GAP = 24
HEADING_H = 110


def _text(name, text, pos, size, color=INK, anchor=None, scale=None):
    t = {"type": "Text", "name": name, "position": pos, "text": text, "font": FONT, "fontSize": size, "color": color}
    if anchor:
        t["anchor"] = anchor
    if scale is not None:
        t["scale"] = scale
    return t


def _item(name, caption, pos, tag):
    # The shop halves the caption's horizontal scale and doubles its font size when it opens,
    # so it is written here at scale 2 and half size. The tag is the button's own: -1 (a widget's
    # default) marks the shop's buy label.
    return {"type": "Button", "name": name, "tag": tag, "position": pos, "normal": "emptyLabel.png",
            "children": [_text("Text_1", caption, [BTN_W / 2, 44], 22, scale=2)]}


def build_doc():
    inner_w = COLS * BTN_W + (COLS + 1) * GAP
    sections = [("PILLOWS", "pillow"), ("CANNONS", "cannon"), ("MOTORS", "push")]
    rows = []
    for title, key in sections:
        items = [i for i in manifest.SHOP_ITEMS if i[2] == key]
        rows.append(("heading", title))
        for k in range(0, len(items), COLS):
            rows.append(("items", items[k:k + COLS]))
    inner_h = sum(HEADING_H if kind == "heading" else BTN_H + GAP for kind, _ in rows) + GAP
    children = []
    y = inner_h
    for kind, content in rows:
        if kind == "heading":
            children.append(_text("heading_" + content.lower(), content, [inner_w / 2, y - HEADING_H / 2], 64))
            y -= HEADING_H
            continue
        y -= BTN_H + GAP
        for col, (name, caption, _) in enumerate(content):
            x = GAP + col * (BTN_W + GAP) + BTN_W / 2
            tag = 1 + [i[0] for i in manifest.SHOP_ITEMS].index(name)
            children.append(_item(name, caption, [x, y + BTN_H / 2], tag))
    view_h = 1336
    scroll = {"type": "ScrollView", "name": "ScrollView_1", "position": [1180, 100], "anchor": [0, 0],
              "size": [inner_w, view_h], "innerSize": [inner_w, max(inner_h, view_h)],
              "direction": "vertical", "children": children}
    acorns = _text("Acorn_amount", "0", [1020, 1300], 60, anchor=[1, 0.5])
    nut_icon = {"type": "Sprite", "name": "acorn_icon", "position": [1080, 1300], "frame": "paranut.png",
                "scale": 0.5}
    return {"type": "Node", "name": "ShopScene", "size": list(manifest.DESIGN), "children": [scroll, acorns, nut_icon]}


def build(res_dir, log):
    out = os.path.join(res_dir, "UI")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, manifest.LAYOUT), "w", encoding="utf-8", newline="\n") as f:
        json.dump(build_doc(), f, indent=1)
        f.write("\n")
    log("UI/%s: %d item buttons" % (manifest.LAYOUT, len(manifest.SHOP_ITEMS)))

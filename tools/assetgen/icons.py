"""The browser app's icons (web/shell/icons/): a zumbit on the page's night-blue, at the sizes home
screens and stores ask for, plus a maskable one whose zumbit keeps inside the inner 80 % circle that
any launcher mask leaves."""
import os

from art.common import round_rect, set_rgb, vgrad, SKY_TOP
from art.creatures import zumbit_whole
from pngio import write_png
from render import render

BACK_TOP = (0.16, 0.26, 0.36)
BACK_LOW = (0.08, 0.13, 0.17)  # #14202b, the page's and the manifest's colour
SIZES = [48, 72, 96, 128, 144, 180, 192, 256, 384, 512]


def _icon(maskable):
    def draw(ctx, w, h):
        ctx.set_source(vgrad(0, h, BACK_TOP, BACK_LOW))
        if maskable:
            ctx.rectangle(0, 0, w, h)
        else:
            round_rect(ctx, 0, 0, w, h, w * 0.18)
        ctx.fill()
        # A soft moon behind the zumbit.
        ctx.arc(w * 0.5, h * 0.46, w * (0.30 if maskable else 0.36), 0, 6.2832)
        set_rgb(ctx, SKY_TOP, 0.35)
        ctx.fill()
        inner = 0.56 if maskable else 0.74
        ctx.save()
        ctx.translate(w * (1 - inner) / 2, h * (1 - inner) / 2)
        zumbit_whole(ctx, w * inner, h * inner)
        ctx.restore()
    return draw


def build(out, log):
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        write_png(os.path.join(out, "icon-%d.png" % size), render(_icon(False), 512, 512, size / 512.0))
    write_png(os.path.join(out, "icon-maskable-512.png"), render(_icon(True), 512, 512, 1.0))
    log("icons: %d sizes and a maskable one in %s" % (len(SIZES), out))

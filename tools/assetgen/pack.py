"""MaxRects packing (best short side fit), no rotation, fixed padding."""


class MaxRects:
    def __init__(self, width, height):
        self.w, self.h = width, height
        self.free = [(0, 0, width, height)]

    def insert(self, w, h):
        best, best_key = None, None
        for fx, fy, fw, fh in self.free:
            if w <= fw and h <= fh:
                key = (min(fw - w, fh - h), max(fw - w, fh - h), fy, fx)
                if best_key is None or key < best_key:
                    best, best_key = (fx, fy), key
        if best is None:
            return None
        self._split(best[0], best[1], w, h)
        return best

    def _split(self, x, y, w, h):
        out = []
        for fx, fy, fw, fh in self.free:
            if x >= fx + fw or x + w <= fx or y >= fy + fh or y + h <= fy:
                out.append((fx, fy, fw, fh))
                continue
            if x > fx:
                out.append((fx, fy, x - fx, fh))
            if x + w < fx + fw:
                out.append((x + w, fy, fx + fw - x - w, fh))
            if y > fy:
                out.append((fx, fy, fw, y - fy))
            if y + h < fy + fh:
                out.append((fx, y + h, fw, fy + fh - y - h))
        # drop rectangles contained in others
        keep = []
        for i, a in enumerate(out):
            contained = False
            for j, b in enumerate(out):
                if i != j and a[0] >= b[0] and a[1] >= b[1] and a[0] + a[2] <= b[0] + b[2] \
                        and a[1] + a[3] <= b[1] + b[3] and (a != b or i > j):
                    contained = True
                    break
            if not contained:
                keep.append(a)
        self.free = keep


def pack(sizes, padding=2, max_size=4096):
    """sizes: list of (name, w, h). Returns (page_w, page_h, {name: (x, y)}).

    Tries square-ish power-of-two pages from small to max_size; biggest items go first so the
    result does not depend on the order of the manifest."""
    order = sorted(sizes, key=lambda s: (-max(s[1], s[2]), -s[1] * s[2], s[0]))
    area = sum((w + padding) * (h + padding) for _, w, h in sizes)
    dims = []
    for pw in [64 << i for i in range(12) if (64 << i) <= max_size]:
        for ph in [pw // 2, pw]:
            if ph >= 64 and pw * ph >= area:
                dims.append((pw * ph, pw, ph))
    for _, pw, ph in sorted(dims):
        mr = MaxRects(pw + padding, ph + padding)  # padding only between frames
        placed = {}
        ok = True
        for name, w, h in order:
            pos = mr.insert(w + padding, h + padding)
            if pos is None:
                ok = False
                break
            placed[name] = pos
        if ok:
            return pw, ph, placed
    raise ValueError("frames do not fit in %dx%d" % (max_size, max_size))

"""MaxRects packing (best short side fit), no rotation, fixed padding, tightest page."""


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


def _place(order, pw, ph, padding):
    """Positions of every frame in a pw x ph page, or None when one does not fit."""
    mr = MaxRects(pw + padding, ph + padding)  # padding only between frames
    placed = {}
    for name, w, h in order:
        pos = mr.insert(w + padding, h + padding)
        if pos is None:
            return None
        placed[name] = pos
    return placed


def _round_up(v, step):
    return -(-v // step) * step


def _lowest_height(order, pw, lo, hi, padding, step):
    """Smallest height in [lo, hi] (multiples of step) whose page holds every frame, with its
    placement; None when even hi does not. Bisects on the assumption that a taller page never
    holds less; each answer is checked by a real placement, so a wrong guess only costs area."""
    top = _place(order, pw, hi, padding)
    if top is None:
        return None
    best = (hi, top)
    lo_i, hi_i = lo // step, hi // step - 1
    while lo_i <= hi_i:
        mid = (lo_i + hi_i) // 2
        placed = _place(order, pw, mid * step, padding)
        if placed is None:
            lo_i = mid + 1
        else:
            best = (mid * step, placed)
            hi_i = mid - 1
    return best


def pack(sizes, padding=2, max_size=4096, step=4):
    """sizes: list of (name, w, h). Returns (page_w, page_h, {name: (x, y)}).

    The page is the smallest (by area, then by longer side, then width) whose sides are multiples
    of step that holds every frame: pages are drawn with clamp-to-edge wrapping and no mipmaps, so
    they need not be powers of two, and every pixel of a page stays in memory for the whole run.
    Biggest items go first so the result does not depend on the order of the manifest."""
    if not sizes:
        return step, step, {}
    order = sorted(sizes, key=lambda s: (-max(s[1], s[2]), -s[1] * s[2], s[0]))
    area = sum((w + padding) * (h + padding) for _, w, h in sizes)
    min_w = _round_up(max(w for _, w, _ in sizes), step)
    min_h = _round_up(max(h for _, _, h in sizes), step)
    best_key, best = None, None
    for pw in range(min_w, max_size + 1, step):
        if best_key is not None and pw * min_h > best_key[0]:
            break  # every later width is wider than the best page is large
        lo = max(min_h, _round_up(-(-area // (pw + padding)) - padding, step))
        hi = max_size if best_key is None else min(max_size, best_key[0] // pw // step * step)
        if lo > hi:
            continue
        found = _lowest_height(order, pw, lo, hi, padding, step)
        if found is None:
            continue
        ph, placed = found
        key = (pw * ph, max(pw, ph), pw)
        if best_key is None or key < best_key:
            best_key, best = key, (pw, ph, placed)
    if best is None:
        raise ValueError("frames do not fit in %dx%d" % (max_size, max_size))
    return best

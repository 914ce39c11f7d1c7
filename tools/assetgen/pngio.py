"""PNG output without metadata, so two runs give byte-identical files."""
import struct
import zlib

import numpy as np


def surface_to_rgba(surface):
    """Cairo ARGB32 (premultiplied, native order) to straight RGBA uint8 (h, w, 4)."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    buf = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(h, stride)[:, : w * 4]
    bgra = buf.reshape(h, w, 4).astype(np.float32)
    a = bgra[:, :, 3:4]
    safe = np.where(a > 0, a, 1.0)
    rgb = np.clip(np.round(bgra[:, :, [2, 1, 0]] * 255.0 / safe), 0, 255)
    rgb = np.where(a > 0, rgb, 0)
    out = np.concatenate([rgb, a], axis=2).astype(np.uint8)
    return out


def _filter_rows(img):
    """Adaptive per-row filter choice (none, sub, up, paeth) by the smallest absolute sum."""
    h, w, c = img.shape
    raw = img.reshape(h, w * c).astype(np.int16)
    left = np.zeros_like(raw)
    left[:, c:] = raw[:, :-c]
    up = np.zeros_like(raw)
    up[1:, :] = raw[:-1, :]
    upleft = np.zeros_like(raw)
    upleft[1:, c:] = raw[:-1, :-c]
    p = left + up - upleft
    pa, pb, pc = np.abs(p - left), np.abs(p - up), np.abs(p - upleft)
    pred = np.where((pa <= pb) & (pa <= pc), left, np.where(pb <= pc, up, upleft))
    cands = [raw, raw - left, raw - up, raw - pred]
    cands = [(x & 0xFF).astype(np.uint8) for x in cands]
    scores = np.stack([np.minimum(x, 256 - x.astype(np.int16)).sum(axis=1) for x in cands])
    best = scores.argmin(axis=0)
    types = [0, 1, 2, 4]
    rows = bytearray()
    for y in range(h):
        rows.append(types[best[y]])
        rows += cands[best[y]][y].tobytes()
    return bytes(rows)


def _chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def write_png(path, img):
    """img: uint8 array (h, w, 4) RGBA or (h, w, 3) RGB."""
    h, w, c = img.shape
    color_type = 6 if c == 4 else 2
    ihdr = struct.pack(">IIBBBBB", w, h, 8, color_type, 0, 0, 0)
    data = zlib.compress(_filter_rows(img), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", ihdr) + _chunk(b"IDAT", data) + _chunk(b"IEND", b""))

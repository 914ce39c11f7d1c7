"""Small synthesis kit: oscillators with pitch curves, envelopes, noise, filters, a formant voice,
loudness normalisation and a 16-bit mono WAV writer."""
import struct

import numpy as np

RATE = 22050


def N(dur):
    """Samples in a duration; every length in the kit is counted this way."""
    return int(round(dur * RATE))


def t_of(dur):
    return np.arange(int(round(dur * RATE))) / RATE


def phase(freq):
    """Phase (in cycles) of a frequency curve given per sample."""
    return np.cumsum(np.asarray(freq, dtype=np.float64)) / RATE


def glide(f0, f1, dur, shape=1.0):
    x = np.linspace(0, 1, int(round(dur * RATE)))
    return f0 * (f1 / f0) ** (x ** shape)


def sine(freq):
    return np.sin(2 * np.pi * phase(freq))


def tri(freq):
    p = phase(freq) % 1.0
    return 4 * np.abs(p - 0.5) - 1


def saw(freq, harmonics=12):
    """Band-limited enough for these pitches: a sum of a few harmonics."""
    p = 2 * np.pi * phase(freq)
    return sum(np.sin(k * p) / k for k in range(1, harmonics + 1)) * 0.6


def square(freq, harmonics=9):
    p = 2 * np.pi * phase(freq)
    return sum(np.sin(k * p) / k for k in range(1, harmonics + 1, 2)) * 0.9


def env(n, attack=0.005, release=0.05, hold=None, curve=3.0):
    """Attack, then an exponential-ish decay to zero at the end of n samples."""
    a = max(1, int(attack * RATE))
    e = np.ones(n)
    e[:a] = np.linspace(0, 1, a)
    if hold is None:
        x = np.linspace(0, 1, n - a)
        e[a:] = (1 - x) ** curve
    else:
        h = int(hold * RATE)
        r = max(1, n - a - h)
        e[a + h:] = np.linspace(1, 0, r)[: n - a - h] ** 2
    r = min(n, max(1, int(release * RATE)))
    e[-r:] *= np.linspace(1, 0, r)
    return e


def noise(n, seed):
    return np.random.default_rng(seed).uniform(-1, 1, n)


def lowpass(x, cutoff):
    """One-pole low-pass; cutoff may be a per-sample array."""
    c = np.broadcast_to(np.asarray(cutoff, dtype=np.float64), x.shape)
    a = 1 - np.exp(-2 * np.pi * c / RATE)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc += a[i] * (x[i] - acc)
        y[i] = acc
    return y


def highpass(x, cutoff):
    return x - lowpass(x, cutoff)


def resonator(x, freq, bw):
    """Two-pole band-pass (formant)."""
    r = np.exp(-np.pi * bw / RATE)
    f = np.broadcast_to(np.asarray(freq, dtype=np.float64), x.shape)
    c1 = 2 * r * np.cos(2 * np.pi * f / RATE)
    c2 = -r * r
    y = np.zeros_like(x)
    y1 = y2 = 0.0
    g = 1 - r
    for i in range(len(x)):
        v = g * x[i] + c1[i] * y1 + c2 * y2
        y[i] = v
        y2, y1 = y1, v
    return y


VOWELS = {"a": (800, 1200, 2500), "o": (450, 800, 2500), "u": (325, 700, 2500), "e": (450, 1900, 2600),
          "i": (300, 2200, 3000), "y": (300, 1800, 2500)}


def voice(pitch, vowels, seed=0):
    """A cartoon voice: a buzzy source through three formants that move between vowels."""
    n = len(pitch)
    vib = 1 + 0.015 * np.sin(2 * np.pi * 5.5 * np.arange(n) / RATE)
    src = saw(pitch * vib, 20) + 0.05 * noise(n, seed)
    marks = np.linspace(0, n - 1, len(vowels))
    out = np.zeros(n)
    for k in range(3):
        track = np.interp(np.arange(n), marks, [VOWELS[v][k] for v in vowels])
        out += resonator(src, track, 80 + 40 * k) * (1.0, 0.6, 0.25)[k]
    return out


def place(dst, src, at):
    i = int(round(at * RATE))
    end = min(len(dst), i + len(src))
    dst[i:end] += src[: end - i]


def silence(dur):
    return np.zeros(int(round(dur * RATE)))


def normalize(x, rms_db=-15.0, peak=0.92):
    x = x - np.mean(x)
    # loudness over the loud part only, so a short hit and a long tail sound alike
    frame = 512
    n = len(x) // frame * frame or len(x)
    blocks = x[:n].reshape(-1, min(frame, n)) if n >= frame else x.reshape(1, -1)
    levels = np.sqrt(np.mean(blocks ** 2, axis=1))
    loud = levels[levels >= np.percentile(levels, 50)]
    rms = max(float(np.sqrt(np.mean(loud ** 2))), 1e-6)
    y = x * (10 ** (rms_db / 20) / rms)
    y = np.tanh(y / peak) * peak if np.max(np.abs(y)) > peak else y
    fade_in, fade_out = int(0.002 * RATE), int(0.012 * RATE)
    y[:fade_in] *= np.linspace(0, 1, fade_in)
    y[-fade_out:] *= np.linspace(1, 0, fade_out)
    return y


def write_wav(path, x):
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2").tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(pcm)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(pcm))
    with open(path, "wb") as f:
        f.write(header + pcm)

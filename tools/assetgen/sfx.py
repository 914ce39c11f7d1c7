"""Sound effects, synthesised: boings, pops, whooshes, chimes, voices and fanfares."""
import os

import numpy as np

import manifest
from synth import (N, RATE, env, glide, highpass, lowpass, noise, normalize, place, saw, silence, sine,
                   square, t_of, tri, voice, write_wav)

NOTE = {n: 440 * 2 ** ((i - 9) / 12) for i, n in enumerate(["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"])}


def note(name, octave):
    return NOTE[name] * 2 ** (octave - 4)


def mix(*parts):
    """Sum of sounds of different lengths, aligned at their starts."""
    out = silence(max(len(p) for p in parts) / RATE)
    for p in parts:
        out[:len(p)] += p
    return out


def boing(f0, f1, dur, wobble=9.0, depth=0.12):
    f = glide(f0, f1, dur, 0.6)
    n = len(f)
    f = f * (1 + depth * np.sin(2 * np.pi * wobble * np.arange(n) / RATE) * np.linspace(1, 0, n))
    return (sine(f) + 0.3 * tri(f * 2)) * env(n, 0.003, 0.03, curve=2.0)


def pop(f0, dur=0.12, seed=1):
    f = glide(f0, f0 * 0.35, dur, 0.4)
    n = len(f)
    return (sine(f) * env(n, 0.001, 0.02, curve=4) + 0.3 * lowpass(noise(n, seed), 3000) * env(n, 0.0005, 0.01, curve=10))


def whoosh(dur, f0, f1, seed, gain=1.0):
    n = N(dur)
    cut = np.geomspace(f0, f1, n)
    x = lowpass(noise(n, seed), cut)
    x = highpass(x, 200)
    shape = np.sin(np.linspace(0, np.pi, n)) ** 1.5
    return x * shape * gain


def boom(dur, seed, f0=90):
    n = N(dur)
    low = sine(glide(f0, 35, dur, 0.5)) * env(n, 0.002, 0.05, curve=2.5)
    rumble = lowpass(noise(n, seed), np.geomspace(2500, 150, n)) * env(n, 0.001, 0.05, curve=2.0)
    return low * 1.2 + rumble * 1.6


def chime(freqs, dur, gap=0.07):
    out = silence(dur + gap * len(freqs))
    for i, f in enumerate(freqs):
        n = N(dur)
        tone = (sine(np.full(n, f)) + 0.4 * sine(np.full(n, f * 2.76)) + 0.2 * sine(np.full(n, f * 5.4)))
        place(out, tone * env(n, 0.002, 0.05, curve=3), i * gap)
    return out


def arpeggio(freqs, step, dur, wave=square, vib=0.0):
    out = silence(step * len(freqs) + dur)
    for i, f in enumerate(freqs):
        n = N(dur)
        fr = np.full(n, f) * (1 + vib * np.sin(2 * np.pi * 6 * np.arange(n) / RATE))
        place(out, wave(fr) * env(n, 0.004, 0.04, curve=1.6), i * step)
    return out


def splat(dur, seed, tone=None):
    n = N(dur)
    x = lowpass(noise(n, seed), np.geomspace(4000, 300, n)) * env(n, 0.001, 0.03, curve=3)
    drops = silence(dur)
    rng = np.random.default_rng(seed + 100)
    for k in range(6):
        m = N(0.05)
        place(drops, sine(glide(rng.uniform(600, 1200), rng.uniform(200, 400), 0.05)) * env(m, 0.001, 0.01, curve=3) * 0.4,
              rng.uniform(0.02, dur - 0.06))
    out = x * 1.4 + drops
    if tone is not None:
        out = out + tone
    return out


def squelch(dur, f0, f1, seed):
    f = glide(f0, f1, dur, 0.8)
    n = len(f)
    buzz = saw(f * (1 + 0.08 * np.sin(2 * np.pi * 23 * np.arange(n) / RATE)), 10)
    return lowpass(buzz, 900) * env(n, 0.01, 0.05, curve=1.2) * 1.5 + 0.1 * noise(n, seed) * env(n, 0.01, 0.05)


def laugh(seed):
    out = silence(0.9)
    for i, p in enumerate((420, 390, 360, 330)):
        n = N(0.16)
        v = voice(glide(p, p * 0.85, 0.16), ["a", "a", "o"], seed + i) * env(n, 0.01, 0.04, curve=1.5)
        place(out, v, i * 0.19)
    return out


def falling(dur, f0, f1, wave, seed, wobble=0.0):
    f = glide(f0, f1, dur, 1.4)
    n = len(f)
    if wobble:
        f = f * (1 + 0.02 * np.sin(2 * np.pi * wobble * np.arange(n) / RATE))
    x = wave(f) * env(n, 0.02, 0.1, hold=dur * 0.7)
    return x * 0.8 + whoosh(dur, 300, 1500, seed, 0.6)


def fanfare():
    c = [note("C", 5), note("E", 5), note("G", 5)]
    out = silence(1.6)
    for i, f in enumerate(c):
        n = N(0.16)
        place(out, (saw(np.full(n, f), 8) * 0.6 + square(np.full(n, f / 2), 5) * 0.3) * env(n, 0.01, 0.03, curve=1.0), i * 0.15)
    n = N(0.9)
    chord = sum(saw(np.full(n, f) * (1 + 0.004 * np.sin(2 * np.pi * 5 * np.arange(n) / RATE)), 8) for f in
                c + [note("C", 6)]) * 0.3
    place(out, lowpass(chord, 3500) * env(n, 0.01, 0.2, curve=1.3) * 1.5, 0.46)
    return out


def effects():
    C, E, G, A, D = (lambda o: note("C", o)), (lambda o: note("E", o)), (lambda o: note("G", o)), \
        (lambda o: note("A", o)), (lambda o: note("D", o))
    fx = {
        "bounce/bou1.wav": boing(420, 200, 0.35),
        "bounce/poing2.wav": boing(300, 620, 0.38, 11, 0.1),
        "bounce/pom1.wav": mix(pop(260, 0.2, 3), 0.4 * boing(180, 140, 0.2, 6, 0.05)),
        "bounce/pung.wav": boing(520, 330, 0.42, 16, 0.18),
        "cannon/iyyy.wav": sine(glide(500, 1800, 0.5, 0.7)) * env(N(0.5), 0.02, 0.08, hold=0.3) * 0.7
        + whoosh(0.5, 800, 4000, 11, 0.5),
        "cannon/p.wav": pop(420, 0.1, 12),
        "cannon/PAMhhhh.wav": boom(0.8, 13) + whoosh(0.8, 400, 3000, 14, 0.5),
        "cannon/phhgg.wav": mix(whoosh(0.5, 600, 2500, 15), boom(0.4, 16, 120) * 0.6),
        "cannon/pssshs.wav": mix(highpass(whoosh(0.6, 1500, 6000, 17), 1200) * 1.5, pop(300, 0.08, 18) * 0.6),
        "corn/katching1.wav": chime([note("B", 5), note("E", 6)], 0.35),
        "corn/piching1.wav": chime([note("G", 6), note("C", 7)], 0.3, 0.05),
        "corn/prup1.wav": arpeggio([C(6), E(6), G(6)], 0.06, 0.12, tri),
        "death/blast.wav": mix(boom(1.2, 21), whoosh(1.0, 300, 2500, 22, 0.6)),
        "death/nauru1.wav": laugh(23),
        "death/pieru2.wav": squelch(0.5, 140, 80, 24),
        "death/splash1.wav": splat(0.45, 25),
        "death/splash3.wav": splat(0.6, 26),
        "death/splashpieru1.wav": splat(0.5, 27, np.concatenate([squelch(0.35, 160, 90, 28), silence(0.15)])),
        "death/tnt.wav": np.concatenate([highpass(noise(N(0.4), 29), 3000) * 0.5, boom(0.9, 30)]),
        "hiscore/fanfaari1.wav": fanfare(),
        "hiscore/highscore1.wav": arpeggio([C(5), E(5), G(5), C(6), E(6), G(6)], 0.07, 0.2, square, 0.01),
        "save/ieeee.wav": voice(glide(500, 900, 0.6, 0.8), ["i", "i", "e"], 31) * env(N(0.6), 0.02, 0.08, hold=0.4),
        "save/imsave.wav": np.concatenate([voice(glide(520, 560, 0.2), ["i", "e"], 32) * env(N(0.2), 0.01, 0.03, hold=0.12),
                                           voice(glide(700, 640, 0.3), ["e", "i"], 33) * env(N(0.3), 0.01, 0.05, hold=0.2)]),
        "save/jUp.wav": sine(glide(300, 1200, 0.25, 0.5)) * env(N(0.25), 0.005, 0.03, curve=1.2)
        + 0.3 * square(glide(300, 1200, 0.25, 0.5)) * env(N(0.25), 0.005, 0.03, curve=2),
        "save/ohoo.wav": voice(glide(380, 520, 0.55, 0.7), ["o", "o", "u"], 34) * env(N(0.55), 0.03, 0.08, hold=0.35),
        "save/ohooj.wav": voice(glide(400, 600, 0.6, 0.6), ["o", "u", "i"], 35) * env(N(0.6), 0.03, 0.08, hold=0.4),
        "save/oje.wav": np.concatenate([voice(glide(450, 470, 0.18), ["o", "o"], 36) * env(N(0.18), 0.01, 0.03, hold=0.1),
                                        voice(glide(620, 760, 0.3), ["y", "e"], 37) * env(N(0.3), 0.01, 0.06, hold=0.18)]),
        "save/thankyou.wav": arpeggio([G(5), E(5), C(6)], 0.12, 0.18, tri, 0.01)
        + 0.4 * np.concatenate([voice(glide(600, 560, 0.4), ["a", "e", "u"], 38), silence(0.14)])
        * np.concatenate([env(N(0.4), 0.02, 0.05, hold=0.3), silence(0.14)]),
        "fall/putoaa1.wav": falling(1.2, 1400, 300, sine, 41),
        "fall/putoaa3.wav": falling(1.4, 1200, 220, tri, 42, 6.0),
        "fall/putoaa4.wav": falling(1.0, 1600, 400, sine, 43, 9.0),
        "fall/putoaa11.wav": falling(1.6, 1000, 180, square, 44),
        "fall/putoaa14.wav": falling(1.3, 1800, 350, tri, 45) + 0.5 * voice(glide(600, 300, 1.3), ["a", "a", "o"], 46)
        * env(N(1.3), 0.05, 0.2, hold=0.8),
        "menu/nappi1.wav": mix(pop(900, 0.07, 51), 0.3 * sine(np.full(N(0.05), 1800)) * env(N(0.05), 0.001, 0.01, curve=6)),
        "menu/katching3.wav": np.concatenate([highpass(noise(N(0.12), 52), 2500) * env(N(0.12), 0.001, 0.02, curve=3) * 0.5,
                                              chime([note("E", 6), note("A", 6), note("C#", 7)], 0.4, 0.06)]),
        "menu/nofunds1.wav": arpeggio([A(3), note("F", 3)], 0.18, 0.22, square),
        "menu/nofunds2.wav": voice(glide(220, 170, 0.55), ["u", "o", "u"], 53) * env(N(0.55), 0.02, 0.08, hold=0.3),
    }
    return fx


def build(res_dir, log):
    fx = effects()
    assert set(fx) == set(manifest.SOUNDS), set(manifest.SOUNDS) ^ set(fx)
    for name in manifest.SOUNDS:
        path = os.path.join(res_dir, "audio", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        write_wav(path, normalize(fx[name]))
    log("sounds: %d effects" % len(fx))

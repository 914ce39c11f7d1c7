"""The background music: a cheerful 48-second loop (bass, chords, melody, soft drums), rendered as a
circle so its end runs into its start, then encoded to MP3 with lame."""
import os
import subprocess
import tempfile

import numpy as np

import manifest
from synth import N, RATE, env, lowpass, noise, saw, sine, square, tri, write_wav

BPM = 120.0
BEAT = 60.0 / BPM
BARS = 24
LENGTH = BARS * 4 * BEAT  # 48 s

# I - V - vi - IV in F major, then a lift to ii - V for the turnaround
PROGRESSION = [("F", [53, 57, 60]), ("C", [48, 52, 55]), ("Dm", [50, 53, 57]), ("Bb", [46, 50, 53]),
               ("F", [53, 57, 60]), ("C", [48, 52, 55]), ("Gm", [55, 58, 62]), ("C", [48, 52, 55])]
# melody per 8-bar phrase: (beat, midi, beats); three phrases, the last answers the first
PHRASES = [
    [(0, 72, 1), (1, 74, 0.5), (1.5, 72, 0.5), (2, 69, 1), (3, 65, 1), (4, 67, 1.5), (5.5, 69, 0.5), (6, 67, 2),
     (8, 69, 1), (9, 70, 1), (10, 72, 1), (11, 74, 1), (12, 72, 2), (14, 70, 1), (15, 69, 1),
     (16, 72, 1), (17, 74, 0.5), (17.5, 72, 0.5), (18, 69, 1), (19, 65, 1), (20, 67, 1), (21, 70, 1), (22, 69, 2),
     (24, 67, 1), (25, 69, 1), (26, 70, 1), (27, 74, 1), (28, 72, 3)],
    [(0, 77, 1.5), (1.5, 76, 0.5), (2, 74, 1), (3, 72, 1), (4, 72, 1), (5, 74, 1), (6, 76, 2),
     (8, 74, 1.5), (9.5, 72, 0.5), (10, 70, 1), (11, 69, 1), (12, 70, 1), (13, 72, 1), (14, 74, 2),
     (16, 77, 1), (17, 76, 1), (18, 74, 1), (19, 72, 1), (20, 70, 1), (21, 72, 1), (22, 74, 1), (23, 70, 1),
     (24, 69, 1), (25, 70, 1), (26, 67, 1), (27, 64, 1), (28, 65, 2), (30, 67, 1), (31, 64, 1)],
    [(0, 72, 1), (1, 74, 0.5), (1.5, 72, 0.5), (2, 69, 1), (3, 65, 1), (4, 67, 1.5), (5.5, 69, 0.5), (6, 67, 2),
     (8, 69, 1), (9, 70, 1), (10, 72, 1), (11, 74, 1), (12, 77, 2), (14, 76, 1), (15, 74, 1),
     (16, 72, 1), (17, 70, 1), (18, 69, 1), (19, 67, 1), (20, 70, 1), (21, 69, 1), (22, 67, 1), (23, 64, 1),
     (24, 65, 3)],
]


def hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def add_wrapped(track, sound, at):
    """Adds a sound at a time; what runs past the end wraps to the start (the loop is a circle)."""
    i = int(round(at * RATE)) % len(track)
    n = len(sound)
    first = min(n, len(track) - i)
    track[i:i + first] += sound[:first]
    if n > first:
        track[: n - first] += sound[first:]


def tone(wave, midi, dur, attack, curve, vib=0.0):
    n = N(dur)
    f = np.full(n, hz(midi))
    if vib:
        f = f * (1 + vib * np.sin(2 * np.pi * 5.0 * np.arange(n) / RATE) * np.linspace(0, 1, n))
    return wave(f) * env(n, attack, 0.03, curve=curve)


def render():
    total = N(LENGTH)
    bass, chords, lead, drums = (np.zeros(total) for _ in range(4))
    for bar in range(BARS):
        name, notes = PROGRESSION[bar % 8]
        t0 = bar * 4 * BEAT
        root = notes[0] - 12 if notes[0] >= 50 else notes[0]
        for k, (beat, off) in enumerate(((0, 0), (1.5, 12), (2, 7), (3, 0), (3.5, 7))):
            add_wrapped(bass, tone(lambda f: sine(f) + 0.35 * square(f, 5), root - 12 + off, 0.45, 0.005, 2.0),
                        t0 + beat * BEAT)
        for beat in range(8):  # soft off-beat plucked chords
            if beat % 2 == 1:
                for m in notes:
                    add_wrapped(chords, tone(tri, m, 0.3, 0.004, 2.5) * 0.35, t0 + beat * 0.5 * BEAT)
        for beat in range(4):
            kick = sine(np.geomspace(120, 45, N(0.18))) * env(N(0.18), 0.001, 0.02, curve=3)
            if beat in (0, 2):
                add_wrapped(drums, kick, t0 + beat * BEAT)
            if beat in (1, 3):
                sn = lowpass(noise(N(0.16), 1000 + bar * 4 + beat), 5000) * env(N(0.16), 0.001, 0.02, curve=4)
                add_wrapped(drums, sn * 0.5 + sine(np.full(N(0.16), 190)) * env(N(0.16), 0.001, 0.02, curve=5) * 0.3,
                            t0 + beat * BEAT)
            for h in (0, 0.5):
                hat = (noise(N(0.05), 2000 + bar * 8 + beat * 2 + int(h * 2)))
                hat = (hat - lowpass(hat, 6000)) * env(N(0.05), 0.001, 0.01, curve=6) * 0.35
                add_wrapped(drums, hat, t0 + (beat + h) * BEAT)
    for phrase_index, phrase in enumerate(PHRASES):
        t0 = phrase_index * 8 * 4 * BEAT
        for beat, m, length in phrase:
            d = length * BEAT * 0.95
            s = tone(lambda f: square(f, 7) * 0.5 + tri(f) * 0.6, m, d, 0.01, 1.2, vib=0.006)
            add_wrapped(lead, lowpass(s, 3200), t0 + beat * BEAT)
            # a quiet echo an eighth later keeps the lead round
            add_wrapped(lead, lowpass(s, 1800) * 0.25, t0 + (beat + 0.75) * BEAT)
    mixed = 0.55 * bass + 0.5 * chords + 0.42 * lead + 0.5 * drums
    mixed -= np.mean(mixed)
    mixed *= 0.8 / np.max(np.abs(mixed))
    # the MP3 decoder may add a few milliseconds of silence at the seam: fade into and out of it
    fi, fo = N(0.006), N(0.03)
    mixed[:fi] *= np.linspace(0, 1, fi)
    mixed[-fo:] *= np.linspace(1, 0, fo)
    return mixed


def build(res_dir, log):
    audio = os.path.join(res_dir, "audio")
    os.makedirs(audio, exist_ok=True)
    out = os.path.join(audio, manifest.MUSIC)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "music.wav")
        write_wav(wav, render())
        # no tags: nothing that changes between runs goes into the file
        subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "-b", "96", "--resample", "22.05",
                        wav, out], check=True)
    log("music %s: %.0f s, %d bytes" % (manifest.MUSIC, LENGTH, os.path.getsize(out)))

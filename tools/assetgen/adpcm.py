"""Re-encodes 16-bit PCM WAV files as IMA ADPCM WAV (4 bits a sample, a quarter of the bytes) for the
browser's download: python3 adpcm.py --in-place FILE.wav... SDL's WAV loader decodes them as it does PCM.
A sound that would come out noticeably worse (signal to error below MIN_SNR_DB, bright or noisy
sounds) stays PCM.
Blocks of 512 bytes; the last one is filled up with silence, since SDL drops a block cut short (at
most 46 ms of silence more at 22.05 kHz)."""
import math
import os
import struct
import sys

STEPS = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97,
    107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
    876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871,
    5358, 5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623,
    27086, 29794, 32767]
INDEX_SHIFT = [-1, -1, -1, -1, 2, 4, 6, 8]
MIN_SNR_DB = 22.0


def read_pcm16(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if not fmt or samples is None or fmt[0] != 1 or fmt[5] != 16 or fmt[1] != 1:
        raise ValueError(path + ": only mono 16-bit PCM is re-encoded")
    count = len(samples) // 2
    return fmt[2], list(struct.unpack("<%dh" % count, samples[:count * 2]))


def encode_nibble(sample, state):
    predictor, index = state
    step = STEPS[index]
    diff = sample - predictor
    nibble = 0
    if diff < 0:
        nibble = 8
        diff = -diff
    delta = step >> 3
    if diff >= step:
        nibble |= 4
        diff -= step
        delta += step
    step >>= 1
    if diff >= step:
        nibble |= 2
        diff -= step
        delta += step
    step >>= 1
    if diff >= step:
        nibble |= 1
        delta += step
    predictor = predictor - delta if nibble & 8 else predictor + delta
    predictor = max(-32768, min(32767, predictor))
    index = max(0, min(88, index + INDEX_SHIFT[nibble & 7]))
    state[0], state[1] = predictor, index
    return nibble


def encode(rate, samples, block_align=512, decoded=None):
    """The WAV file's bytes; decoded, if given, receives what a decoder plays back."""
    per_block = (block_align - 4) * 2 + 1
    out = bytearray()
    state = [0, 0]
    for start in range(0, len(samples), per_block):
        block = samples[start:start + per_block]
        block = block + [0] * (per_block - len(block))
        state[0] = block[0]
        out += struct.pack("<hBB", block[0], state[1], 0)
        rest = block[1:]
        if decoded is not None:
            decoded.append(block[0])
        for i in range(0, len(rest), 2):
            lo = encode_nibble(rest[i], state)
            if decoded is not None:
                decoded.append(state[0])
            hi = encode_nibble(rest[i + 1], state)
            if decoded is not None:
                decoded.append(state[0])
            out.append(lo | (hi << 4))
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, rate, rate * block_align // per_block, block_align, 4, 2, per_block)
    fact = struct.pack("<I", len(samples))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(out)) + bytes(out) + (b"\0" if len(out) & 1 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def main():
    if len(sys.argv) < 2 or sys.argv[1] != "--in-place":
        sys.exit(__doc__)
    for path in sys.argv[2:]:
        rate, samples = read_pcm16(path)
        if not samples:
            sys.exit(path + ": no samples")
        decoded = []
        encoded = encode(rate, samples, decoded=decoded)
        signal = sum(x * x for x in samples)
        error = sum((x - y) ** 2 for x, y in zip(samples, decoded)) or 1
        if signal == 0 or 10 * math.log10(signal / error) < MIN_SNR_DB:
            continue
        with open(path + ".part", "wb") as f:
            f.write(encoded)
        os.replace(path + ".part", path)


if __name__ == "__main__":
    main()

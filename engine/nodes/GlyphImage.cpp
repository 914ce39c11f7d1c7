/*
 * Turns a coverage mask of text into a coloured RGBA picture of the same size. composeTextImage
 * stacks shadow, glow and letters from back to front in premultiplied floats, with blurCoverage
 * softening the first two, and converts to straight bytes at the end. Nothing enlarges the
 * picture, so the mask must already have margins wide enough for the effects, or they are cut off
 * at its edges.
 */
#include "internal/GlyphImage.h"

#include <algorithm>

namespace qe {

namespace {

// One box pass along a row or a column: n values starting at data, stride apart.
void boxPass(float* data, int n, int stride, int r, std::vector<float>& scratch) {
    // Results go to scratch first, because the running sum still has to subtract original values
    // behind the current position.
    scratch.assign(size_t(n), 0.0f);
    float sum = 0;
    // The divisor stays the full window even at the ends, so values outside count as zero and ink
    // fades towards the border. With r = 1, the values 0, 1, 0 all become 1/3.
    float norm = 1.0f / float(2 * r + 1);
    for (int i = -r; i <= r; ++i)
        if (i >= 0 && i < n) sum += data[i * stride];
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i)] = sum * norm;
        // Slides the window one step: the value leaving on the left goes, the one entering on the
        // right comes in, so the cost does not grow with r.
        int out = i - r, in = i + r + 1;
        if (out >= 0) sum -= data[out * stride];
        if (in < n) sum += data[in * stride];
    }
    for (int i = 0; i < n; ++i) data[i * stride] = scratch[size_t(i)];
}

struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Source over destination, both premultiplied.
inline void over(Premul& dst, const Color4B& c, float coverage) {
    float a = coverage * (c.a / 255.0f);
    if (a <= 0) return;
    float keep = 1 - a;
    dst.r = c.r / 255.0f * a + dst.r * keep;
    dst.g = c.g / 255.0f * a + dst.g * keep;
    dst.b = c.b / 255.0f * a + dst.b * keep;
    dst.a = a + dst.a * keep;
}

std::vector<float> toFloat(const std::vector<uint8_t>& coverage) {
    std::vector<float> out(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) out[i] = coverage[i] / 255.0f;
    return out;
}

}  // namespace

void blurCoverage(std::vector<float>& values, int w, int h, int r) {
    if (r <= 0 || w <= 0 || h <= 0) return;
    std::vector<float> scratch;
    // Two box passes give a falloff closer to a smooth blur than one, and spread ink up to 2 * r
    // pixels each way.
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) boxPass(&values[size_t(y) * size_t(w)], w, 1, r, scratch);
        for (int x = 0; x < w; ++x) boxPass(&values[size_t(x)], h, w, r, scratch);
    }
}

void composeTextImage(const std::vector<uint8_t>& coverage, int w, int h, const TextEffects& fx,
                      std::vector<uint8_t>& rgba) {
    size_t n = size_t(w) * size_t(h);
    std::vector<Premul> out(n);
    if (fx.shadow) {
        std::vector<float> s(n, 0.0f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Looks back to the source pixel, so a positive offset moves the shadow right and
                // down.
                int sx = x - fx.shadowDx, sy = y - fx.shadowDy;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) s[size_t(y) * w + x] = coverage[size_t(sy) * w + sx] / 255.0f;
            }
        blurCoverage(s, w, h, fx.shadowBlur);
        for (size_t i = 0; i < n; ++i) over(out[i], fx.shadowColor, s[i]);
    }
    if (fx.glow) {
        std::vector<float> g = toFloat(coverage);
        blurCoverage(g, w, h, fx.glowRadius);
        // A blur spreads the ink thin; doubling it keeps the halo visible right next to the letters.
        for (size_t i = 0; i < n; ++i) over(out[i], fx.glowColor, std::min(1.0f, g[i] * 2.0f));
    }
    // The letters go last so that they cover their own shadow and glow.
    for (size_t i = 0; i < n; ++i) over(out[i], fx.textColor, coverage[i] / 255.0f);

    rgba.resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const Premul& p = out[i];
        uint8_t* d = &rgba[i * 4];
        // Avoids dividing by zero where nothing was drawn.
        if (p.a <= 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
            continue;
        }
        // Dividing by alpha restores the straight colour: white at half coverage holds 0.5 / 0.5,
        // giving 255 with alpha 128. Adding 0.5 rounds to nearest.
        d[0] = uint8_t(std::min(1.0f, p.r / p.a) * 255.0f + 0.5f);
        d[1] = uint8_t(std::min(1.0f, p.g / p.a) * 255.0f + 0.5f);
        d[2] = uint8_t(std::min(1.0f, p.b / p.a) * 255.0f + 0.5f);
        d[3] = uint8_t(std::min(1.0f, p.a) * 255.0f + 0.5f);
    }
}

}  // namespace qe

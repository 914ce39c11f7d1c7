#pragma once
// Which stretches of each row of a picture are wholly opaque (alpha 255), kept after the pixels have
// gone to the GPU, so that a large opaque piece of a sheet (a backdrop) can be drawn without
// blending. Only stretches of at least kMinRun pixels are kept: a smaller piece gains nothing from
// it, and the map stays small (a few hundred kilobytes for the largest sheet, usually far less).
#include <cstdint>
#include <vector>

namespace qe {

class OpacityMap {
public:
    static constexpr int kMinRun = 32;

    OpacityMap() = default;
    // From premultiplied or straight RGBA8 (only alpha is read), top row first.
    static OpacityMap fromRGBA(const uint8_t* rgba, int width, int height);

    // Whether every pixel of [x0, x1) x [y0, y1) (top row first) is opaque. Parts outside the
    // picture, an empty rectangle or an empty map answer false.
    bool opaque(int x0, int y0, int x1, int y1) const;
    bool empty() const { return rowStart_.empty(); }

private:
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> rowStart_;  // height + 1 offsets into runs_
    std::vector<uint16_t> runs_;      // per row, pairs [begin, end) in increasing order
};

}  // namespace qe

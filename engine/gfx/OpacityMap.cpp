#include "engine/gfx/OpacityMap.h"

#include <cstddef>

namespace qe {

OpacityMap OpacityMap::fromRGBA(const uint8_t* rgba, int width, int height) {
    OpacityMap m;
    // Run ends are stored in 16 bits; a wider picture (beyond any GL ES limit here) keeps no map.
    if (!rgba || width <= 0 || height <= 0 || width > 65535) return m;
    m.width_ = width;
    m.height_ = height;
    m.rowStart_.reserve(size_t(height) + 1);
    for (int y = 0; y < height; ++y) {
        m.rowStart_.push_back(uint32_t(m.runs_.size()));
        const uint8_t* row = rgba + size_t(y) * size_t(width) * 4;
        int x = 0;
        while (x < width) {
            while (x < width && row[size_t(x) * 4 + 3] != 255) ++x;
            int begin = x;
            while (x < width && row[size_t(x) * 4 + 3] == 255) ++x;
            if (x - begin >= kMinRun) {
                m.runs_.push_back(uint16_t(begin));
                m.runs_.push_back(uint16_t(x));
            }
        }
    }
    m.rowStart_.push_back(uint32_t(m.runs_.size()));
    m.runs_.shrink_to_fit();
    return m;
}

bool OpacityMap::opaque(int x0, int y0, int x1, int y1) const {
    if (empty() || x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_ || x0 >= x1 || y0 >= y1) return false;
    for (int y = y0; y < y1; ++y) {
        const uint16_t* first = runs_.data() + rowStart_[size_t(y)];
        const uint16_t* last = runs_.data() + rowStart_[size_t(y) + 1];
        // The first run ending past x0 is the only one that can hold the whole stretch.
        size_t pairs = size_t(last - first) / 2;
        size_t lo = 0, hi = pairs;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (first[mid * 2 + 1] <= x0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == pairs || first[lo * 2] > x0 || first[lo * 2 + 1] < x1) return false;
    }
    return true;
}

}  // namespace qe

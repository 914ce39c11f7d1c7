/*
 * Packs rectangles into stacked shelves, each holding a sorted list of free spans. allocate()
 * picks an existing shelf or opens one below the last, and takeFrom() cuts the slot from the
 * shelf's first span wide enough. release() finds the shelf by the slot's y, merges the span back
 * and drops empty shelves at the end, so slots must come back unchanged.
 */
#include "engine/nodes/ShelfPacker.h"

#include <algorithm>

#include "engine/base/Assert.h"

namespace qe {

namespace {
constexpr int kWidthStep = 8;
constexpr int kHeightStep = 4;
// Rounds up to a multiple of step, for v >= 0: 13 with step 8 gives 20 / 8 * 8 = 16.
int roundUp(int v, int step) { return (v + step - 1) / step * step; }
}  // namespace

ShelfPacker::ShelfPacker(int width, int height) : width_(std::max(0, width)), height_(std::max(0, height)) {}

int ShelfPacker::usedHeight() const { return shelves_.empty() ? 0 : shelves_.back().y + shelves_.back().h; }

std::optional<ShelfPacker::Slot> ShelfPacker::takeFrom(Shelf& shelf, int w) {
    for (size_t i = 0; i < shelf.free.size(); ++i) {
        Span& span = shelf.free[i];
        if (span.w < w) continue;
        // The slot takes the shelf's full height, not the height asked for; release() checks
        // against it.
        Slot slot{span.x, shelf.y, w, shelf.h};
        span.x += w;
        span.w -= w;
        if (span.w == 0) shelf.free.erase(shelf.free.begin() + ptrdiff_t(i));
        return slot;
    }
    return std::nullopt;
}

std::optional<ShelfPacker::Slot> ShelfPacker::allocate(int w, int h) {
    if (w <= 0 || h <= 0) return std::nullopt;
    // Rounding may not push a fitting width past the area: in a width of 100, 97 rounds to 104 and
    // is cut to 100. A width of 120 stays above 100 and is refused next.
    w = std::min(roundUp(w, kWidthStep), std::max(w, width_));
    if (w > width_ || h > height_) return std::nullopt;
    // The lowest shelf that is tall enough without wasting more than a third of its height; an
    // empty shelf takes any height that fits it.
    Shelf* best = nullptr;
    for (Shelf& shelf : shelves_) {
        if (shelf.h < h) continue;
        // For h = 10 a shelf of 12 passes (24 <= 30), while one of 16 is skipped (32 > 30) unless
        // empty.
        if (shelf.h * 2 > h * 3 && !shelf.empty(width_)) continue;
        if (best && best->h <= shelf.h) continue;
        bool fits = false;
        for (const Span& span : shelf.free) fits = fits || span.w >= w;
        if (fits) best = &shelf;
    }
    if (best) return takeFrom(*best, w);
    // The last shelf may be lower than the rounded height if fewer rows are left, as long as h
    // still fits.
    int shelfH = std::min(roundUp(h, kHeightStep), height_ - usedHeight());
    if (shelfH < h) return std::nullopt;
    shelves_.push_back({usedHeight(), shelfH, {{0, width_}}});
    return takeFrom(shelves_.back(), w);
}

void ShelfPacker::release(const Slot& slot) {
    auto shelf = std::find_if(shelves_.begin(), shelves_.end(), [&](const Shelf& s) { return s.y == slot.y; });
    QE_ASSERT(shelf != shelves_.end() && slot.h == shelf->h, "a slot goes back to the shelf it came from");
    auto& spans = shelf->free;
    auto at = std::lower_bound(spans.begin(), spans.end(), slot.x, [](const Span& s, int x) { return s.x < x; });
    at = spans.insert(at, Span{slot.x, slot.w});
    // Join the neighbours it touches.
    if (at + 1 != spans.end() && at->x + at->w == (at + 1)->x) {
        // With free spans 0..8 and 24..32, releasing 8..24 first grows to 8..32, then joins the
        // left one as 0..32.
        at->w += (at + 1)->w;
        spans.erase(at + 1);
    }
    if (at != spans.begin() && (at - 1)->x + (at - 1)->w == at->x) {
        (at - 1)->w += at->w;
        spans.erase(at);
    }
    // Emptied shelves at the foot give their rows back, for shelves of any height.
    while (!shelves_.empty() && shelves_.back().empty(width_)) shelves_.pop_back();
}

}  // namespace qe

#pragma once
// Finds room for rectangles that come and go inside a fixed area: rows ("shelves") of one height,
// each with its free spans. Pictures of a similar height share a shelf, so a text that changes
// often takes the room its old picture gave back. Plain arithmetic, no GL.
#include <optional>
#include <vector>

namespace qe {

class ShelfPacker {
public:
    struct Slot {
        int x = 0, y = 0, w = 0, h = 0;
    };
    ShelfPacker(int width, int height);
    // A free rectangle at least w x h (widths and new shelves rounded up a little, so a picture
    // that grows by a letter often still fits), or nothing when the area is full.
    std::optional<Slot> allocate(int w, int h);
    // Gives a slot from allocate() back.
    void release(const Slot& slot);
    // Rows from the top taken by shelves now (an emptied last shelf gives its rows back).
    int usedHeight() const;

private:
    struct Span {
        int x, w;
    };
    struct Shelf {
        int y, h;
        std::vector<Span> free;  // sorted by x, never touching
        bool empty(int width) const { return free.size() == 1 && free[0].x == 0 && free[0].w == width; }
    };
    std::optional<Slot> takeFrom(Shelf& shelf, int w);
    int width_, height_;
    std::vector<Shelf> shelves_;  // top to bottom
};

}  // namespace qe

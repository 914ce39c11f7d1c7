// The spare rows of a page: room for the pictures of labels, which come, change and go while the
// game runs, so that text batches with the sprites packed on the same page.
#include <map>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/ShelfPacker.h"
#include "engine/nodes/TexturePage.h"
#include "internal/SpareRoom.h"

namespace qe {

namespace {

struct SpareRoom {
    Texture* page = nullptr;  // one reference held
    int top = 0, gutter = 0;
    ShelfPacker shelves{0, 0};
    std::map<const Texture*, ShelfPacker::Slot> placed;
    bool reportedFull = false;  // since room was last given back
};

SpareRoom& room() {
    static SpareRoom r;
    return r;
}

bool fits(const ShelfPacker::Slot& slot, int w, int h) { return w <= slot.w && h <= slot.h; }

}  // namespace

void offerSpareRoom(Texture* page, int top, int width, int rows, int gutter) {
    SpareRoom& r = room();
    page->retain();
    if (r.page) r.page->release();
    r.page = page;
    r.top = top;
    r.gutter = gutter;
    r.shelves = ShelfPacker(width, rows);
    r.placed.clear();
    r.reportedFull = false;
}

bool placeOnSpareRoom(Texture* picture) {
    SpareRoom& r = room();
    if (!r.page || !picture) return false;
    const int w = picture->getPixelsWide() + 2 * r.gutter, h = picture->getPixelsHigh() + 2 * r.gutter;
    auto it = r.placed.find(picture);
    if (it != r.placed.end() && !fits(it->second, w, h)) {
        r.shelves.release(it->second);
        r.placed.erase(it);
        it = r.placed.end();
        r.reportedFull = false;
    }
    if (it == r.placed.end()) {
        std::optional<ShelfPacker::Slot> slot = r.shelves.allocate(w, h);
        if (!slot) {
            picture->takeOffPage();
            if (!r.reportedFull)
                QE_LOGI(logtag::kTexture, "the page's room for text is full; a %dx%d label draws on its own",
                        picture->getPixelsWide(), picture->getPixelsHigh());
            r.reportedFull = true;
            return false;
        }
        it = r.placed.emplace(picture, *slot).first;
    }
    picture->placeOnPage(r.page, it->second.x + r.gutter, r.top + it->second.y + r.gutter);
    return true;
}

void leaveSpareRoom(Texture* picture) {
    SpareRoom& r = room();
    auto it = r.placed.find(picture);
    if (it != r.placed.end()) {
        r.shelves.release(it->second);
        r.placed.erase(it);
        r.reportedFull = false;  // a room that fills up again is worth a line again
    }
    if (picture) picture->takeOffPage();
}

void closeSpareRoom() {
    SpareRoom& r = room();
    if (r.page) r.page->release();
    r = SpareRoom();
}

}  // namespace qe

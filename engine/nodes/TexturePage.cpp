#include "engine/nodes/TexturePage.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "internal/SpareRoom.h"

namespace qe {

namespace {
// Lays rectangles out from the top of a strip of fixed width: each goes where its bottom edge comes
// highest, onto the outline ("skyline") of those placed before, so a short piece fills the room
// beside a tall one instead of starting a row of its own.
class Skyline {
public:
    explicit Skyline(int width) : width_(width), segments_{{0, 0, width}} {}
    // The top-left corner for a w x h rectangle (w no wider than the strip).
    std::pair<int, int> place(int w, int h) {
        size_t best = 0;
        int bestTop = -1, bestBottom = 0;
        for (size_t i = 0; i < segments_.size() && segments_[i].x + w <= width_; ++i) {
            int top = 0;
            for (size_t j = i; j < segments_.size() && segments_[j].x < segments_[i].x + w; ++j)
                top = std::max(top, segments_[j].y);
            if (bestTop < 0 || top + h < bestBottom) {
                best = i;
                bestTop = top;
                bestBottom = top + h;
            }
        }
        const int x = segments_[best].x;
        raise(x, w, bestBottom);
        height_ = std::max(height_, bestBottom);
        return {x, bestTop};
    }
    int height() const { return height_; }

private:
    struct Segment {
        int x, y, w;
    };
    // The outline over [x, x + w) is now at y; neighbours at the same height merge.
    void raise(int x, int w, int y) {
        std::vector<Segment> out;
        for (const Segment& s : segments_) {
            if (s.x + s.w <= x || s.x >= x + w) {
                out.push_back(s);
                continue;
            }
            if (s.x < x) out.push_back({s.x, s.y, x - s.x});
            if (s.x + s.w > x + w) out.push_back({x + w, s.y, s.x + s.w - (x + w)});
        }
        out.push_back({x, y, w});
        std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.x < b.x; });
        segments_.clear();
        for (const Segment& s : out) {
            if (!segments_.empty() && segments_.back().y == s.y && segments_.back().x + segments_.back().w == s.x)
                segments_.back().w += s.w;
            else
                segments_.push_back(s);
        }
    }
    int width_;
    std::vector<Segment> segments_;  // left to right, covering the whole width
    int height_ = 0;
};

struct Item {
    PagePiece piece;
    Texture* picture = nullptr;  // a whole picture, else a sheet frame
    std::string plist, frame;
};
}  // namespace

Texture* packPage(const PageRequest& request) {
    TextureCache& textures = TextureCache::getInstance();
    std::vector<Item> items;
    for (const std::string& name : request.pictures) {
        Texture* t = textures.addImage(name);
        if (!t || t->getPage() || t->isFlippedRows() || t->isPage()) continue;
        Item item;
        item.picture = t;
        item.piece = {t->getPath(), t->getPixelsWide(), t->getPixelsHigh(), 0, 0, t->getPixelsWide(), t->getPixelsHigh()};
        items.push_back(item);
    }
    for (const auto& sheet : request.sheets) {
        std::string picture;
        std::vector<SpriteFrameCache::SheetFrameRect> frames;
        if (!SpriteFrameCache::readSheetFrames(sheet.plist, picture, frames)) continue;
        Texture* t = textures.addImage(picture);
        if (!t) continue;
        for (const auto& f : frames) {
            int x = int(f.rect.minX()), y = int(f.rect.minY()), w = int(f.rect.size.width), h = int(f.rect.size.height);
            // Only whole-pixel rectangles inside the picture move; others stay on the sheet.
            if (float(x) != f.rect.minX() || float(y) != f.rect.minY() || float(w) != f.rect.size.width ||
                float(h) != f.rect.size.height || x + w > t->getPixelsWide() || y + h > t->getPixelsHigh())
                continue;
            if (w > sheet.maxSide || h > sheet.maxSide) continue;
            Item item;
            item.piece = {t->getPath(), t->getPixelsWide(), t->getPixelsHigh(), x, y, w, h};
            item.piece.fromOwnDecode = true;  // the sheet keeps drawing its other frames
            item.plist = sheet.plist;
            item.frame = f.name;
            items.push_back(item);
        }
    }
    const int g = request.gutter;
    // Tallest first; a piece wider than the page stays where it is.
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const Item& i) { return i.piece.w + 2 * g > request.maxWidth; }),
                items.end());
    if (items.empty() && request.spareRows <= 0) return nullptr;
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.piece.h > b.piece.h; });
    Skyline skyline(request.maxWidth);
    int width = 0;
    for (Item& item : items) {
        const int w = item.piece.w + 2 * g, h = item.piece.h + 2 * g;
        auto [x, y] = skyline.place(w, h);
        item.piece.pageX = x + g;
        item.piece.pageY = y + g;
        width = std::max(width, x + w);
    }
    const int packedHeight = skyline.height();
    const int spareRows = std::max(0, request.spareRows);
    if (spareRows > 0) width = std::max(width, request.maxWidth);
    int height = packedHeight + spareRows;
    if (!imageSizeAllowed(width, height)) {
        QE_LOGW(logtag::kTexture, "a page of %dx%d is beyond the texture limits; the pictures stay apart", width, height);
        return nullptr;
    }
    std::vector<PagePiece> pieces;
    pieces.reserve(items.size());
    for (const Item& item : items) pieces.push_back(item.piece);
    Texture* page = Texture::createPage(width, height, std::move(pieces), g);
    std::map<std::string, std::map<std::string, Rect>> frames;
    for (const Item& item : items) {
        if (item.picture) {
            item.picture->placeOnPage(page, item.piece.pageX, item.piece.pageY);
        } else {
            frames[item.plist][item.frame] = Rect(float(item.piece.pageX), float(item.piece.pageY),
                                                  float(item.piece.w), float(item.piece.h));
        }
    }
    for (const auto& [plist, rects] : frames) SpriteFrameCache::getInstance().placeSheetFramesOnPage(plist, page, rects);
    if (spareRows > 0) offerSpareRoom(page, packedHeight, width, spareRows, g);
    QE_LOGI(logtag::kTexture, "a page of %dx%d holds %zu pictures and frames, and %d rows for text", width, height,
            items.size(), spareRows);
    return page;
}

}  // namespace qe

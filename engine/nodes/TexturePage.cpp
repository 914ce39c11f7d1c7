#include "engine/nodes/TexturePage.h"

#include <algorithm>
#include <cmath>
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
    // Per sheet: its picture and the frames that stay on it.
    std::map<std::string, std::pair<Texture*, std::vector<Rect>>> leftOnSheets;
    for (const auto& sheet : request.sheets) {
        std::string picture;
        std::vector<SpriteFrameCache::SheetFrameRect> frames;
        if (!SpriteFrameCache::readSheetFrames(sheet.plist, picture, frames)) continue;
        Texture* t = textures.addImage(picture);
        if (!t) continue;
        auto& left = leftOnSheets[sheet.plist];
        left.first = t;
        for (const auto& f : frames) {
            left.second.push_back(f.rect);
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
            left.second.pop_back();
        }
    }
    const int g = request.gutter;
    // Tallest first; a piece wider than the page stays where it is.
    auto tooWide = [&](const Item& i) { return i.piece.w + 2 * g > request.maxWidth; };
    for (const Item& item : items)
        if (!item.picture && tooWide(item))
            leftOnSheets[item.plist].second.push_back(Rect(float(item.piece.x), float(item.piece.y),
                                                           float(item.piece.w), float(item.piece.h)));
    items.erase(std::remove_if(items.begin(), items.end(), tooWide), items.end());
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
    for (const auto& [plist, rects] : frames) {
        // The frames left on the sheet, with the gutter that filtering at their borders reads.
        const auto& [sheetTexture, left] = leftOnSheets[plist];
        Rect keep;
        if (!left.empty()) {
            float x0 = left[0].minX(), y0 = left[0].minY(), x1 = left[0].maxX(), y1 = left[0].maxY();
            for (const Rect& r : left) {
                x0 = std::min(x0, r.minX());
                y0 = std::min(y0, r.minY());
                x1 = std::max(x1, r.maxX());
                y1 = std::max(y1, r.maxY());
            }
            const int kx = std::max(0, int(std::floor(x0)) - g), ky = std::max(0, int(std::floor(y0)) - g);
            keep = Rect(float(kx), float(ky), float(std::min(sheetTexture->getPixelsWide(), int(std::ceil(x1)) + g) - kx),
                        float(std::min(sheetTexture->getPixelsHigh(), int(std::ceil(y1)) + g) - ky));
        }
        SpriteFrameCache& sheets = SpriteFrameCache::getInstance();
        const bool loadedBefore = sheets.isSpriteFramesWithFileLoaded(plist);
        sheets.placeSheetFramesOnPage(plist, page, rects, keep);
        if (!loadedBefore && keep.size.width > 0 && !sheetTexture->isUploaded())
            sheetTexture->keepOnlyRegion(int(keep.minX()), int(keep.minY()), int(keep.size.width), int(keep.size.height));
    }
    if (spareRows > 0) offerSpareRoom(page, packedHeight, width, spareRows, g);
    QE_LOGI(logtag::kTexture, "a page of %dx%d holds %zu pictures and frames, and %d rows for text", width, height,
            items.size(), spareRows);
    return page;
}

}  // namespace qe

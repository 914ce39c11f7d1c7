/*
 * Builds one page texture's pixels out of rectangles cut from several pictures. The constructor
 * allocates a zeroed page, and copyPieces writes a picture's pieces onto it, each widened by a
 * gutter. Pictures named in fedPaths_ arrive through feed or feedFromFile, the others are decoded
 * by compose; both routes end in copyPieces. The page is complete once compose has returned true
 * and allFed() holds, and take() should wait for both because it moves the buffer away.
 */
#include "engine/gfx/PageAssembly.h"

#include <algorithm>
#include <cstring>

#include "engine/base/BoundedRead.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/Texture.h"

namespace qe {

namespace {
// Reads a whole picture file by its full path; worker threads use this rather than FileUtils, whose
// search-path lookups belong to the main thread.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::string reason;
    // A read that succeeds but yields no bytes counts as a failure too, without a log line.
    if (readFileWithin(path, readlimit::kPicture, out, &reason) == ReadStatus::Ok) return !out.empty();
    QE_LOGW(logtag::kTexture, "%s; not decoded", reason.c_str());
    return false;
}

}  // namespace

bool decodeFileOfSize(const std::string& fullPath, int width, int height, DecodedImage& out) {
    std::vector<uint8_t> data;
    int w = 0, h = 0;
    return readWholeFile(fullPath, data) && readImageSize(data, w, h) && w == width && h == height &&
           decodeImagePremultiplied(data, out);
}

PageAssembly::PageAssembly(int width, int height, int gutter, std::shared_ptr<const std::vector<PagePiece>> pieces,
                           std::vector<std::string> fedPaths)
    : width_(width), height_(height), gutter_(gutter), pieces_(std::move(pieces)), fedPaths_(std::move(fedPaths)) {
    fed_.assign(fedPaths_.size(), false);
    // Counts down to 0 only if each path is listed once, since feed marks the first match.
    fedLeft_ = fedPaths_.size();
    // Zeroed pages of a large calloc are not resident until a piece is written into them.
    if (auto* px = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 4))) {
        // The buffer must come from the malloc family because DecodedImage releases it with
        // free(). Without one, image_ stays empty and compose and feed return false.
        image_.pixels.reset(px);
        image_.width = width;
        image_.height = height;
    }
}

// Callers check first that the page buffer exists and that the picture has the size its pieces
// were measured on.
void PageAssembly::copyPieces(const std::string& path, const DecodedImage& picture) {
    const int pw = picture.width, ph = picture.height, g = gutter_;
    const size_t stride = size_t(width_) * 4;
    uint8_t* px = image_.pixels.get();
    for (const PagePiece& piece : *pieces_) {
        if (piece.path != path) continue;
        for (int dy = -g; dy < piece.h + g; ++dy) {
            int py = piece.pageY + dy;
            if (py < 0 || py >= height_) continue;
            // Gutter rows inside the picture take its real neighbouring rows; beyond its edge the
            // first or last row repeats.
            int sy = std::clamp(piece.y + dy, 0, ph - 1);
            const uint8_t* srcRow = picture.pixels.get() + size_t(sy) * size_t(pw) * 4;
            uint8_t* dstRow = px + size_t(py) * stride;
            // The piece's own columns in one copy; the gutter columns repeat the picture's edge where
            // the piece touches it.
            int x0 = std::max(piece.x - g, 0), x1 = std::min(piece.x + piece.w + g, pw);
            // For a piece with x = 0, w = 10, pageX = 2 in a picture 10 wide and gutter 2, sx runs
            // over -2 and -1, so page columns 0 and 1 repeat picture column 0.
            for (int sx = piece.x - g; sx < x0; ++sx) {
                int qx = piece.pageX + (sx - piece.x);
                if (qx >= 0 && qx < width_) std::memcpy(dstRow + size_t(qx) * 4, srcRow, 4);
            }
            int q0 = piece.pageX + (x0 - piece.x), q1 = piece.pageX + (x1 - piece.x);
            // Clipping to the page moves the source start equally: with q0 = -1, c0 is 0 and
            // reading starts at x0 + 1.
            int c0 = std::max(q0, 0), c1 = std::min(q1, width_);
            if (c1 > c0)
                std::memcpy(dstRow + size_t(c0) * 4, srcRow + size_t(x0 + (c0 - q0)) * 4, size_t(c1 - c0) * 4);
            for (int sx = x1; sx < piece.x + piece.w + g; ++sx) {
                int qx = piece.pageX + (sx - piece.x);
                if (qx >= 0 && qx < width_) std::memcpy(dstRow + size_t(qx) * 4, srcRow + size_t(pw - 1) * 4, 4);
            }
        }
    }
}

bool PageAssembly::compose() {
    if (!image_) return false;
    // copyPieces handles all pieces of a path at once, so each picture is decoded for its first
    // piece and skipped afterwards.
    std::vector<std::string> done;
    for (const PagePiece& piece : *pieces_) {
        const std::string& path = piece.path;
        if (std::find(fedPaths_.begin(), fedPaths_.end(), path) != fedPaths_.end()) continue;
        if (std::find(done.begin(), done.end(), path) != done.end()) continue;
        done.push_back(path);
        DecodedImage picture;
        if (!decodeFileOfSize(path, piece.pictureWidth, piece.pictureHeight, picture)) return false;
        copyPieces(path, picture);
    }
    return true;
}

bool PageAssembly::feed(const std::string& path, const DecodedImage& picture) {
    auto it = std::find(fedPaths_.begin(), fedPaths_.end(), path);
    if (it == fedPaths_.end() || !image_) return false;
    size_t i = size_t(it - fedPaths_.begin());
    // A repeated feed succeeds without copying, which keeps fedLeft_ from being decremented twice.
    if (fed_[i]) return true;
    // All sizes are compared before the first copy, so a mismatched picture leaves no pixels on
    // the page.
    for (const PagePiece& piece : *pieces_) {
        if (piece.path == path && (picture.width != piece.pictureWidth || picture.height != piece.pictureHeight)) {
            spoiled_ = true;
            return false;
        }
    }
    copyPieces(path, picture);
    fed_[i] = true;
    --fedLeft_;
    return true;
}

bool PageAssembly::feedFromFile(const std::string& path) {
    // The first piece supplies the expected size and feed checks the rest. A path without pieces
    // returns false but does not spoil the page.
    for (const PagePiece& piece : *pieces_) {
        if (piece.path != path) continue;
        DecodedImage picture;
        if (!decodeFileOfSize(path, piece.pictureWidth, piece.pictureHeight, picture)) {
            spoiled_ = true;
            return false;
        }
        return feed(path, picture);
    }
    return false;
}

bool PageAssembly::isFed(const std::string& path) const {
    auto it = std::find(fedPaths_.begin(), fedPaths_.end(), path);
    return it != fedPaths_.end() && fed_[size_t(it - fedPaths_.begin())];
}

// Keeps the constructor's order; a picture that was refused is still listed.
std::vector<std::string> PageAssembly::unfedPaths() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < fedPaths_.size(); ++i)
        if (!fed_[i]) out.push_back(fedPaths_[i]);
    return out;
}

}  // namespace qe

#include "engine/gfx/Texture.h"

#include <GLES2/gl2.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/DecodePool.h"
#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Renderer.h"

namespace qe {

// What a decode on the pool hands back. The worker writes it before the job is marked done, and
// the main thread reads it only after that.
struct Texture::PendingDecode {
    DecodePool::JobPtr job;
    DecodedImage image;
    bool ok = false;
};

namespace {
unsigned g_contextGeneration = 0;
constexpr int kUploadBandRows = 128;
// Pictures decoded ahead but not yet uploaded at one time: one decodes while one goes up, so the
// decode buffers never pile up in memory.
constexpr size_t kDecodeWindow = 2;

// Reads a whole file by its full path. Worker threads use this rather than FileUtils, whose
// search-path lookups belong to the main thread.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size <= 0) return false;
    out.resize(static_cast<size_t>(size));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size));
}

// Decodes a file's bytes only if their header still gives the size read when the texture was made
// (checked against the limits then): a file changed on disk since is refused before it is decoded.
bool decodeExpected(const std::vector<uint8_t>& data, int width, int height, DecodedImage& out) {
    int w = 0, h = 0;
    return readImageSize(data, w, h) && w == width && h == height && decodeImagePremultiplied(data, out);
}

// Puts a page's pixels together: each picture is read and decoded once, its pieces copied with
// their gutters. Runs on a worker thread for a preloaded page.
bool composePage(const std::vector<PagePiece>& pieces, int gutter, int width, int height, DecodedImage& out) {
    out = DecodedImage();
    auto* px = static_cast<uint8_t*>(std::calloc(size_t(width) * size_t(height), 4));
    if (!px) return false;
    out.pixels.reset(px);
    out.width = width;
    out.height = height;
    const size_t stride = size_t(width) * 4;
    std::vector<bool> done(pieces.size(), false);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (done[i]) continue;
        const PagePiece& first = pieces[i];
        std::vector<uint8_t> data;
        DecodedImage picture;
        if (!readWholeFile(first.path, data) ||
            !decodeExpected(data, first.pictureWidth, first.pictureHeight, picture)) {
            out = DecodedImage();
            return false;
        }
        data = std::vector<uint8_t>();
        const int pw = picture.width, ph = picture.height;
        for (size_t j = i; j < pieces.size(); ++j) {
            const PagePiece& piece = pieces[j];
            if (done[j] || piece.path != first.path) continue;
            done[j] = true;
            for (int dy = -gutter; dy < piece.h + gutter; ++dy) {
                int py = piece.pageY + dy;
                if (py < 0 || py >= height) continue;
                int sy = std::clamp(piece.y + dy, 0, ph - 1);
                const uint8_t* srcRow = picture.pixels.get() + size_t(sy) * size_t(pw) * 4;
                uint8_t* dstRow = px + size_t(py) * stride;
                for (int dx = -gutter; dx < piece.w + gutter; ++dx) {
                    int qx = piece.pageX + dx;
                    if (qx < 0 || qx >= width) continue;
                    int sx = std::clamp(piece.x + dx, 0, pw - 1);
                    std::memcpy(dstRow + size_t(qx) * 4, srcRow + size_t(sx) * 4, 4);
                }
            }
        }
    }
    return true;
}

// Gives the heap's free pages back to the system after decode buffers were freed.
void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool isPow2(int v) { return v > 0 && (v & (v - 1)) == 0; }
GLint glFilter(TexFilter f) { return f == TexFilter::Linear ? GL_LINEAR : GL_NEAREST; }
}  // namespace

void noteNewGLContext() {
    ++g_contextGeneration;
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    setMaxTextureSide(side);
}
unsigned currentGLContextGeneration() { return g_contextGeneration; }

Texture* Texture::createWithFile(const std::string& fullPath) {
    std::vector<uint8_t> data;
    int w = 0, h = 0;
    if (!FileUtils::getInstance().getData(fullPath, data) || !readImageSize(data, w, h)) {
        QE_LOGW(logtag::kTexture, "cannot read a picture from %s", fullPath.c_str());
        return nullptr;
    }
    // Checked from the header, before a byte is decoded: a small file may describe a huge picture.
    if (!imageSizeAllowed(w, h)) {
        QE_LOGW(logtag::kTexture, "%s is %dx%d, beyond the %dx%d and %lld-pixel limits; not loaded", fullPath.c_str(), w,
                h, maxTextureSide(), maxTextureSide(), kMaxImagePixels);
        return nullptr;
    }
    Texture* t = createAutoreleased<Texture>();
    t->path_ = fullPath;
    t->width_ = w;
    t->height_ = h;
    return t;
}

Texture* Texture::createWithRGBA(const uint8_t* rgba, int widthPx, int heightPx) {
    Texture* t = createAutoreleased<Texture>();
    t->keepPixels_ = true;
    t->updateRGBA(rgba, widthPx, heightPx);
    return t;
}

Texture* Texture::createRenderTarget(int widthPx, int heightPx) {
    Texture* t = createAutoreleased<Texture>();
    t->width_ = widthPx;
    t->height_ = heightPx;
    t->flippedRows_ = true;
    t->bind();
    return t;
}

Texture* Texture::createPage(int widthPx, int heightPx, std::vector<PagePiece> pieces, int gutter) {
    QE_ASSERT(widthPx > 0 && heightPx > 0, "a page needs a size");
    Texture* t = createAutoreleased<Texture>();
    t->width_ = widthPx;
    t->height_ = heightPx;
    t->pagePieces_ = std::make_shared<const std::vector<PagePiece>>(std::move(pieces));
    t->pageGutter_ = gutter;
    return t;
}

void Texture::placeOnPage(Texture* page, int x, int y) {
    QE_ASSERT(page && page->isPage() && page != this, "a picture goes on a page texture");
    page->retain();
    if (page_) page_->release();
    page_ = page;
    float pw = float(page->width_), ph = float(page->height_);
    pageU0_ = float(x) / pw;
    pageV0_ = float(y) / ph;
    pageUScale_ = float(width_) / pw;
    pageVScale_ = float(height_) / ph;
}

namespace {
std::atomic<long> g_liveTextures{0};
}  // namespace

Texture::Texture() { ++g_liveTextures; }

long Texture::getLiveCount() { return g_liveTextures.load(); }

Texture::~Texture() {
    --g_liveTextures;
    if (page_) page_->release();
    if (glName_ && glGeneration_ == g_contextGeneration) glDeleteTextures(1, &glName_);
}

bool Texture::isPowerOfTwo() const { return isPow2(width_) && isPow2(height_); }

void Texture::setTexParameters(const TexParams& params) {
    TexParams p = params;
    bool wantsRepeat = p.wrapS == TexWrap::Repeat || p.wrapT == TexWrap::Repeat;
    if (wantsRepeat && !isPowerOfTwo()) {
        if (!reportedNpotRepeat_)
            QE_LOGW(logtag::kTexture, "repeat needs a power-of-two size; %s is %dx%d, clamping", path_.c_str(), width_,
                height_);
        reportedNpotRepeat_ = true;
        p.wrapS = p.wrapT = TexWrap::Clamp;
    }
    params_ = p;
    paramsDirty_ = true;
}

void Texture::setRepeat(bool repeat) {
    TexParams p = params_;
    p.wrapS = p.wrapT = repeat ? TexWrap::Repeat : TexWrap::Clamp;
    setTexParameters(p);
}

void Texture::setLinear(bool linear) {
    TexParams p = params_;
    p.minFilter = p.magFilter = linear ? TexFilter::Linear : TexFilter::Nearest;
    setTexParameters(p);
}

void Texture::updateRGBA(const uint8_t* rgba, int widthPx, int heightPx) {
    width_ = widthPx;
    height_ = heightPx;
    pixels_.assign(rgba, rgba + size_t(widthPx) * size_t(heightPx) * 4);
    premultiplyAlpha(pixels_);
    failed_ = false;
    // Uploaded again on the next bind, into the same GL name: a label whose text changes every
    // frame keeps one texture, not one per text.
    reupload_ = true;
}

bool Texture::startDecode() {
    if ((path_.empty() && !pagePieces_) || keepPixels_ || failed_ || pending_ || decoded_ || isUploaded())
        return false;
    auto pending = std::make_shared<PendingDecode>();
    std::string path = path_;
    int w = width_, h = height_;
    PendingDecode* out = pending.get();
    // The job holds the record alive through the texture's pointer; the pool lets go of the work
    // once it has run, so the record dies with whichever of the two goes last.
    if (pagePieces_) {
        pending->job = DecodePool::shared().submit([out, pieces = pagePieces_, gutter = pageGutter_, w, h,
                                                    keep = pending]() {
            out->ok = composePage(*pieces, gutter, w, h, out->image);
        });
    } else {
        pending->job = DecodePool::shared().submit([out, path, w, h, keep = pending]() {
            std::vector<uint8_t> data;
            out->ok = readWholeFile(path, data) && decodeExpected(data, w, h, out->image);
        });
    }
    pending_ = std::move(pending);
    return true;
}

bool Texture::isDecodeDone() const { return pending_ && pending_->job->done(); }

bool Texture::isUploaded() const { return glName_ && glGeneration_ == g_contextGeneration; }

bool Texture::adoptPending() const {
    DecodePool::shared().wait(pending_->job);
    std::shared_ptr<PendingDecode> done = std::move(pending_);
    if (!done->ok) return false;
    decoded_ = std::move(done->image);
    return true;
}

bool Texture::decode() const {
    if (decoded_) return true;
    if (path_.empty() && !pagePieces_) return false;
    bool ok = false;
    if (pending_) {
        ok = adoptPending();
    } else if (pagePieces_) {
        ok = composePage(*pagePieces_, pageGutter_, width_, height_, decoded_);
    } else {
        std::vector<uint8_t> data;
        ok = FileUtils::getInstance().getData(path_, data) && decodeExpected(data, width_, height_, decoded_);
    }
    if (!ok || decoded_.width != width_ || decoded_.height != height_) {
        decoded_ = DecodedImage();
        if (!reportedBadDecode_) QE_LOGW(logtag::kTexture, "cannot decode %s", pagePieces_ ? "a page" : path_.c_str());
        reportedBadDecode_ = true;
        return false;
    }
    return true;
}

void Texture::applyParams() const {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(params_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(params_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, params_.wrapS == TexWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, params_.wrapT == TexWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    paramsDirty_ = false;
}

unsigned Texture::bind() const {
    if (isUploaded() && rowsUploaded_ < 0 && !reupload_) {
        glBindTexture(GL_TEXTURE_2D, glName_);
        if (paramsDirty_) applyParams();
        return glName_;
    }
    return uploadRows(height_) ? glName_ : 0;
}

bool Texture::uploadRows(int rows) const {
    if (isUploaded() && rowsUploaded_ < 0 && !reupload_) return true;
    if (!isUploaded() || reupload_) {
        reupload_ = false;
        rowsUploaded_ = -1;
        if (failed_ || width_ <= 0 || height_ <= 0) return false;
        bool isTarget = path_.empty() && !keepPixels_ && !pagePieces_;
        if (!isTarget && !keepPixels_ && !decode()) {
            failed_ = true;
            return false;
        }
        // A name from an older context died with it; only names of this context are ours to reuse.
        if (!glName_ || glGeneration_ != g_contextGeneration) glGenTextures(1, &glName_);
        glGeneration_ = g_contextGeneration;
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        bool inBands = decoded_ && rows < height_;
        const uint8_t* source = isTarget || inBands ? nullptr : keepPixels_ ? pixels_.data() : decoded_.pixels.get();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, source);
        if (!inBands) {
            applyParams();
            // A file's pixels can be had again from the file; only memory-made ones are kept.
            decoded_ = DecodedImage();
            return true;
        }
        rowsUploaded_ = 0;
    } else {
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    int n = std::min(std::max(rows, 1), height_ - rowsUploaded_);
    const size_t stride = size_t(width_) * 4;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rowsUploaded_, width_, n, GL_RGBA, GL_UNSIGNED_BYTE,
                    decoded_.pixels.get() + size_t(rowsUploaded_) * stride);
    rowsUploaded_ += n;
    if (rowsUploaded_ < height_) return false;
    rowsUploaded_ = -1;
    applyParams();
    decoded_ = DecodedImage();
    return true;
}

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    return cache;
}

Texture* TextureCache::addImage(const std::string& file) {
    std::string full = FileUtils::getInstance().fullPathForFilename(file);
    if (full.empty()) return nullptr;
    auto it = byPath_.find(full);
    if (it != byPath_.end()) return it->second;
    Texture* t = Texture::createWithFile(full);
    if (!t) return nullptr;
    t->retain();
    byPath_[full] = t;
    return t;
}

Texture* TextureCache::getTextureForKey(const std::string& file) const {
    std::string full = FileUtils::getInstance().fullPathForFilename(file);
    auto it = byPath_.find(full);
    return it == byPath_.end() ? nullptr : it->second;
}

Texture* TextureCache::getWhiteTexture() {
    if (!white_) {
        const uint8_t px[4] = {255, 255, 255, 255};
        white_ = Texture::createWithRGBA(px, 1, 1);
        white_->retain();
    }
    return white_;
}

void TextureCache::removeAllTextures() {
    for (auto& kv : byPath_) kv.second->release();
    byPath_.clear();
    // Decodes under way finish on the pool and are dropped with their textures.
    for (Texture* t : waiting_) t->release();
    waiting_.clear();
    for (Texture* t : preloads_) t->release();
    preloads_.clear();
}

void TextureCache::removeTextureForKey(const std::string& file) {
    std::string full = FileUtils::getInstance().fullPathForFilename(file);
    auto it = byPath_.find(full);
    if (it == byPath_.end()) return;
    it->second->release();
    byPath_.erase(it);
}

Texture* TextureCache::preload(const std::string& file) {
    Texture* picture = addImage(file);
    // A picture on a page is drawn from the page: that is what is decoded ahead.
    Texture* t = picture && picture->page_ ? picture->page_ : picture;
    // Without a renderer nothing is drawn, so there is nothing to decode ahead.
    if (!t || !Renderer::current() || t->isUploaded() || t->isDecodePending()) return picture;
    if (std::find(waiting_.begin(), waiting_.end(), t) != waiting_.end()) return picture;
    t->retain();
    waiting_.push_back(t);
    startWaitingDecodes();
    return picture;
}

void TextureCache::startWaitingDecodes() {
    while (preloads_.size() < kDecodeWindow && !waiting_.empty()) {
        Texture* t = waiting_.front();
        waiting_.erase(waiting_.begin());
        if (t->startDecode()) {
            preloads_.push_back(t);  // the reference moves along
        } else {
            t->release();
        }
    }
}

void TextureCache::dropUploadedPreloads() {
    size_t kept = 0;
    for (Texture* t : preloads_) {
        if (t->isDecodePending() || t->isUploadInProgress()) {
            preloads_[kept++] = t;
        } else {
            t->release();
        }
    }
    preloads_.resize(kept);
}

unsigned TextureCache::uploadPreloaded(double budgetSeconds) {
    startWaitingDecodes();
    if (preloads_.empty()) return 0;
    DecodePool& pool = DecodePool::shared();
    if (pool.workerCount() == 0) pool.runQueuedJob();  // time-sliced: one picture per frame
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    auto spent = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    unsigned uploads = 0;
    bool worked = false;
    for (Texture* t : preloads_) {
        if (!t->isDecodeDone() && !t->isUploadInProgress()) continue;
        // Large pictures go up in bands of rows, so one upload never makes a long frame; each call
        // moves at least one band.
        bool done = false;
        while (!done && !t->hasFailed() && (!worked || spent() < budgetSeconds)) {
            done = t->uploadRows(kUploadBandRows);
            worked = true;
        }
        if (done || t->hasFailed()) ++uploads;
        if (spent() >= budgetSeconds) break;
    }
    dropUploadedPreloads();
    startWaitingDecodes();
    if (uploads > 0 && preloads_.empty()) releaseFreedMemory();
    return uploads;
}

bool TextureCache::isReady(const std::string& file) const {
    Texture* t = getTextureForKey(file);
    if (t && t->page_) t = t->page_;
    // A file that cannot be had, or nothing to draw with, leaves nothing to wait for.
    if (!t || !Renderer::current()) return true;
    return t->isUploaded() || t->isDecodeDone() || t->hasFailed();
}

void TextureCache::finishPreload(const std::string& file) {
    Texture* t = getTextureForKey(file);
    if (t && t->page_) t = t->page_;
    if (!t) return;
    auto waiting = std::find(waiting_.begin(), waiting_.end(), t);
    bool queued = waiting != waiting_.end();
    if (queued) {
        waiting_.erase(waiting);
        t->release();  // the cache (or what sits on the page) still holds it
    }
    if (!queued && !t->isDecodePending() && !t->isUploadInProgress()) return;
    if (Renderer::current()) t->bind();  // a picture not started yet is decoded here
    dropUploadedPreloads();
    startWaitingDecodes();
    if (preloads_.empty()) releaseFreedMemory();
}

}  // namespace qe

#include "engine/gfx/Texture.h"

#include <GLES2/gl2.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/DecodePool.h"
#include "engine/gfx/ImageIO.h"
#include "engine/gfx/PageAssembly.h"
#include "engine/gfx/Renderer.h"

namespace qe {

// What a decode on the pool hands back. The worker writes it before the job is marked done, and
// the main thread reads it only after that.
struct Texture::PendingDecode {
    DecodePool::JobPtr job;
    DecodedImage image;
    OpacityMap opacity;
    bool ok = false;
};

namespace {
unsigned g_contextGeneration = 0;
constexpr int kUploadBandRows = 128;
// Pictures decoded ahead but not yet uploaded at one time: one decodes while one goes up, so the
// decode buffers never pile up in memory.
constexpr size_t kDecodeWindow = 2;

// Decodes a file's bytes only if their header still gives the size read when the texture was made
// (checked against the limits then): a file changed on disk since is refused before it is decoded.
bool decodeExpected(const std::vector<uint8_t>& data, int width, int height, DecodedImage& out) {
    int w = 0, h = 0;
    return readImageSize(data, w, h) && w == width && h == height && decodeImagePremultiplied(data, out);
}

// Gives the heap's free pages back to the system after decode buffers were freed.
void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Hands the memory pages lying wholly inside [begin, end) back to the system; their contents are
// not read again. The rows of a picture already sent to the GPU live there twice otherwise (the
// driver keeps its own copy) until the whole picture is up.
void releaseUploadedRows(uint8_t* begin, uint8_t* end) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
#else
    (void)begin;
    (void)end;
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
    if (!FileUtils::getInstance().getData(fullPath, data, readlimit::kPicture) || !readImageSize(data, w, h)) {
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
    t->keepW_ = w;
    t->keepH_ = h;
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
    // A picture that is still to be decoded for its own texture hands its pieces over then; one
    // already on the GPU (or failed) is decoded again for the page when the page is put together.
    std::vector<std::string> fed;
    std::vector<Texture*> sources;
    for (const PagePiece& piece : *t->pagePieces_) {
        if (!piece.fromOwnDecode || std::find(fed.begin(), fed.end(), piece.path) != fed.end()) continue;
        Texture* source = TextureCache::getInstance().findFullPath(piece.path);
        // Mid-upload its sent rows are gone: decoded again for the page, like one already on the GPU.
        if (!source || source->isPage() || source->failed_ || source->rowsReleased_ ||
            (source->decoded_ && source->decoded_.width != source->width_) ||
            (source->isUploaded() && !source->decoded_))
            continue;
        fed.push_back(piece.path);
        sources.push_back(source);
    }
    t->assembly_ = std::make_shared<PageAssembly>(widthPx, heightPx, gutter, t->pagePieces_, std::move(fed));
    for (Texture* source : sources) {
        source->feeds_ = t->assembly_;
        if (source->decoded_) source->feedPage();  // decoded, no row sent yet: at hand now
    }
    return t;
}

void Texture::feedPage() const {
    std::shared_ptr<PageAssembly> page = feeds_.lock();
    feeds_.reset();
    if (page) page->feed(path_, decoded_);
}

void Texture::placeOnPage(Texture* page, int x, int y) {
    QE_ASSERT(page && page->isPage() && page != this, "a picture goes on a page texture");
    float pw = float(page->width_), ph = float(page->height_);
    float u0 = float(x) / pw, v0 = float(y) / ph, us = float(width_) / pw, vs = float(height_) / ph;
    if (page == page_ && x == pageX_ && y == pageY_ && us == pageUScale_ && vs == pageVScale_) return;
    if (page != page_) {
        takeOffPage();
        page->retain();
        page_ = page;
        if (keepPixels_) page->residents_.push_back(this);
    }
    pageX_ = x;
    pageY_ = y;
    pageU0_ = u0;
    pageV0_ = v0;
    pageUScale_ = us;
    pageVScale_ = vs;
    if (keepPixels_ && page->acceptsWrites()) page->writeResident(*this);
}

void Texture::takeOffPage() {
    if (!page_) return;
    auto& r = page_->residents_;
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    page_->release();
    page_ = nullptr;
    pageU0_ = pageV0_ = 0;
    pageUScale_ = pageVScale_ = 1;
}

void Texture::keepOnlyRegion(int x, int y, int w, int h) {
    QE_ASSERT(!path_.empty() && !pagePieces_ && !page_, "only a file's picture keeps a region of itself");
    x = std::clamp(x, 0, width_);
    y = std::clamp(y, 0, height_);
    keepW_ = std::clamp(w, 0, width_ - x);
    keepH_ = std::clamp(h, 0, height_ - y);
    keepX_ = x;
    keepY_ = y;
    if (keepW_ == 0 || keepH_ == 0) {  // nothing left to draw from it: keep it whole, as before
        keepX_ = keepY_ = 0;
        keepW_ = width_;
        keepH_ = height_;
    }
}

// Cuts the decoded picture down to the region to keep, in its own buffer (each row moves towards
// the start, never over a row still to move), and maps coordinates into it.
void Texture::holdRegion() const {
    holdsPart_ = keepsPart();
    pageU0_ = pageV0_ = 0;
    pageUScale_ = pageVScale_ = 1;
    if (!holdsPart_) return;
    uint8_t* px = decoded_.pixels.get();
    const size_t row = size_t(keepW_) * 4;
    for (int r = 0; r < keepH_; ++r)
        std::memmove(px + size_t(r) * row, px + (size_t(keepY_ + r) * size_t(width_) + size_t(keepX_)) * 4, row);
    if (auto* cut = static_cast<uint8_t*>(std::realloc(px, row * size_t(keepH_)))) {
        (void)decoded_.pixels.release();
        decoded_.pixels.reset(cut);
    }
    decoded_.width = keepW_;
    decoded_.height = keepH_;
    pageU0_ = -float(keepX_) / float(keepW_);
    pageV0_ = -float(keepY_) / float(keepH_);
    pageUScale_ = float(width_) / float(keepW_);
    pageVScale_ = float(height_) / float(keepH_);
}

// The picture's pixels and a gutter of its edge pixels around them, so that filtering at its border
// reads what the edge clamp of a texture of its own would give.
void Texture::writeResident(const Texture& picture) const {
    const int g = pageGutter_, w = picture.width_, h = picture.height_;
    if (w <= 0 || h <= 0 || picture.pixels_.size() < size_t(w) * size_t(h) * 4) return;
    const int x0 = std::max(0, picture.pageX_ - g), y0 = std::max(0, picture.pageY_ - g);
    const int x1 = std::min(width_, picture.pageX_ + w + g), y1 = std::min(height_, picture.pageY_ + h + g);
    if (x1 <= x0 || y1 <= y0) return;
    std::vector<uint8_t> block(size_t(x1 - x0) * size_t(y1 - y0) * 4);
    uint8_t* out = block.data();
    for (int y = y0; y < y1; ++y) {
        const uint8_t* row = picture.pixels_.data() + size_t(std::clamp(y - picture.pageY_, 0, h - 1)) * size_t(w) * 4;
        for (int x = x0; x < x1; ++x, out += 4) std::memcpy(out, row + size_t(std::clamp(x - picture.pageX_, 0, w - 1)) * 4, 4);
    }
    glBindTexture(GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, block.data());
    stampContent();
}

void Texture::writeResidents() const {
    for (const Texture* picture : residents_) writeResident(*picture);
}

namespace {
std::atomic<long> g_liveTextures{0};
// Textures can outlive the cache at exit (a node freed after it); they must not reach back into it.
bool g_cacheAlive = false;
}  // namespace

Texture::Texture() { ++g_liveTextures; }

void Texture::stampContent() const {
    static uint64_t lastStamp = 0;  // GL work happens on the main thread only
    contentStamp_ = ++lastStamp;
}

long Texture::getLiveCount() { return g_liveTextures.load(); }

Texture::~Texture() {
    --g_liveTextures;
    if (droppedByCache_ && g_cacheAlive) TextureCache::getInstance().forgetDropped(this);
    takeOffPage();
    if (glName_ && glGeneration_ == g_contextGeneration) glDeleteTextures(1, &glName_);
}

bool Texture::isOpaqueWithin(const Rect& texels) const {
    return opacity_.opaque(int(std::floor(texels.minX())), int(std::floor(texels.minY())),
                           int(std::ceil(texels.maxX())), int(std::ceil(texels.maxY())));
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
    const bool resized = widthPx != width_ || heightPx != height_;
    width_ = widthPx;
    height_ = heightPx;
    pixels_.assign(rgba, rgba + size_t(widthPx) * size_t(heightPx) * 4);
    premultiplyAlpha(pixels_);
    opacity_ = OpacityMap::fromRGBA(pixels_.data(), widthPx, heightPx);
    failed_ = false;
    if (page_ && keepPixels_) {
        // Its place on the page was measured for the old size.
        if (resized)
            takeOffPage();
        else if (page_->acceptsWrites())
            page_->writeResident(*this);
    }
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
        // A page uploaded before (in an older context) is put together again, all from the files.
        if (!assembly_) assembly_ = std::make_shared<PageAssembly>(w, h, pageGutter_, pagePieces_, std::vector<std::string>());
        pending->job = DecodePool::shared().submit([out, assembly = assembly_, keep = pending]() {
            out->ok = assembly->compose();
        });
    } else {
        pending->job = DecodePool::shared().submit([out, path, w, h, keep = pending]() {
            out->ok = decodeFileOfSize(path, w, h, out->image);
            if (out->ok) out->opacity = OpacityMap::fromRGBA(out->image.pixels.get(), w, h);
        });
    }
    pending_ = std::move(pending);
    return true;
}

bool Texture::isDecodeDone() const {
    if (!pending_ || !pending_->job->done()) return false;
    return !assembly_ || assembly_->allFed() || assembly_->spoiled();
}

bool Texture::isUploaded() const { return glName_ && glGeneration_ == g_contextGeneration; }

bool Texture::adoptPending() const {
    DecodePool::shared().wait(pending_->job);
    std::shared_ptr<PendingDecode> done = std::move(pending_);
    if (!done->ok) return false;
    decoded_ = std::move(done->image);
    opacity_ = std::move(done->opacity);
    return true;
}

bool Texture::decode() const {
    if (decoded_) return true;
    if (path_.empty() && !pagePieces_) return false;
    bool ok = false;
    if (pagePieces_) {
        ok = completePage();  // pages keep no map: large opaque pictures stay on their sheets
    } else if (pending_) {
        ok = adoptPending();  // its map was made on the worker
    } else {
        std::vector<uint8_t> data;
        ok = FileUtils::getInstance().getData(path_, data, readlimit::kPicture) && decodeExpected(data, width_, height_, decoded_);
        if (ok) opacity_ = OpacityMap::fromRGBA(decoded_.pixels.get(), width_, height_);
    }
    if (!ok || decoded_.width != width_ || decoded_.height != height_) {
        decoded_ = DecodedImage();
        if (!reportedBadDecode_) QE_LOGW(logtag::kTexture, "cannot decode %s", pagePieces_ ? "a page" : path_.c_str());
        reportedBadDecode_ = true;
        return false;
    }
    if (!feeds_.expired()) feedPage();
    return true;
}

void Texture::servePageOnly() const {
    if (!decode()) failed_ = true;
    decoded_ = DecodedImage();
    forPageOnly_ = false;
}

bool Texture::completePage() const {
    bool ok = false;
    if (pending_) {
        DecodePool::shared().wait(pending_->job);
        ok = pending_->ok;
        pending_.reset();
    } else {
        if (!assembly_)
            assembly_ = std::make_shared<PageAssembly>(width_, height_, pageGutter_, pagePieces_, std::vector<std::string>());
        ok = assembly_->compose();
    }
    // The pictures that hand over their pieces and are not decoded yet are decoded now, for
    // themselves as well (their texture keeps the pixels for its own upload); one whose own decode
    // will not come (gone from the cache) is decoded for the page alone.
    std::shared_ptr<PageAssembly> assembly = std::move(assembly_);
    for (const std::string& path : ok ? assembly->unfedPaths() : std::vector<std::string>()) {
        Texture* source = TextureCache::getInstance().findFullPath(path);
        if (source && source->feeds_.lock() == assembly) {
            if (source->forPageOnly_)
                source->servePageOnly();
            else
                source->decode();
        }
        if (!assembly->isFed(path) && !assembly->spoiled()) assembly->feedFromFile(path);
    }
    ok = ok && assembly->allFed();
    if (ok) decoded_ = assembly->take();
    return ok;
}

void Texture::applyParams() const {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, glFilter(params_.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, glFilter(params_.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, params_.wrapS == TexWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, params_.wrapT == TexWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    paramsDirty_ = false;
    stampContent();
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
        // An upload cut short (its context went) gave its sent rows back: read the file again.
        if (rowsReleased_) decoded_ = DecodedImage();
        rowsReleased_ = false;
        forPageOnly_ = false;  // drawn after all
        if (failed_ || width_ <= 0 || height_ <= 0) return false;
        bool isTarget = path_.empty() && !keepPixels_ && !pagePieces_;
        if (!isTarget && !keepPixels_ && !decode()) {
            failed_ = true;
            return false;
        }
        // A file's picture sends only the region it keeps (its pages were fed from the whole decode).
        if (decoded_ && decoded_.width == width_ && decoded_.height == height_) holdRegion();
        // A name from an older context died with it; only names of this context are ours to reuse.
        if (!glName_ || glGeneration_ != g_contextGeneration) glGenTextures(1, &glName_);
        glGeneration_ = g_contextGeneration;
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const int w = decoded_ ? decoded_.width : width_, h = decoded_ ? decoded_.height : height_;
        bool inBands = decoded_ && rows < h;
        const uint8_t* source = isTarget || inBands ? nullptr : keepPixels_ ? pixels_.data() : decoded_.pixels.get();
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, source);
        stampContent();
        if (!inBands) {
            applyParams();
            // A file's pixels can be had again from the file; only memory-made ones are kept.
            decoded_ = DecodedImage();
            writeResidents();
            return true;
        }
        rowsUploaded_ = 0;
    } else {
        glBindTexture(GL_TEXTURE_2D, glName_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }
    const int w = decoded_.width, h = decoded_.height;
    int n = std::min(std::max(rows, 1), h - rowsUploaded_);
    const size_t stride = size_t(w) * 4;
    uint8_t* band = decoded_.pixels.get() + size_t(rowsUploaded_) * stride;
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, rowsUploaded_, w, n, GL_RGBA, GL_UNSIGNED_BYTE, band);
    stampContent();
    rowsUploaded_ += n;
    if (rowsUploaded_ < h) {
        // Sent rows are not read again (the pages they fed were fed before the upload began).
        releaseUploadedRows(decoded_.pixels.get(), band + size_t(n) * stride);
        rowsReleased_ = true;
        return false;
    }
    rowsUploaded_ = -1;
    rowsReleased_ = false;
    applyParams();
    decoded_ = DecodedImage();
    writeResidents();
    return true;
}

TextureCache& TextureCache::getInstance() {
    static TextureCache cache;
    g_cacheAlive = true;
    return cache;
}

TextureCache::~TextureCache() {
    for (auto& kv : dropped_) kv.second->droppedByCache_ = false;
    g_cacheAlive = false;
}

void TextureCache::forgetDropped(const Texture* t) {
    auto it = dropped_.find(t->path_);
    if (it != dropped_.end() && it->second == t) dropped_.erase(it);
}

Texture* TextureCache::addImage(const std::string& file) {
    std::string full = FileUtils::getInstance().fullPathForFilename(file);
    if (full.empty()) return nullptr;
    auto it = byPath_.find(full);
    if (it != byPath_.end()) return it->second;
    auto dropped = dropped_.find(full);
    if (dropped != dropped_.end()) {
        // Still drawn by a node (or decoding): the same pixels, already on the GPU or on their way.
        Texture* t = dropped->second;
        dropped_.erase(dropped);
        t->droppedByCache_ = false;
        t->retain();
        byPath_[full] = t;
        return t;
    }
    Texture* t = Texture::createWithFile(full);
    if (!t) return nullptr;
    t->retain();
    byPath_[full] = t;
    return t;
}

Texture* TextureCache::findFullPath(const std::string& fullPath) const {
    auto it = byPath_.find(fullPath);
    return it == byPath_.end() ? nullptr : it->second;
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
    Texture* t = it->second;
    byPath_.erase(it);
    // A decode not started yet is wanted by nobody now; one under way finishes and is dropped.
    auto queued = std::find(waiting_.begin(), waiting_.end(), t);
    if (queued != waiting_.end()) {
        waiting_.erase(queued);
        t->release();
    }
    auto started = std::find(preloads_.begin(), preloads_.end(), t);
    if (started != preloads_.end() && !t->isUploadInProgress()) {
        preloads_.erase(started);
        t->release();
    }
    if (t->getReferenceCount() > 1) {
        t->droppedByCache_ = true;
        dropped_[full] = t;
    }
    // The next queued decodes start on the next upload call, not now: a scene change lets go of
    // several pictures in a row, and each would start one more that is let go right after.
    t->release();
}


Texture* TextureCache::preload(const std::string& file) {
    Texture* picture = addImage(file);
    // A picture on a page is drawn from the page: that is what is decoded ahead.
    Texture* t = picture && picture->page_ ? picture->page_ : picture;
    // Wanted for itself now: it goes up once decoded, even if a page queued it first.
    if (t) t->forPageOnly_ = false;
    // Without a renderer nothing is drawn, so there is nothing to decode ahead.
    if (!t || !Renderer::current() || t->isUploaded() || t->isDecodePending()) return picture;
    if (std::find(waiting_.begin(), waiting_.end(), t) != waiting_.end()) return picture;
    // A page waits for the pictures that hand it their pieces, so they are queued with it. One that
    // nothing has asked for itself is decoded for the page alone: once it has fed the page its pixels
    // go, and it is read again only when something wants to draw it (with decode workers; without
    // them reading it again would be a long frame, so it goes up as well).
    if (t->assembly_) {
        const bool canReadAgain = DecodePool::shared().workerCount() > 0;
        for (const std::string& path : t->assembly_->unfedPaths()) {
            Texture* source = findFullPath(path);
            if (!source || source->isUploaded() || source->isDecodePending() || source->decoded_) continue;
            if (std::find(waiting_.begin(), waiting_.end(), source) != waiting_.end()) continue;
            source->forPageOnly_ = canReadAgain;
            source->retain();
            waiting_.push_back(source);
        }
    }
    t->retain();
    waiting_.push_back(t);
    startWaitingDecodes();
    return picture;
}

void TextureCache::startWaitingDecodes() {
    while (preloads_.size() < kDecodeWindow && !waiting_.empty()) {
        Texture* t = waiting_.front();
        waiting_.erase(waiting_.begin());
        // Decoded for a page that has been fed meanwhile: nothing left to do for it.
        if (t->forPageOnly_ && t->feeds_.expired()) {
            t->forPageOnly_ = false;
            t->release();
            continue;
        }
        // One decoded already (for a page that could not wait) goes on to its upload.
        if (t->startDecode() || (t->decoded_ && !t->isUploaded())) {
            preloads_.push_back(t);  // the reference moves along
        } else {
            t->release();
        }
    }
}

void TextureCache::dropUploadedPreloads() {
    size_t kept = 0;
    for (Texture* t : preloads_) {
        if (t->isDecodePending() || t->isUploadInProgress() || t->decoded_) {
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
        if (!t->isDecodeDone() && !t->isUploadInProgress() && !t->decoded_) continue;
        if (t->forPageOnly_) {
            t->servePageOnly();
            ++uploads;
            continue;
        }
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

Texture* TextureCache::oldestDecoding() const {
    for (Texture* t : preloads_)
        if (t->pending_ && !t->pending_->job->done()) return t;
    return nullptr;
}

void TextureCache::advancePreloads(double seconds) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    for (;;) {
        double left = seconds - std::chrono::duration<double>(Clock::now() - start).count();
        if (left <= 0 || pendingPreloads() == 0) return;
        if (uploadPreloaded(left) > 0) continue;
        // uploadPreloaded returns early only with nothing decoded left to send.
        Texture* t = oldestDecoding();
        if (!t) return;
        auto limit = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::duration<double>(left));
        DecodePool::shared().waitFor(t->pending_->job, limit);
    }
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

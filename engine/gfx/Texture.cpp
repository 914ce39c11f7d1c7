#include "engine/gfx/Texture.h"

#include <GLES2/gl2.h>

#include <atomic>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/gfx/ImageIO.h"

namespace qe {

namespace {
unsigned g_contextGeneration = 0;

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
        QE_LOGW("TEXTURE", "cannot read a picture from %s", fullPath.c_str());
        return nullptr;
    }
    // Checked from the header, before a byte is decoded: a small file may describe a huge picture.
    if (!imageSizeAllowed(w, h)) {
        QE_LOGW("TEXTURE", "%s is %dx%d, beyond the %dx%d and %lld-pixel limits; not loaded", fullPath.c_str(), w,
                h, maxTextureSide(), maxTextureSide(), kMaxImagePixels);
        return nullptr;
    }
    auto* t = new Texture();
    t->path_ = fullPath;
    t->width_ = w;
    t->height_ = h;
    t->autorelease();
    return t;
}

Texture* Texture::createWithRGBA(const uint8_t* rgba, int widthPx, int heightPx) {
    auto* t = new Texture();
    t->keepPixels_ = true;
    t->updateRGBA(rgba, widthPx, heightPx);
    t->autorelease();
    return t;
}

Texture* Texture::createRenderTarget(int widthPx, int heightPx) {
    auto* t = new Texture();
    t->width_ = widthPx;
    t->height_ = heightPx;
    t->flippedRows_ = true;
    t->bind();
    t->autorelease();
    return t;
}

namespace {
std::atomic<long> g_liveTextures{0};
}  // namespace

Texture::Texture() { ++g_liveTextures; }

long Texture::getLiveCount() { return g_liveTextures.load(); }

Texture::~Texture() {
    --g_liveTextures;
    if (glName_ && glGeneration_ == g_contextGeneration) glDeleteTextures(1, &glName_);
}

bool Texture::isPowerOfTwo() const { return isPow2(width_) && isPow2(height_); }

void Texture::setTexParameters(const TexParams& params) {
    TexParams p = params;
    bool wantsRepeat = p.wrapS == TexWrap::Repeat || p.wrapT == TexWrap::Repeat;
    if (wantsRepeat && !isPowerOfTwo()) {
        if (!reportedNpotRepeat_)
            QE_LOGW("TEXTURE", "repeat needs a power-of-two size; %s is %dx%d, clamping", path_.c_str(), width_,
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

bool Texture::decode() const {
    if (!pixels_.empty()) return true;
    if (path_.empty()) return false;
    std::vector<uint8_t> data;
    int w = 0, h = 0;
    if (!FileUtils::getInstance().getData(path_, data) || !decodeImage(data, pixels_, w, h) || w != width_ ||
        h != height_) {
        pixels_.clear();
        if (!reportedBadDecode_) QE_LOGW("TEXTURE", "cannot decode %s", path_.c_str());
        reportedBadDecode_ = true;
        return false;
    }
    premultiplyAlpha(pixels_);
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
    if (glName_ && glGeneration_ == g_contextGeneration && !reupload_) {
        glBindTexture(GL_TEXTURE_2D, glName_);
        if (paramsDirty_) applyParams();
        return glName_;
    }
    reupload_ = false;
    if (failed_ || width_ <= 0 || height_ <= 0) return 0;
    bool isTarget = path_.empty() && !keepPixels_;
    if (!isTarget && !decode()) {
        failed_ = true;
        return 0;
    }
    // A name from an older context died with it; only names of this context are ours to reuse.
    if (!glName_ || glGeneration_ != g_contextGeneration) glGenTextures(1, &glName_);
    glGeneration_ = g_contextGeneration;
    glBindTexture(GL_TEXTURE_2D, glName_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 isTarget ? nullptr : pixels_.data());
    applyParams();
    if (!keepPixels_) {
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
    return glName_;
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
}

}  // namespace qe

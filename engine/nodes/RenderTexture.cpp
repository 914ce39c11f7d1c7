/*
 * Draws nodes into an off-screen target, shows the result through a child sprite and writes it out
 * as a PNG. Drawing starts with begin() and finishes with end(); active_ holds the renderer in
 * between and stays null when begin() had nothing to draw with, which makes visitNode() and end()
 * do nothing. ensureTarget() makes the target on demand, and again once it is no longer alive.
 * Saves read the pixels back on the calling thread, then encode them at once, in a pool job or
 * through the platform's encoder.
 */
#include "engine/nodes/RenderTexture.h"

#include <cmath>
#include <mutex>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/DecodePool.h"
#include "engine/gfx/ImageIO.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"

namespace qe {

RenderTexture* RenderTexture::create(int widthPoints, int heightPoints) {
    return createAutoreleased<RenderTexture>(widthPoints, heightPoints);
}

// Defined here because the header only declares RenderTarget, and unique_ptr needs the complete
// type to delete it.
RenderTexture::~RenderTexture() = default;

bool RenderTexture::init(int widthPoints, int heightPoints) {
    if (!Node::init()) return false;
    if (widthPoints <= 0 || heightPoints <= 0) {
        QE_LOGW(logtag::kRender, "a render texture of %dx%d points cannot be made", widthPoints, heightPoints);
        return false;
    }
    float csf = Director::getInstance()->getContentScaleFactor();
    widthPts_ = widthPoints;
    heightPts_ = heightPoints;
    // Rounded to the nearest pixel: 101 points at a scale of 1.5 are 151.5 and give 152.
    widthPx_ = int(std::lround(widthPoints * csf));
    heightPx_ = int(std::lround(heightPoints * csf));
    setAnchorPoint(Vec2());
    sprite_ = Sprite::create();
    addChild(sprite_);
    // Comes after the sprite, which receives the new texture. The result is ignored: without a
    // renderer the node is still made, and begin() tries again.
    ensureTarget();
    return true;
}

bool RenderTexture::ensureTarget() {
    if (target_ && target_->isAlive()) return true;
    // A target that is no longer alive takes its picture with it; the replacement starts out
    // transparent.
    target_.reset();
    if (!Renderer::current()) return false;
    GLContextAttrs a = Application::getGLContextAttrs();
    target_ = RenderTarget::create(widthPx_, heightPx_, a.depth > 0 || a.stencil > 0);
    if (!target_) return false;
    sprite_->setTexture(target_->texture());
    // Fresh texture storage has undefined contents in GL, so it is cleared before anything can
    // show it.
    Renderer::current()->pushTarget(target_->framebuffer(), widthPx_, heightPx_);
    Renderer::current()->clear(0, 0, 0, 0);
    Renderer::current()->popTarget();
    return true;
}

Texture* RenderTexture::getTexture() const { return target_ ? target_->texture() : nullptr; }

void RenderTexture::begin() {
    QE_ASSERT(!active_, "RenderTexture::begin twice without end");
    Renderer* r = Renderer::current();
    if (!r || !ensureTarget()) return;
    r->pushTarget(target_->framebuffer(), widthPx_, heightPx_);
    // The projection is in points while the target is in pixels, which scales the drawing up by
    // the content scale.
    r->pushProjection(Rect(0, 0, float(widthPts_), float(heightPts_)));
    // A capture shows the nodes as they are, whatever fade the screen is in.
    savedAlpha_ = r->getAlphaMultiplier();
    r->setAlphaMultiplier(1);
    // Set last, so a begin() that returned early leaves it null and end() has nothing to undo.
    active_ = r;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (active_) active_->clear(r, g, b, a);
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Inside a begin/end pair the clear goes straight to the renderer, as a second begin() would
    // trip its assertion.
    if (active_) {
        active_->clear(r, g, b, a);
        return;
    }
    begin();
    if (active_) active_->clear(r, g, b, a);
    end();
}

void RenderTexture::visitNode(Node* node) {
    if (active_ && node) node->visit(*active_, Affine::identity(), 255);
}

void RenderTexture::end() {
    if (!active_) return;
    // Queued quads must be drawn while this target, projection and alpha are still in force; only
    // then is the state put back.
    active_->flush();
    active_->popProjection();
    active_->popTarget();
    active_->setAlphaMultiplier(savedAlpha_);
    active_ = nullptr;
}

bool RenderTexture::readPixels(std::vector<uint8_t>& rgba) const {
    if (!target_ || !target_->isAlive()) return false;
    if (Renderer* r = Renderer::current()) r->flush();
    target_->readPixels(rgba);
    return true;
}

namespace {

// "a.png" goes into the writable directory, while "shots/a.png" is left as it is.
std::string savePath(const std::string& fileName) {
    return fileName.find('/') == std::string::npos ? FileUtils::getInstance().getWritablePath() + fileName
                                                   : fileName;
}

}  // namespace

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA) {
    std::string path = savePath(fileName);
    std::vector<uint8_t> rgba;
    if (!readPixels(rgba)) {
        QE_LOGW(logtag::kRender, "nothing to save to %s: no GL renderer", path.c_str());
        return false;
    }
    if (!writePng(path, rgba.data(), widthPx_, heightPx_, isRGBA)) {
        QE_LOGW(logtag::kRender, "cannot write %s", path.c_str());
        return false;
    }
    return true;
}

// Shared by the caller's PictureSave, the job or encoder callback that fills it in, and the save
// queued after it.
struct PictureSave::Work {
    DecodePool::JobPtr job;          // null for a save the platform's encoder writes
    std::shared_ptr<Work> previous;  // the save before this one, finished first
    bool written = false;            // set by the job, read once the job is done
    bool encoded = false;            // the platform's encoder has called back (main thread only)
};

bool PictureSave::finish() {
    // For an encoder save, false means either not yet written or failed; isFinished() tells the
    // two apart.
    if (!work_->job) return work_->encoded && work_->written;
    DecodePool::shared().wait(work_->job);
    return work_->written;
}

bool PictureSave::isFinished() const { return work_->job ? work_->job->done() : work_->encoded; }

namespace {
PictureEncoder& pictureEncoder() {
    static PictureEncoder encoder;
    return encoder;
}
}  // namespace

void RenderTexture::setPictureEncoder(PictureEncoder encoder) { pictureEncoder() = std::move(encoder); }

std::unique_ptr<PictureSave> RenderTexture::saveToFileInBackground(const std::string& fileName, bool isRGBA) {
    std::string path = savePath(fileName);
    if (!target_ || !target_->isAlive()) {
        QE_LOGW(logtag::kRender, "nothing to save to %s: no GL renderer", path.c_str());
        return nullptr;
    }
    if (Renderer* r = Renderer::current()) r->flush();
    std::vector<uint8_t> rows;
    // The read-back needs the GL context and happens here. The job gets its own rows, w and h and
    // does not touch this node, which may be gone by then.
    target_->readRawPixels(rows);
    int w = widthPx_, h = heightPx_;
    // The encoder is used only for pictures with alpha, when one is set and the pool has no
    // workers.
    if (isRGBA && pictureEncoder() && DecodePool::shared().workerCount() == 0) return saveThroughEncoder(std::move(rows), w, h, path);

    // The last save started, so that the next one writes after it.
    static std::mutex lastMutex;
    static std::weak_ptr<PictureSave::Work> last;
    auto work = std::make_shared<PictureSave::Work>();
    {
        std::lock_guard<std::mutex> lock(lastMutex);
        // A weak pointer, so a finished save is not kept alive; lock() then gives null and there
        // is nothing to wait for.
        work->previous = last.lock();
        last = work;
    }
    // The file is written even if its owner lets the save go first (a scene left at once). The pool
    // drops the job's function once it has run, which lets go of the work again.
    work->job = DecodePool::shared().submit([self = work, rows = std::move(rows), path, w, h, isRGBA]() mutable {
        if (self->previous) {
            DecodePool::shared().wait(self->previous->job);
            // Let go once it is done, so that a row of saves does not hold on to all its
            // predecessors.
            self->previous.reset();
        }
        RenderTarget::straightPicture(rows, w, h);
        self->written = writePng(path, rows.data(), w, h, isRGBA);
        if (!self->written) QE_LOGW(logtag::kRender, "cannot write %s", path.c_str());
    });
    auto save = std::unique_ptr<PictureSave>(new PictureSave());
    save->work_ = std::move(work);
    save->path_ = std::move(path);
    return save;
}

// The platform's encoder takes its saves in order, so a later save to the same path still ends last.
std::unique_ptr<PictureSave> RenderTexture::saveThroughEncoder(std::vector<uint8_t> rows, int w, int h,
                                                               const std::string& path) {
    RenderTarget::straightPicture(rows, w, h);
    auto work = std::make_shared<PictureSave::Work>();
    // The callback holds the work itself, so the result has somewhere to go even if the caller has
    // dropped its PictureSave.
    pictureEncoder()(std::move(rows), w, h, path, [work, path](bool written) {
        work->written = written;
        work->encoded = true;
        if (!written) QE_LOGW(logtag::kRender, "cannot write %s", path.c_str());
    });
    auto save = std::unique_ptr<PictureSave>(new PictureSave());
    save->work_ = std::move(work);
    save->path_ = path;
    return save;
}

}  // namespace qe

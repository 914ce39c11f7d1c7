#include "engine/nodes/RenderTexture.h"

#include <cmath>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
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
    widthPx_ = int(std::lround(widthPoints * csf));
    heightPx_ = int(std::lround(heightPoints * csf));
    setAnchorPoint(Vec2());
    sprite_ = Sprite::create();
    addChild(sprite_);
    ensureTarget();
    return true;
}

bool RenderTexture::ensureTarget() {
    if (target_ && target_->isAlive()) return true;
    target_.reset();
    if (!Renderer::current()) return false;
    GLContextAttrs a = Application::getGLContextAttrs();
    target_ = RenderTarget::create(widthPx_, heightPx_, a.depth > 0 || a.stencil > 0);
    if (!target_) return false;
    sprite_->setTexture(target_->texture());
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
    r->pushProjection(Rect(0, 0, float(widthPts_), float(heightPts_)));
    // A capture shows the nodes as they are, whatever fade the screen is in.
    savedAlpha_ = r->getAlphaMultiplier();
    r->setAlphaMultiplier(1);
    active_ = r;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    if (active_) active_->clear(r, g, b, a);
}

void RenderTexture::clear(float r, float g, float b, float a) {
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

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA) {
    std::string path =
        fileName.find('/') == std::string::npos ? FileUtils::getInstance().getWritablePath() + fileName : fileName;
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

}  // namespace qe

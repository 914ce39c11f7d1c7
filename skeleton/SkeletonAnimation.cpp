#include "skeleton/SkeletonAnimation.h"

#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "skeleton/SkeletonCache.h"
#include "skeleton/SkeletonState.h"
#include "skeleton/TextureAtlas.h"

namespace qe {

SkeletonAnimation::SkeletonAnimation() : state_(std::make_unique<SkeletonState>()) {}

SkeletonAnimation::~SkeletonAnimation() = default;

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonJson, const std::string& atlasFile,
                                                     float scale) {
    return createAutoreleased<SkeletonAnimation>(skeletonJson, atlasFile, scale);
}

bool SkeletonAnimation::init(const std::string& skeletonJson, const std::string& atlasFile, float scale) {
    if (!Node::init()) return false;
    load(skeletonJson, atlasFile, scale);  // a file that cannot be read leaves an empty skeleton (logged)
    return true;
}

void SkeletonAnimation::load(const std::string& skeletonJson, const std::string& atlasFile, float scale) {
    SkeletonCache& cache = SkeletonCache::getInstance();
    std::shared_ptr<const SkeletonData> data = cache.skeleton(skeletonJson);
    if (!data) {
        state_ = std::make_unique<SkeletonState>(
            std::make_shared<const SkeletonData>(makeEmptySkeletonData(skeletonJson)), scale);
        return;
    }
    state_ = std::make_unique<SkeletonState>(data, scale);
    atlas_ = cache.atlas(atlasFile);
    if (!atlas_) return;
    regions_ = cache.regionTable(skeletonJson, *data, atlasFile, *atlas_);
}

bool SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
    return state_->setAnimation(track, name, loop);
}

void SkeletonAnimation::clearTrack(int track) { state_->clearTrack(track); }

std::string SkeletonAnimation::getCurrentAnimation(int track) const { return state_->currentAnimation(track); }

bool SkeletonAnimation::isAnimationComplete(int track) const { return state_->isComplete(track); }

bool SkeletonAnimation::setSkin(const std::string& skinName) { return state_->setSkin(skinName); }

void SkeletonAnimation::setTimeScale(float s) { state_->setTimeScale(s); }

float SkeletonAnimation::getTimeScale() const { return state_->timeScale(); }

void SkeletonAnimation::setToSetupPose() { state_->setToSetupPose(); }

void SkeletonAnimation::update(float dt) { state_->update(dt); }

void SkeletonAnimation::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

const SkeletonState& SkeletonAnimation::state() const { return *state_; }

SkeletonState& SkeletonAnimation::state() { return *state_; }

namespace {

uint8_t toByte(float unit) { return static_cast<uint8_t>(unit <= 0 ? 0 : unit >= 1 ? 255 : unit * 255.0f + 0.5f); }

Vertex corner(const Affine& m, float x, float y, float u, float v, Color4B color) {
    Vertex out;
    Vec2 p = m.apply(Vec2(x, y));
    out.x = p.x;
    out.y = p.y;
    out.u = u;
    out.v = v;
    out.r = color.r;
    out.g = color.g;
    out.b = color.b;
    out.a = color.a;
    return out;
}

}  // namespace

void SkeletonAnimation::draw(Renderer& renderer, const Affine& transform) {
    if (!atlas_ || !regions_ || !atlas_->texture()) return;
    const Texture* texture = atlas_->texture();
    float pageW = static_cast<float>(texture->getPixelsWide());
    float pageH = static_cast<float>(texture->getPixelsHigh());
    if (pageW <= 0 || pageH <= 0) return;
    const std::vector<AtlasRegion>& regions = atlas_->regions();
    const std::vector<BonePose>& bones = state_->bones();
    const SkeletonData& data = state_->data();
    float opacity = getDisplayedOpacity() / 255.0f;
    const Color3B& tint = getColor();
    corners_.clear();
    for (size_t i = 0; i < data.slots.size(); ++i) {
        const SlotPose& slot = state_->slots()[i];
        if (slot.attachment < 0) continue;
        int regionIndex = (*regions_)[slot.attachment];
        if (regionIndex < 0) continue;
        const RegionAttachment& a = data.attachments[slot.attachment];
        Color4B color(toByte(slot.color.r * tint.r / 255.0f), toByte(slot.color.g * tint.g / 255.0f),
                      toByte(slot.color.b * tint.b / 255.0f), toByte(slot.color.a * opacity));
        if (color.a == 0) continue;
        color = premultiplied(color);
        const AtlasRegion& r = regions[regionIndex];
        float u0 = r.x / pageW, v0 = r.y / pageH, u1 = (r.x + r.w) / pageW, v1 = (r.y + r.h) / pageH;
        // The region's pixels stretch over the attachment's size in points, so every tier looks alike.
        Affine m = transform * bones[data.slots[i].bone].world * a.local;
        float hw = a.width * 0.5f, hh = a.height * 0.5f;
        corners_.push_back(corner(m, -hw, -hh, u0, v1, color));
        corners_.push_back(corner(m, hw, -hh, u1, v1, color));
        corners_.push_back(corner(m, -hw, hh, u0, v0, color));
        corners_.push_back(corner(m, hw, hh, u1, v0, color));
    }
    renderer.drawQuads(texture, corners_.data(), corners_.size() / 4);
}

}  // namespace qe

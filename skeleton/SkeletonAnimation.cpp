/*
 * Joins a skeleton's moving state to the shared data it is drawn from. Loading takes the parsed
 * skeleton, the atlas and a table from attachment to atlas region out of the cache, while each
 * node owns its state. The animation calls pass straight to that state, and update advances it.
 * draw then reads the posed bones and slots, finds each attachment's region through the table and
 * writes quads into the renderer's batch.
 */
#include "skeleton/SkeletonAnimation.h"

#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "skeleton/SkeletonCache.h"
#include "skeleton/SkeletonState.h"
#include "skeleton/TextureAtlas.h"

namespace qe {

// The state exists from construction on, so the forwarding methods below can use it without a null
// check.
SkeletonAnimation::SkeletonAnimation() : state_(std::make_unique<SkeletonState>()) {}

// Defined here, where SkeletonState is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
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
        // The atlas is not even asked for here, so atlas_ and regions_ stay null and draw returns
        // at once, while the animation calls still have a state to work on.
        state_ = std::make_unique<SkeletonState>(
            std::make_shared<const SkeletonData>(makeEmptySkeletonData(skeletonJson)), scale);
        return;
    }
    state_ = std::make_unique<SkeletonState>(data, scale);
    atlas_ = cache.atlas(atlasFile);
    // Without an atlas the skeleton still animates and can be queried; it just draws nothing.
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

// Clamps, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128. Clamping first matters because
// converting an out-of-range float to a byte is undefined.
uint8_t toByte(float unit) { return static_cast<uint8_t>(unit <= 0 ? 0 : unit >= 1 ? 255 : unit * 255.0f + 0.5f); }

}  // namespace

void SkeletonAnimation::draw(Renderer& renderer, const Affine& transform) {
    if (!atlas_ || !regions_ || !atlas_->texture()) return;
    const Texture* texture = atlas_->texture();
    float pageW = static_cast<float>(texture->getPixelsWide());
    float pageH = static_cast<float>(texture->getPixelsHigh());
    // The page size divides the texture coordinates below.
    if (pageW <= 0 || pageH <= 0) return;
    const std::vector<AtlasRegion>& regions = atlas_->regions();
    const std::vector<BonePose>& bones = state_->bones();
    const SkeletonData& data = state_->data();
    float opacity = getDisplayedOpacity() / 255.0f;
    const Color3B& tint = getColor();
    // The attachments shown, in slot order: a slot with one whose region is in the atlas, not
    // wholly transparent.
    auto shownColor = [&](size_t i, Color4B& color) {
        const SlotPose& slot = state_->slots()[i];
        // A negative index means no attachment in the slot, or no region for it in the atlas. The
        // first test must come first, since the index is used to read the table.
        if (slot.attachment < 0 || (*regions_)[slot.attachment] < 0) return false;
        color = Color4B(toByte(slot.color.r * tint.r / 255.0f), toByte(slot.color.g * tint.g / 255.0f),
                        toByte(slot.color.b * tint.b / 255.0f), toByte(slot.color.a * opacity));
        // Tested after rounding: a slot alpha of 0.003 at opacity 128 gives 0.384 + 0.5, which
        // truncates to 0, so the slot is skipped.
        return color.a != 0;
    };
    // Counted first because the renderer must be told how many quads to make room for. Both passes
    // use the same test, so the second finds exactly this many and does not run past the last
    // slot.
    size_t shown = 0;
    Color4B color;
    for (size_t i = 0; i < data.slots.size(); ++i) shown += shownColor(i, color);
    // Their corners go straight into the batch: the middle of the attachment placed, plus or minus
    // its two placed half sides.
    size_t slot = 0;
    while (shown > 0) {
        // A run may hold fewer quads than asked for: 10 shown may come as 6 and then 4. The slot
        // index lives outside the loop so that the next run goes on where this one stopped. The
        // loop relies on a run holding at least one quad and no more than were asked for.
        VertexRun run = renderer.queueQuads(texture, shown);
        Vertex* out = run.vertices;
        for (size_t written = 0; written < run.count; ++slot) {
            if (!shownColor(slot, color)) continue;
            const int attachment = state_->slots()[slot].attachment;
            const RegionAttachment& a = data.attachments[attachment];
            const AtlasRegion& r = regions[(*regions_)[attachment]];
            const Color4B c = run.color(premultiplied(color));
            // Pixels become fractions of the page, which the run then maps to its own coordinates:
            // x 64 on a page 256 wide gives 0.25 before mapping.
            const float u0 = run.mapU(r.x / pageW), v0 = run.mapV(r.y / pageH);
            const float u1 = run.mapU((r.x + r.w) / pageW), v1 = run.mapV((r.y + r.h) / pageH);
            // The region's pixels stretch over the attachment's size in points, so every tier looks alike.
            const Affine m = transform * bones[data.slots[slot].bone].world * a.local;
            const float hw = a.width * 0.5f, hh = a.height * 0.5f;
            // The half sides are directions, so they leave out the translation. An unturned 40 by
            // 10 attachment centred on (100, 50) has side (20, 0) and up (0, 5), so its corners
            // span (80, 45) to (120, 55).
            const Vec2 mid(m.tx, m.ty), side(m.a * hw, m.b * hw), up(m.c * hh, m.d * hh);
            writeQuad(out, mid, side, up, u0, u1, v1, v0, c);
            out += 4;
            ++written;
        }
        shown -= run.count;
    }
}

}  // namespace qe

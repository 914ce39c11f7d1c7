#pragma once
// A skeleton as an ordinary engine node: bones, slots in draw order, skins of region attachments and
// named animations, advanced every frame by the scheduler. Unknown names log one line and leave the
// skeleton as it was.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/Renderer.h"
#include "engine/scene/Node.h"

namespace qe {

struct SkeletonData;
class SkeletonState;
class TextureAtlas;

class SkeletonAnimation : public Node {
public:
    // Loads (cached by name) the skeleton JSON file and the atlas file at a scale. Never returns
    // nullptr: an unknown file gives an empty skeleton that draws nothing (and logs).
    static SkeletonAnimation* createWithFile(const std::string& skeletonJson, const std::string& atlasFile,
                                             float scale = 1.0f);

    // Starts the named animation from its beginning on a track (0 is the one the game uses; higher
    // tracks, up to SkeletonState::kMaxTracks - 1, are applied after it and override what they touch).
    // An unknown name logs and returns false, leaving the track as it was.
    bool setAnimation(int track, const std::string& name, bool loop);
    void clearTrack(int track);
    // The current animation's name on the track, or "".
    std::string getCurrentAnimation(int track = 0) const;
    // Attachments are looked up in the named skin first, then in the default one; "default" alone
    // is the default skin. An unknown name logs and returns false, keeping the current skin.
    bool setSkin(const std::string& skinName);
    // Multiplies the dt of every update (1 by default).
    void setTimeScale(float s);
    float getTimeScale() const;
    // Back to the setup pose (bones and slots).
    void setToSetupPose();

    void update(float dt) override;
    // One quad per visible region attachment, in slot order, coloured by the slot colour times the
    // node's colour and displayed opacity.
    void draw(Renderer& renderer, const Affine& transform) override;
    // Enters like any node, then schedules update() every frame.
    void onEnter() override;

    // True when a non-looping animation on the track has reached its end (or the track is empty).
    bool isAnimationComplete(int track = 0) const;

    // For tests and tools: the posed skeleton.
    const SkeletonState& state() const;
    SkeletonState& state();

    ~SkeletonAnimation() override;

protected:
    QE_CREATED_AUTORELEASED;
    SkeletonAnimation();
    using Node::init;
    bool init(const std::string& skeletonJson, const std::string& atlasFile, float scale);
    std::unique_ptr<SkeletonState> state_;

private:
    void load(const std::string& skeletonJson, const std::string& atlasFile, float scale);
    std::shared_ptr<const TextureAtlas> atlas_;
    // Atlas region of each attachment of the skeleton data (index into the atlas regions), or -1.
    std::shared_ptr<const std::vector<int>> regions_;
};

}  // namespace qe

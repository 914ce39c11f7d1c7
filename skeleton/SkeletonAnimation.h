#pragma once
// A skeleton as an ordinary engine node: bones, slots in draw order, skins of region attachments and
// named animations, advanced every frame by the scheduler. Unknown names log one line and leave the
// skeleton as it was.
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

class SkeletonData;
class SkeletonState;
class TextureAtlas;

class SkeletonAnimation : public Node {
public:
    // Loads (cached by name) the skeleton JSON file and the atlas file at a scale. Never returns
    // nullptr: an unknown file gives an empty skeleton that draws nothing (and logs).
    static SkeletonAnimation* createWithFile(const std::string& skeletonJson, const std::string& atlasFile,
                                             float scale = 1.0f);

    // Sets the animation of a track (track 0 is the one the game uses; higher tracks are applied after).
    bool setAnimation(int track, const std::string& name, bool loop);
    void clearTrack(int track);
    // The current animation's name on the track, or "".
    std::string getCurrentAnimation(int track = 0) const;
    bool setSkin(const std::string& skinName);
    void setTimeScale(float s);
    float getTimeScale() const;
    // Back to the setup pose (bones and slots).
    void setToSetupPose();

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;
    void onEnter() override;

    // True when a non-looping animation on the track has reached its end (or the track is empty).
    bool isAnimationComplete(int track = 0) const;

    // For tests and tools: the posed skeleton.
    const SkeletonState& state() const;
    SkeletonState& state();

    ~SkeletonAnimation() override;

protected:
    SkeletonAnimation();
    std::unique_ptr<SkeletonState> state_;

private:
    void load(const std::string& skeletonJson, const std::string& atlasFile, float scale);
    std::shared_ptr<const TextureAtlas> atlas_;
    // Atlas region of each attachment of the skeleton data (index into the atlas regions), or -1.
    std::shared_ptr<const std::vector<int>> regions_;
};

}  // namespace qe

#pragma once
// Samples an animation's timelines at a time and writes the values into a pose. Rotations and
// translations are added to the setup values and scales multiply them, so applying over a pose that
// another animation has touched replaces what that one set.
#include <vector>

#include "skeleton/SkeletonData.h"
#include "skeleton/SkeletonState.h"

namespace qe {

void applyAnimation(const SkeletonData& data, const AnimationClip& animation, float time,
                    std::vector<BonePose>& bones, std::vector<SlotPose>& slots);

}  // namespace qe

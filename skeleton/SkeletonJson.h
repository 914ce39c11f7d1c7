#pragma once
// Skeleton JSON text to SkeletonData (the format is in docs/formats.md). Never throws: malformed text
// logs one line and gives an empty skeleton; a bad field logs and takes its default; an entry naming
// an unknown bone or slot logs and is left out.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "skeleton/SkeletonData.h"

namespace qe {

SkeletonData parseSkeletonJson(const std::string& text, const std::string& fileName);

namespace detail {
// The "animations" object into data.animations; bones, slots and skins are already read.
void parseAnimations(const nlohmann::json& animations, SkeletonData& data);
// "linear" (also when absent), "stepped", "easeIn", "easeOut", "easeInOut".
CurveType parseCurve(const nlohmann::json& key, const std::string& file, const std::string& where);
}  // namespace detail

}  // namespace qe

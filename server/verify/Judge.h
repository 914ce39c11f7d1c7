#pragma once
// From a playback to a verdict: a run counts only when the game played it through to the score and
// last frame it claims, with every digest it should hold matching. The refusals the game itself
// makes (another gameplay version, a starting state outside the catalogue, a damaged file) keep
// their reason; a playback that went wrong is tried once more on a later claim, then refused as
// damaged, so that no run waits for ever.
#include <optional>

#include "server/store/Store.h"
#include "server/verify/Playback.h"

namespace records {

// One digest after every this many frames, the last frame's included.
constexpr long long kDigestEveryFrames = 60;

// nullopt: no verdict yet, the run stays pending and is claimed again when its lease runs out.
std::optional<Verdict> judge(const Job& job, const Playback& playback);

// The reason code for the game's one-line refusal of a file.
const char* refusalReason(const std::string& line);

}  // namespace records

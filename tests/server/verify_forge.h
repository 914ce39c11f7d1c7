#pragma once
// Replay files made for the verifier's tests: real runs of the game binary, and copies of them
// altered the way a cheat or a damaged upload would alter them.
#include <string>

#include "engine/base/Recording.h"

namespace verifytest {

std::string readBytes(const std::string& path);
// The golden replay checked in beside the tests: a real run of the current gameplay version.
std::string goldenRun();

// Decodes bytes that must be a replay (the test fails otherwise).
qe::Recording decoded(const std::string& bytes);
long long headerNumber(const std::string& bytes, const char* key);

// Copies, each re-encoded with a valid checksum unless said otherwise.
std::string withHeader(const std::string& bytes, const char* key, const std::string& value);
std::string withTouchMoved(const std::string& bytes);     // one touch to the other half of the screen
std::string withDigestChanged(const std::string& bytes);  // one digest's bits flipped
std::string withoutLastDigest(const std::string& bytes);
std::string withFramesCut(const std::string& bytes, size_t frames);     // the recording ends early
std::string withFramesAdded(const std::string& bytes, size_t frames);   // claims to go on after the end
std::string withVersion(const std::string& bytes, uint32_t version);
// A run that never ends: no touches, so the tutorial waits for ever, over a day's worth of frames.
std::string endless(const std::string& bytes);

// Records autoplay runs with the real game binary under folder; their files, sorted by name.
std::vector<std::string> recordAutoplay(const std::string& folder, int seed, int frames);

}  // namespace verifytest

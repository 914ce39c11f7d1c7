#pragma once
// A look at a sound file's structure before it reaches a decoder: a WAV whose header is impossible or
// whose data is cut short, or an MP3 cut short or broken mid-stream, is refused with the reason, so the
// log says what is wrong with the file and the sound plays silent instead of as noise or a stutter.
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// What is wrong with the bytes of a sound file named fileName (its extension says which format
// is expected: ".wav" or ".mp3"; other kinds are not looked at); empty when nothing is.
std::string soundFileProblem(const std::string& fileName, const std::vector<uint8_t>& bytes);

}  // namespace qe

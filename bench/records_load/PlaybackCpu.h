#pragma once
// How much play a verifier checks per second of CPU: the verifier's own playback of a real replay,
// timed by the CPU its worker processes used (getrusage of the waited-for children).
#include <string>

namespace records::bench {

struct PlaybackCpu {
    bool ok = false;
    std::string why;        // when not ok
    int playbacks = 0;
    double playSeconds = 0; // of recorded play, summed
    double cpuSeconds = 0;  // the workers' user and system time, summed
    double wallSeconds = 0;
};

PlaybackCpu timePlayback(const std::string& replayPath, const std::string& game, const std::string& resources,
                         int repeats);

} // namespace records::bench

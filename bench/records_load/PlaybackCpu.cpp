/*
 * Measures what checking a run costs by playing one recording several times and reading the CPU
 * time of finished child processes before and after. The figures hold only if no other child of
 * this process is waited for in between, so the caller runs it before starting the service. The
 * first playback that fails ends the measurement with ok still false.
 */
#include "bench/records_load/PlaybackCpu.h"

#include <sys/resource.h>

#include <chrono>

#include "engine/base/Recording.h"
#include "server/verify/Playback.h"

namespace records::bench {
namespace {

// The system keeps one running total for all children already waited for, so only the difference
// between two calls means anything.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

PlaybackCpu timePlayback(const std::string& replayPath, const std::string& game, const std::string& resources,
                         int repeats) {
    PlaybackCpu out;
    const auto decoded = qe::readRecordingFile(replayPath);
    if (!decoded.ok) {
        out.why = replayPath + ": " + decoded.error;
        return out;
    }
    double played = 0;
    // The recorded length is the sum of the frame times: 3600 frames of 1/60 s make about 60 s.
    for (float dt : decoded.recording.frameTimes) played += double(dt);
    long long claimed = -1;
    decoded.recording.integer("score", claimed);
    const std::string bytes = qe::encodeRecording(decoded.recording);

    PlaybackSetup setup;
    setup.gameBinary = game;
    setup.resources = resources;
    const auto start = std::chrono::steady_clock::now();
    const double cpuBefore = childCpuSeconds();
    for (int i = 0; i < repeats; ++i) {
        const Playback p = playBack(bytes, setup);
        if (p.kind != Playback::Kind::Played || p.score != claimed || p.divergedAt >= 0) {
            out.why = "the playback did not reach the recorded end: " + p.why + p.refusal;
            return out;
        }
        out.playSeconds += played;
        ++out.playbacks;
    }
    out.cpuSeconds = childCpuSeconds() - cpuBefore;
    out.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.ok = true;
    return out;
}

} // namespace records::bench

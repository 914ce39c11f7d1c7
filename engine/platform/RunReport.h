#pragma once
// The headless runner's summary: frames run, scenes entered in order, update, draw-submission and
// present time per frame and their sum (with the longest frame, its parts and its scene, so stalls
// show), draw calls per frame
// (0 for a frame not drawn again), the frames not drawn again because they were unchanged, and peak
// resident memory, written as JSON at exit. Time statistics cover the frames the director
// ran (not the ones spent in the background).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/FrameLoop.h"

namespace qe {

class Scene;

// Milliseconds; percentiles by nearest rank. All zero for no samples.
struct TimeSummary {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};

// Frame times in a fixed amount of memory however long the run: whole microseconds, exact below
// 1024 us and within 0.2 % above (512 steps per doubling); the mean and the maximum are exact.
class TimeHistogram {
public:
    TimeHistogram();
    void add(double seconds);
    TimeSummary summary() const;
    uint64_t count() const { return count_; }

private:
    std::vector<uint32_t> buckets_;  // sized once
    uint64_t count_ = 0;
    double sum_ = 0, max_ = 0;
};
TimeSummary summarizeMilliseconds(const std::vector<double>& seconds);

// The report's name for a scene: its own name, else its first child's, else "Scene".
std::string reportSceneName(const Scene* scene);

// Holds no per-frame samples: recording a frame never allocates, and a run of millions of frames
// costs what a short one does.
class RunReport {
public:
    // The scene names kept in order; later entries are only counted ("scenes_entered").
    static constexpr size_t kMaxSceneNames = 4096;

    RunReport() = default;
    void addFrame(const FrameSample& sample);
    void addScene(const std::string& name);
    // The run's last frame has ended: its time goes into the report ("frames_end_clock_ms", on the
    // system's monotonic clock, which every process on the machine shares), so a parent that
    // started the run can tell how long the frames took from exec, without the exit's teardown.
    void markFramesEnded();
    const std::vector<std::string>& scenes() const { return scenes_; }

    // The JSON text. frames: the frames the run counted; gameFrames: those the director ran
    // ("game_frames", fewer when the app spent frames in the background).
    std::string toJson(unsigned frames, unsigned gameFrames) const;
    // False (and one log line) when the file cannot be written.
    bool write(const std::string& path, unsigned frames, unsigned gameFrames) const;

private:
    TimeHistogram update_, draw_, present_, total_;
    // The longest frame (update + draw + present), and the longest after the first, which carries
    // the start-up work.
    uint64_t longestIndex_ = 0, longestAfterFirstIndex_ = 0;
    double longest_ = 0, longestAfterFirst_ = 0;
    // Where the longest frame after the first went, and how many scenes had been entered by then
    // (the last of them is the frame's scene).
    FrameSample longestAfterFirstSample_;
    uint64_t longestAfterFirstScenes_ = 0;
    double drawCallsSum_ = 0;
    unsigned drawCallsMax_ = 0;
    // Frames the view found unchanged and did not send again (their draw calls count as 0).
    uint64_t notRedrawn_ = 0;
    std::vector<std::string> scenes_;
    // The process's peak resident memory when each kept scene was entered (where the peak grew),
    // and its resident memory then (what the scenes before it left behind).
    std::vector<double> peakAtEntry_, residentAtEntry_;
    uint64_t scenesEntered_ = 0;
    double framesEndClockMs_ = -1;
};

// The peak resident set of this program since it was started, in MiB.
double peakResidentMegabytes();
// The resident set now, in MiB (0 where the system does not say).
double residentMegabytes();

}  // namespace qe

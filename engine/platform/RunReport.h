#pragma once
// The headless runner's summary: frames run, scenes entered in order, update, draw-submission and
// present time per frame and their sum (with the longest frame, so stalls show), draw calls per frame
// and peak resident memory, written as JSON at exit. Time statistics cover the frames the director
// ran (not the ones spent in the background).
#include <string>
#include <vector>

#include "engine/platform/FrameLoop.h"

namespace qe {

class Scene;

// Milliseconds; percentiles by nearest rank. All zero for no samples.
struct TimeSummary {
    double mean = 0, p50 = 0, p99 = 0, max = 0;
};
TimeSummary summarizeMilliseconds(std::vector<double> seconds);

// The report's name for a scene: its own name, else its first child's, else "Scene".
std::string reportSceneName(const Scene* scene);

class RunReport {
public:
    // Reserves room so recording a frame never allocates on the way.
    explicit RunReport(unsigned expectedFrames);
    void addFrame(const FrameSample& sample);
    void addScene(const std::string& name) { scenes_.push_back(name); }
    const std::vector<std::string>& scenes() const { return scenes_; }

    // The JSON text. frames: the frames the run counted; gameFrames: those the director ran
    // ("game_frames", fewer when the app spent frames in the background).
    std::string toJson(unsigned frames, unsigned gameFrames) const;
    // False (and one log line) when the file cannot be written.
    bool write(const std::string& path, unsigned frames, unsigned gameFrames) const;

private:
    std::vector<double> update_, draw_, present_, total_;
    std::vector<unsigned> drawCalls_;
    std::vector<std::string> scenes_;
};

// getrusage's peak resident set, in MiB.
double peakResidentMegabytes();

}  // namespace qe

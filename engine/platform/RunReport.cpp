#include "engine/platform/RunReport.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/scene/Scene.h"

namespace qe {

TimeSummary summarizeMilliseconds(std::vector<double> seconds) {
    TimeSummary s;
    if (seconds.empty()) return s;
    std::sort(seconds.begin(), seconds.end());
    double sum = 0;
    for (double v : seconds) sum += v;
    size_t n = seconds.size();
    auto rank = [&](double p) {
        size_t r = static_cast<size_t>(std::ceil(p * static_cast<double>(n)));
        return seconds[std::clamp<size_t>(r, 1, n) - 1] * 1000.0;
    };
    s.mean = sum / static_cast<double>(n) * 1000.0;
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    s.max = seconds.back() * 1000.0;
    return s;
}

std::string reportSceneName(const Scene* scene) {
    if (!scene) return "Scene";
    if (!scene->getName().empty()) return scene->getName();
    const auto& children = scene->getChildren();
    if (!children.empty() && !children.front()->getName().empty()) return children.front()->getName();
    return "Scene";
}

RunReport::RunReport(unsigned expectedFrames) {
    update_.reserve(expectedFrames);
    draw_.reserve(expectedFrames);
    present_.reserve(expectedFrames);
    total_.reserve(expectedFrames);
    drawCalls_.reserve(expectedFrames);
}

void RunReport::addFrame(const FrameSample& sample) {
    if (!sample.stepped) return;
    update_.push_back(sample.updateSeconds);
    draw_.push_back(sample.drawSeconds);
    present_.push_back(sample.presentSeconds);
    total_.push_back(sample.updateSeconds + sample.drawSeconds + sample.presentSeconds);
    drawCalls_.push_back(sample.drawCalls);
}

namespace {
nlohmann::json timeJson(const std::vector<double>& seconds) {
    TimeSummary t = summarizeMilliseconds(seconds);
    return {{"mean", t.mean}, {"p50", t.p50}, {"p99", t.p99}, {"max", t.max}};
}
}  // namespace

std::string RunReport::toJson(unsigned frames, unsigned gameFrames) const {
    double callsSum = 0;
    unsigned callsMax = 0;
    for (unsigned c : drawCalls_) {
        callsSum += c;
        callsMax = std::max(callsMax, c);
    }
    double callsMean = drawCalls_.empty() ? 0.0 : callsSum / static_cast<double>(drawCalls_.size());
    // The longest frame, and the longest after the first (which carries the start-up work).
    size_t longest = 0;
    double afterFirst = 0;
    for (size_t i = 0; i < total_.size(); ++i) {
        if (total_[i] > total_[longest]) longest = i;
        if (i > 0) afterFirst = std::max(afterFirst, total_[i]);
    }
    nlohmann::json longestJson = {
        {"index", total_.empty() ? 0 : longest},
        {"ms", total_.empty() ? 0.0 : total_[longest] * 1000.0},
        {"after_first_ms", afterFirst * 1000.0},
    };
    nlohmann::json j = {
        {"frames", frames},
        {"game_frames", gameFrames},
        {"scenes", scenes_},
        {"update_ms", timeJson(update_)},
        {"draw_ms", timeJson(draw_)},
        {"present_ms", timeJson(present_)},
        {"frame_ms", timeJson(total_)},
        {"longest_frame", longestJson},
        {"draw_calls", {{"mean", callsMean}, {"max", callsMax}}},
        {"peak_rss_mb", peakResidentMegabytes()},
    };
    return j.dump(2) + "\n";
}

bool RunReport::write(const std::string& path, unsigned frames, unsigned gameFrames) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << toJson(frames, gameFrames);
    if (!out) {
        QE_LOGE("RUNNER", "cannot write the report %s", path.c_str());
        return false;
    }
    return true;
}

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports KiB
}

}  // namespace qe

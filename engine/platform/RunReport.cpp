#include "engine/platform/RunReport.h"

#include "engine/base/RunFacts.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/WholeFile.h"
#include "engine/scene/Scene.h"

namespace qe {

namespace {
// Below 2^kSubBits microseconds every microsecond has its bucket; each later doubling has 2^(kSubBits-1).
constexpr int kSubBits = 10;
constexpr uint64_t kExact = uint64_t(1) << kSubBits;
constexpr uint64_t kHalf = kExact / 2;
constexpr int kOctaves = 40 - kSubBits;  // up to 2^40 us, about 12 days
constexpr size_t kBuckets = size_t(kExact + kOctaves * kHalf);

size_t bucketOf(uint64_t us) {
    if (us < kExact) return size_t(us);
    int top = 63 - __builtin_clzll(us);  // >= kSubBits
    int shift = top - (kSubBits - 1);
    size_t octave = size_t(top - kSubBits);
    if (octave >= size_t(kOctaves)) return kBuckets - 1;
    return size_t(kExact + octave * kHalf + ((us >> shift) - kHalf));
}

// The middle of a bucket, in microseconds.
double bucketValue(size_t b) {
    if (b < kExact) return double(b);
    size_t octave = (b - kExact) / kHalf;
    uint64_t sub = (b - kExact) % kHalf + kHalf;
    int shift = int(octave) + 1;
    uint64_t low = sub << shift;
    return double(low) + double((uint64_t(1) << shift) - 1) / 2.0;
}
}  // namespace

TimeHistogram::TimeHistogram() : buckets_(kBuckets, 0) {}

void TimeHistogram::add(double seconds) {
    if (!(seconds >= 0)) seconds = 0;  // a clock that went backwards, or NaN
    double us = std::min(seconds * 1e6, 1e15);
    ++buckets_[bucketOf(uint64_t(std::llround(us)))];
    ++count_;
    sum_ += seconds;
    max_ = std::max(max_, seconds);
}

TimeSummary TimeHistogram::summary() const {
    TimeSummary s;
    if (count_ == 0) return s;
    auto rank = [&](double p) {
        uint64_t r = std::clamp<uint64_t>(uint64_t(std::ceil(p * double(count_))), 1, count_);
        uint64_t seen = 0;
        for (size_t b = 0; b < buckets_.size(); ++b) {
            seen += buckets_[b];
            if (seen >= r) return std::min(bucketValue(b) / 1000.0, max_ * 1000.0);
        }
        return max_ * 1000.0;
    };
    s.mean = sum_ / double(count_) * 1000.0;
    s.p50 = rank(0.50);
    s.p99 = rank(0.99);
    s.max = max_ * 1000.0;
    return s;
}

TimeSummary summarizeMilliseconds(const std::vector<double>& seconds) {
    TimeHistogram h;
    for (double v : seconds) h.add(v);
    return h.summary();
}

std::string reportSceneName(const Scene* scene) {
    if (!scene) return "Scene";
    if (!scene->getName().empty()) return scene->getName();
    const auto& children = scene->getChildren();
    if (!children.empty() && !children.front()->getName().empty()) return children.front()->getName();
    return "Scene";
}

void RunReport::addFrame(const FrameSample& sample) {
    if (!sample.stepped) return;
    double total = sample.updateSeconds + sample.drawSeconds + sample.presentSeconds;
    uint64_t index = total_.count();
    if (index == 0 || total > longest_) {
        longest_ = total;
        longestIndex_ = index;
    }
    if (index > 0 && total > longestAfterFirst_) {
        longestAfterFirst_ = total;
        longestAfterFirstIndex_ = index;
        longestAfterFirstSample_ = sample;
        longestAfterFirstScenes_ = scenesEntered_;
    }
    update_.add(sample.updateSeconds);
    draw_.add(sample.drawSeconds);
    present_.add(sample.presentSeconds);
    total_.add(total);
    drawCallsSum_ += sample.drawCalls;
    drawCallsMax_ = std::max(drawCallsMax_, sample.drawCalls);
    notRedrawn_ += sample.notRedrawn;
}

void RunReport::addScene(const std::string& name) {
    ++scenesEntered_;
    if (scenes_.size() < kMaxSceneNames) {
        scenes_.push_back(name);
        // Resident first: the peak read after it cannot be below it, while memory taken between
        // the two reads would put the scene's start above the peak before it.
        residentAtEntry_.push_back(residentMegabytes());
        peakAtEntry_.push_back(peakResidentMegabytes());
    }
}

namespace {
nlohmann::json timeJson(const TimeHistogram& h) {
    TimeSummary t = h.summary();
    return {{"mean", t.mean}, {"p50", t.p50}, {"p99", t.p99}, {"max", t.max}};
}
}  // namespace

void RunReport::markFramesEnded() {
    framesEndClockMs_ =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string RunReport::toJson(unsigned frames, unsigned gameFrames) const {
    uint64_t timed = update_.count();
    // Empty when no scene had been entered, or its name was past the kept ones.
    std::string longestScene;
    if (longestAfterFirstScenes_ > 0 && longestAfterFirstScenes_ <= scenes_.size())
        longestScene = scenes_[longestAfterFirstScenes_ - 1];
    double callsMean = timed == 0 ? 0.0 : drawCallsSum_ / static_cast<double>(timed);
    nlohmann::json j = {
        {"frames", frames},
        {"game_frames", gameFrames},
        {"scenes", scenes_},
        {"scenes_entered", scenesEntered_},
        {"update_ms", timeJson(update_)},
        {"draw_ms", timeJson(draw_)},
        {"present_ms", timeJson(present_)},
        {"frame_ms", timeJson(total_)},
        {"longest_frame",
         {{"index", longestIndex_}, {"ms", longest_ * 1000.0}, {"after_first_ms", longestAfterFirst_ * 1000.0},
          {"after_first_index", longestAfterFirstIndex_},
          {"after_first_scene", longestScene},
          {"after_first_update_ms", longestAfterFirstSample_.updateSeconds * 1000.0},
          {"after_first_draw_ms", longestAfterFirstSample_.drawSeconds * 1000.0},
          {"after_first_present_ms", longestAfterFirstSample_.presentSeconds * 1000.0}}},
        {"draw_calls", {{"mean", callsMean}, {"max", drawCallsMax_}}},
        {"frames_not_redrawn", notRedrawn_},
        {"peak_rss_mb", peakResidentMegabytes()},
    };
    // Per kept scene, the peak reached by the time the next one was entered (or the run ended).
    std::vector<double> peakByScene;
    for (size_t i = 0; i < peakAtEntry_.size(); ++i)
        peakByScene.push_back(i + 1 < peakAtEntry_.size() ? peakAtEntry_[i + 1] : peakResidentMegabytes());
    j["peak_rss_mb_by_scene"] = peakByScene;
    j["rss_mb_at_scene_entry"] = residentAtEntry_;
    if (framesEndClockMs_ >= 0) j["frames_end_clock_ms"] = framesEndClockMs_;
    for (const auto& section : runFacts())
        for (const auto& fact : section.second) j[section.first][fact.first] = fact.second;
    return j.dump(2) + "\n";
}

bool RunReport::write(const std::string& path, unsigned frames, unsigned gameFrames) const {
    const std::string text = toJson(frames, gameFrames);
    std::string reason;
    if (!writeFileWhole(path, text.data(), text.size(), false, &reason)) {
        QE_LOGE(logtag::kRunner, "cannot write the report %s (%s)", path.c_str(), reason.c_str());
        return false;
    }
    return true;
}

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double peakResidentMegabytes() {
    // /proc's high-water mark belongs to the address space this program was started in. getrusage's
    // also keeps that of the process that spawned it (a spawn runs in the parent's address space until
    // the exec), so a benchmark or test that had grown large would show through in its children.
    double peak = -1;
    std::ifstream status("/proc/self/status");
    for (std::string line; peak < 0 && std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) peak = std::atof(line.c_str() + 6) / 1024.0;  // KiB
    if (peak < 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peak = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    }
    // The kernel's high-water mark follows the resident counters lazily and can read a little below
    // the resident size of this moment, which is itself a peak that was reached.
    return std::max(peak, residentMegabytes());
}

}  // namespace qe

/*
 * Loads a recorded run, feeds it to a game scene frame by frame and reports how it went. After
 * load and begin, the scene arrives through attach; until then beginFrame passes live frame times
 * through. From there beginFrame runs before each stepped frame and frameDone after it, sharing
 * nextFrame_, which only beginFrame advances. Either finish or abandon closes the playback, and
 * finished_ makes any later call to them do nothing.
 */
#include "ReplayPlayback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GameScene.h"
#include "RecordsScene.h"
#include "GameLogTags.h"
#include "engine/base/Log.h"
#include "engine/base/RunFacts.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace tq {
namespace {

// Holds the playback between SetLaunchReplay and TakeLaunchReplay; null at other times.
std::shared_ptr<ReplayPlayback> launchReplay;

std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "WxH" in pixels; any size is read, then fitted by fitScreen.
bool parseScreen(const std::string& text, long& w, long& h) {
    char* end = nullptr;
    // strtol would also accept leading spaces and a sign, so a digit is demanded first, here and
    // again after the x.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    w = std::strtol(text.c_str(), &end, 10);
    if (*end != 'x' || end[1] < '0' || end[1] > '9') return false;
    h = std::strtol(end + 1, &end, 10);
    // On overflow strtol returns LONG_MAX, which is above a billion even where long has 32 bits,
    // so the bound catches that too. Accepted sides also fit an int.
    return *end == '\0' && w > 0 && h > 0 && w < 1000000000L && h < 1000000000L;
}

// A screen beyond the largest the game plays at is scaled down to it, keeping its shape: the visible
// area in design points (so the run) stays the same, and a header cannot make a headless replay
// draw gigabytes of screen.
void fitScreen(const std::string& name, long w, long h, int& outW, int& outH) {
    // The smallest factor wins, so both limits hold. 7680x4320 gives 0.5 by either limit and
    // becomes 3840x2160; 3840x3840 passes the side limit but gets 0.75 from the pixel limit and
    // becomes 2880x2880.
    double s = std::min({1.0, double(kMaxReplayScreenSide) / double(std::max(w, h)),
                         std::sqrt(double(kMaxReplayScreenPixels) / (double(w) * double(h)))});
    if (s < 1.0) {
        // The floor of 1 matters for extreme shapes: 1x7680 is halved, and its width would
        // otherwise be cut to 0, the value that stands for an unknown screen.
        long fw = std::max(1L, long(double(w) * s)), fh = std::max(1L, long(double(h) * s));
        QE_LOGW(gamelog::kReplay, "%s: its screen %ldx%ld is beyond the largest the game plays at (a 4K display: "
                "%d a side, %lld pixels); played at %ldx%ld, the same shape", name.c_str(), w, h,
                kMaxReplayScreenSide, kMaxReplayScreenPixels, fw, fh);
        w = fw;
        h = fh;
    }
    outW = int(w);
    outH = int(h);
}

}  // namespace

std::shared_ptr<ReplayPlayback> ReplayPlayback::load(const std::string& path, Then then, std::string& error) {
    const std::string name = baseName(path);
    qe::RecordingDecodeResult read = qe::readRecordingFile(path);
    if (!read.ok) {
        error = "cannot play the replay " + name + ": " + read.error;
        return nullptr;
    }
    // Only an exact match passes, so a recording from a newer version is refused just like an
    // older one.
    if (read.recording.contentVersion != kGameplayVersion) {
        error = "cannot play the replay " + name + ": it was recorded by gameplay version " +
                std::to_string(read.recording.contentVersion) + " and this build plays version " +
                std::to_string(kGameplayVersion);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<ReplayPlayback> p(new ReplayPlayback);
    p->name_ = name;
    p->then_ = then;
    p->recording_ = std::move(read.recording);
    std::string why;
    long long score = 0, end = 0;
    // The empty branch stops the later tests when the start cannot be read; the reason is then
    // taken from why after the chain.
    if (!ReadRunStart(p->recording_, p->start_, why)) {
    } else if (p->recording_.frameTimes.empty()) {
        why = "it holds no frames";
    } else if (!p->recording_.integer("score", score) || !p->recording_.integer("end_frame", end) ||
               end != static_cast<long long>(p->recording_.frameTimes.size()) - 1) {
        // end_frame is the index of the last frame counted from 0, so a recording of 600 frames
        // has to say 599.
        why = "its header has no valid score and end_frame";
    }
    if (!why.empty()) {
        error = "cannot play the replay " + name + ": " + why;
        return nullptr;
    }
    long w = 0, h = 0;
    // A screen value that is absent or malformed does not refuse the replay; width and height just
    // stay 0.
    if (parseScreen(p->recording_.value("screen"), w, h)) fitScreen(name, w, h, p->screenWidth_, p->screenHeight_);
    return p;
}

void ReplayPlayback::begin() {
    // Copied afresh, since the player's state may have changed after load made the object. Only
    // the six values below are then replaced by those the run started with.
    watched = *GlobalManager::getInstance();
    watched.rescueCount = start_.rescueCount;
    watched.nutsOn = start_.nutsOn;
    watched.selectedPillow = start_.selectedPillow;
    watched.selectedPush = start_.selectedPush;
    watched.selectedCannon = start_.selectedCannon;
    watched.highScore = start_.highScore;
    // The hook keeps a bare this, so it must be removed through finish or abandon before the
    // playback is destroyed.
    qe::Director::getInstance()->setFrameHook([this](float dt) { return beginFrame(dt); });
    QE_LOGI(gamelog::kReplay, "playing %s: seed %ld, %zu frames, score %s", name_.c_str(), start_.seed,
            recording_.frameTimes.size(), recording_.value("score").c_str());
}

float ReplayPlayback::beginFrame(float dt) {
    // While the scene is not stepping no recorded frame is used up, so a pause does not shift the
    // recording.
    if (finished_ || !scene_ || !scene_->stepping) return dt;
    if (nextFrame_ >= recording_.frameTimes.size()) {
        // Every recorded frame ran and the run did not hand over: it went another way.
        if (divergedAt_ < 0) divergedAt_ = static_cast<long long>(nextFrame_);
        finish(End::RanOut);
        return dt;
    }
    using P = qe::RecordedTouch::Phase;
    RunRandomScope draws(&scene_->runRandom);
    // Relies on the touches being stored in frame order: the loop ends at the first one that
    // belongs to another frame.
    for (; nextTouch_ < recording_.touches.size() && recording_.touches[nextTouch_].frame == nextFrame_; ++nextTouch_) {
        const qe::RecordedTouch& r = recording_.touches[nextTouch_];
        qe::Vec2 at(r.x, r.y);
        // The map creates the touch on its first use and keeps it at the same address, so the
        // scene gets the same object from Began to Ended even when other fingers come and go.
        qe::Touch& t = touches_[r.id];
        if (r.phase == P::Began) {
            t.setTouchInfo(r.id, at);
            scene_->tqTouchBegan(&t, nullptr);
            continue;
        }
        t.moveTo(at);
        if (r.phase == P::Moved) scene_->tqTouchMoved(&t, nullptr);
        if (r.phase == P::Ended) scene_->tqTouchEnded(&t, nullptr);
        if (r.phase == P::Cancelled) scene_->tqTouchCanceled(&t, nullptr);
        // Erased only after the handler has used it; t is dangling from here on. A later Began
        // with the same id starts with a new touch.
        if (r.phase != P::Moved) touches_.erase(r.id);
    }
    // After this nextFrame_ is the number of frames handed out, and the frame about to run has the
    // index one below it.
    return recording_.frameTimes[nextFrame_++];
}

void ReplayPlayback::frameDone(const GameScene& scene) {
    if (finished_ || nextFrame_ % kDigestEveryFrames != 0) return;
    // The first digest, index 0, is due after kDigestEveryFrames frames. If no frame has been
    // handed out yet, the subtraction wraps to the largest size_t and the next test returns.
    size_t due = nextFrame_ / kDigestEveryFrames - 1;
    if (due >= recording_.checks.size()) return;
    ++digestsChecked_;
    // Only the first difference is kept and logged. Later digests still count as checked but are
    // no longer computed, and the run plays on.
    if (divergedAt_ < 0 && RunDigest(scene) != recording_.checks[due]) {
        divergedAt_ = static_cast<long long>(nextFrame_) - 1;
        QE_LOGW(gamelog::kReplay, "%s: the run differs from its recording at frame %lld", name_.c_str(), divergedAt_);
    }
}

void ReplayPlayback::stop() {
    qe::Director* director = qe::Director::peekInstance();
    if (director) director->setFrameHook(nullptr);
}

void ReplayPlayback::abandon() {
    if (finished_) return;
    finished_ = true;
    stop();
}

void ReplayPlayback::finish(End end) {
    if (finished_) return;
    // Set before the steps below, so a finish or abandon called while they run returns at once.
    finished_ = true;
    int score = scene_ ? scene_->score : 0;
    // The index of the last frame handed out, or -1 when there was none.
    long long endFrame = static_cast<long long>(nextFrame_) - 1;
    // The scene steps no more: without the frame hook it would play on with live frame times.
    if (scene_) scene_->pause();
    stop();
    qe::setRunFact("replay", "score", score);
    qe::setRunFact("replay", "end_frame", endFrame);
    qe::setRunFact("replay", "digests_checked", digestsChecked_);
    qe::setRunFact("replay", "diverged_at", divergedAt_);
    qe::setRunFact("replay", "handed_over", end == End::HandedOver ? 1 : 0);
    const std::string recorded = recording_.value("score") + " at frame " + recording_.value("end_frame");
    // Stopping early is not logged as a difference. A hand-over counts as played back only if no
    // digest differed, and running out of frames is logged as different.
    if (end == End::Stopped)
        QE_LOGI(gamelog::kReplay, "%s: stopped watching at frame %lld, score %d", name_.c_str(), endFrame, score);
    else if (end == End::HandedOver && divergedAt_ < 0)
        QE_LOGI(gamelog::kReplay, "%s played back: score %d at frame %lld (recorded %s)", name_.c_str(), score, endFrame, recorded.c_str());
    else
        QE_LOGW(gamelog::kReplay, "%s played back differently: score %d at frame %lld (recorded %s)", name_.c_str(), score, endFrame,
                recorded.c_str());
    qe::Director* director = qe::Director::getInstance();
    if (then_ == Then::Quit)
        director->end();
    else
        director->replaceScene(RecordsScene::createScene());
}

void SetLaunchReplay(std::shared_ptr<ReplayPlayback> playback) { launchReplay = std::move(playback); }

// Moving out leaves the holder empty, so a second call returns null and the launch replay is
// played once.
std::shared_ptr<ReplayPlayback> TakeLaunchReplay() { return std::move(launchReplay); }

}  // namespace tq

#pragma once
// Watching a recorded run: a game scene built from the recording's seed and starting state, stepped
// with the recorded frame times and given the recorded touches before each frame through the
// director's frame hook, while live touches do not reach it. The run counts into a game state of its
// own (watched), never the player's: so nothing it does is counted or saved, no prompt comes nearer
// and no result scene is shown, while a setting changed meanwhile (the mute key) lands in the
// player's state and is saved from there. The digests the recording took every second are
// compared as the run goes; the outcome goes to the log and the runner's report
// ("replay": {"score", "end_frame", "digests_checked", "diverged_at"}).
#include <map>
#include <memory>
#include <string>

#include "GlobalManager.h"
#include "RunRecorder.h"
#include "engine/base/Recording.h"
#include "engine/scene/Touch.h"

class GameScene;

namespace tq {

// The largest screen a replay is played at: a 4K display, either way up (no side beyond 3840 pixels,
// no more pixels than 3840x2160); a larger one in a header is scaled down to it, keeping its shape.
const int kMaxReplayScreenSide = 3840;
const long long kMaxReplayScreenPixels = 3840LL * 2160;

class ReplayPlayback {
public:
    // After the run: end the program (--replay) or go back to the records screen.
    enum class Then { Quit, Back };

    // Reads and checks the file; nullptr with one line saying why when it is refused (unreadable,
    // damaged, truncated, of another gameplay version, or with a header the game cannot start from).
    static std::shared_ptr<ReplayPlayback> load(const std::string& path, Then then, std::string& error);

    // The screen the run was played on, in pixels, fitted within kMaxReplayScreenSide (0 when the
    // header does not say).
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    const qe::Recording& recording() const { return recording_; }
    const RunStart& start() const { return start_; }

    // Copies the player's game state into watched with the run's starting state over it and installs
    // the frame hook; the scene is built next and handed over with attach.
    void begin();
    void attach(GameScene* scene) { scene_ = scene; }
    // The frame hook: while the scene steps, delivers the next recorded frame's touches and returns its
    // frame time; any other frame keeps dt.
    float beginFrame(float dt);
    // At the end of each of the scene's frames: compares the digest due.
    void frameDone(const GameScene& scene);
    // How watching ended: the run handed over, the recording ran out without it, or the watcher
    // went back.
    enum class End { HandedOver, RanOut, Stopped };
    // The frame hook goes, the outcome is logged and reported, then Then happens. Once.
    void finish(End end);
    // The scene goes without finishing: only the frame hook goes.
    void abandon();
    bool finished() const { return finished_; }

    // The watched run's game state; it is never saved (saveGameState refuses any but the player's).
    GlobalManager watched = *GlobalManager::getInstance();

private:
    ReplayPlayback() = default;
    void stop();

    qe::Recording recording_;
    RunStart start_;
    Then then_ = Then::Quit;
    std::string name_;
    int screenWidth_ = 0, screenHeight_ = 0;
    GameScene* scene_ = nullptr;
    bool finished_ = false;
    size_t nextFrame_ = 0, nextTouch_ = 0;
    unsigned digestsChecked_ = 0;
    long long divergedAt_ = -1;
    std::map<int, qe::Touch> touches_;
};

// --replay: the run the game plays at launch instead of the menu.
void SetLaunchReplay(std::shared_ptr<ReplayPlayback> playback);
std::shared_ptr<ReplayPlayback> TakeLaunchReplay();

}  // namespace tq

#pragma once
// The recording of one run, from the game scene's first frame to its hand-over to the result scene:
// its seed, the state it started from, the frame time of every frame it stepped, the touches that
// reached it before each frame (keys and pads arrive as fingers on a half of the screen, in design
// points; paused frames are not stepped, so they are not there) and a digest of the run every
// second. docs/formats.md describes the file.
#include <cstdint>
#include <string>

#include "engine/base/Recording.h"
#include "engine/scene/Touch.h"

class GameScene;

namespace tq {

// The version of the game's behaviour in a run. Change it on purpose, together with the golden replay
// in tests/data, whenever a change makes a recorded run play out differently; replays of another
// version are refused.
const uint32_t kGameplayVersion = 1;
// A digest is taken every this many frames.
const unsigned kDigestEveryFrames = 60;

// The bodies' positions and velocities, the pillow's place, the score and the nut count.
uint64_t RunDigest(const GameScene& scene);

// What a run starts from, as the header of its recording names it.
struct RunStart {
    long seed = 0;
    int rescueCount = 0;  // the tutorial shows while it is 2 or less
    bool nutsOn = true;
    int selectedPillow = 0, selectedPush = 0, selectedCannon = 0;
    int highScore = 0;
};
void WriteRunStart(const RunStart& start, qe::Recording& recording);
// False with the reason when a header value is missing or outside what the game has.
bool ReadRunStart(const qe::Recording& recording, RunStart& start, std::string& error);

struct RunRecorder {
    qe::Recording recording;

    // Begins with the scene's seed and the game state it is built from.
    explicit RunRecorder(const GameScene& scene);
    // A touch delivered to the scene before the frame that runs next.
    void touch(qe::RecordedTouch::Phase phase, const qe::Touch& touch);
    // At the start of each of the scene's frames.
    void frame(float dt) { recording.frameTimes.push_back(dt); }
    // At the end of each of the scene's frames.
    void frameDone(const GameScene& scene);
    // The run hands over, in its last frame: takes the frame's digest, writes the outcome into the
    // header (score, nuts, the kind that ended it, its last frame, the time) and writes the replay
    // whole (ReplayShelf.h), numbered above numberedAbove; its file name in the replay folder, ""
    // when it could not be written. Nothing is stepped or recorded after it.
    std::string finish(const GameScene& scene, int numberedAbove);
};

}  // namespace tq

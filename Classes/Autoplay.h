#pragma once
// A built-in player for unattended runs. It acts only through touches, as a finger would, with touch
// ids of its own; it may read the running scene to decide. In the game scene it taps through the
// tutorial and then holds the left or right half of the screen to bring the pillow under the zumbit
// that will come down first, keeping the pillow away from foxes. In the menu it taps play (every second
// menu it first opens the shop and taps back); in the result scene it taps continue.
// Its random numbers come from a generator of its own, so it never changes the game's own draws.
#include <cstdint>
#include <functional>
#include <random>

#include "engine/base/Geometry.h"

class GameScene;

class Autoplay {
public:
    static Autoplay& instance();

    // Forgets what it was doing and reseeds its own generator.
    void reset(uint32_t seed);
    // Called once per frame, before the frame runs.
    void frame(unsigned frameIndex);
    // Told of every touch it makes ("down" or "up", frame, id, design point), e.g. to write a script.
    using Recorder = std::function<void(const char* verb, unsigned frame, int id, qe::Vec2 at)>;
    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

    // Where a creature's body will meet the pillow's line, by its position and velocity under gravity.
    struct Landing {
        bool lands = false;
        float x = 0;     // metres
        float time = 0;  // physics seconds from now
    };
    static Landing predictLanding(float x, float y, float vx, float vy);

private:
    Autoplay();
    void playGame(GameScene* game);
    // The menu, the shop and the result scene.
    void playScreens();
    void playTutorial(GameScene* game);
    // Taps the overlay's resume button (the pause already lifted what was held).
    void resumeFromPause(GameScene* game);
    // The pillow x (metres) to make for now.
    float chooseTarget(GameScene* game);
    void hold(int side);  // -1 left half, +1 right half, 0 lift the finger
    void press(int side);
    void lift();
    void touch(bool down, int id, qe::Vec2 at);

    std::mt19937 rng_;
    const GameScene* scene_ = nullptr;
    int nextId_ = 7000;
    int heldId_ = -1;
    int heldSide_ = 0;
    int tapId_ = -1;
    float tapX_ = 0;
    int resumeTapId_ = -1;
    qe::Vec2 resumeAt_;
    int cooldown_ = 0;
    unsigned frame_ = 0;
    Recorder recorder_;
};

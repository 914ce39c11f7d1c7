/*
 * Gathers one run in memory and passes it to WriteReplay when the run ends. The constructor fills
 * the header with the starting state; then each frame goes touch, frame, frameDone, and finish
 * closes the recording. The length of frameTimes is the clock they share: it stamps touches,
 * decides when a digest is due and gives the last frame's index.
 */
#include "RunRecorder.h"

#include <cstring>
#include <ctime>

#include "GameScene.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "ReplayShelf.h"
#include "engine/scene/Director.h"
#include "engine/scene/View.h"

#ifndef QM_BUILD_ID
#define QM_BUILD_ID "unknown"
#endif

namespace tq {
namespace {

// Android compilers define __linux__ too, so the Android test has to come before the Linux one.
const char* platformName() {
#if defined(__EMSCRIPTEN__)
    return "web";
#elif defined(__ANDROID__)
    return "android";
#elif defined(__linux__)
    return "linux";
#else
    return "other";
#endif
}

// A running hash, xor then multiply for each byte, wrapping at 64 bits. The order of the calls is
// part of the result, so the same values fed in another order give another digest.
struct Fnv {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // Hashes the raw bytes, so the smallest difference shows, even 0.0 against -0.0.
    void f(float v) { bytes(&v, sizeof v); }
    void i(int v) { bytes(&v, sizeof v); }
};

// Both limits are inclusive. An unreadable value and one out of range give the same message.
bool readInt(const qe::Recording& r, const char* key, long long lo, long long hi, long long& out, std::string& error) {
    if (r.integer(key, out) && out >= lo && out <= hi) return true;
    error = std::string("its header has no valid ") + key;
    return false;
}

}  // namespace

uint64_t RunDigest(const GameScene& scene) {
    Fnv d;
    for (const PlayerNode* p : scene.players) {
        // A player without a body adds nothing to the hash, not even a placeholder.
        if (!p->body) continue;
        b2Vec2 at = p->body->GetPosition(), v = p->body->GetLinearVelocity();
        d.f(at.x);
        d.f(at.y);
        d.f(v.x);
        d.f(v.y);
    }
    if (scene.pillowBody) d.f(scene.pillowBody->GetPosition().x);
    d.i(scene.score);
    d.i(scene.nutsCollected);
    return d.h;
}

// The keys must match those in ReadRunStart, which refuses a header lacking even one of them.
void WriteRunStart(const RunStart& s, qe::Recording& r) {
    r.set("seed", std::to_string(s.seed));
    r.set("rescue", std::to_string(s.rescueCount));
    r.set("nuton", s.nutsOn ? "1" : "0");
    r.set("pillow", std::to_string(s.selectedPillow));
    r.set("push", std::to_string(s.selectedPush));
    r.set("cannon", std::to_string(s.selectedCannon));
    r.set("hiscore", std::to_string(s.highScore));
}

// Fills s as it goes: a bad "push" returns false with seed, rescue, nuton and pillow already
// replaced, so s is only usable after true.
bool ReadRunStart(const qe::Recording& r, RunStart& s, std::string& error) {
    long long v = 0;
    // The range spans both signed and unsigned 32-bit seeds.
    if (!readInt(r, "seed", -2147483648LL, 4294967295LL, v, error)) return false;
    s.seed = long(v);
    if (!readInt(r, "rescue", 0, 2147483647LL, v, error)) return false;
    s.rescueCount = int(v);
    if (!readInt(r, "nuton", 0, 1, v, error)) return false;
    s.nutsOn = v == 1;
    // The items the catalogue has: 3 pillows, 6 push motors, 3 cannons.
    if (!readInt(r, "pillow", 0, 2, v, error)) return false;
    s.selectedPillow = int(v);
    if (!readInt(r, "push", 0, 5, v, error)) return false;
    s.selectedPush = int(v);
    if (!readInt(r, "cannon", 0, 2, v, error)) return false;
    s.selectedCannon = int(v);
    if (!readInt(r, "hiscore", 0, 2147483647LL, v, error)) return false;
    s.highScore = int(v);
    return true;
}

RunRecorder::RunRecorder(const GameScene& scene) {
    recording.contentVersion = kGameplayVersion;
    recording.set("platform", platformName());
    recording.set("build", QM_BUILD_ID);
    qe::Director* director = qe::Director::getInstance();
    qe::Size screen = director->getOpenGLView() ? director->getOpenGLView()->getFrameSize() : director->getWinSize();
    recording.set("screen", std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
    GlobalManager* gm = GlobalManager::getInstance();
    RunStart start;
    start.seed = scene.runSeed;
    start.rescueCount = gm->rescueCount;
    start.nutsOn = gm->nutsOn;
    start.selectedPillow = gm->selectedPillow;
    start.selectedPush = gm->selectedPush;
    start.selectedCannon = gm->selectedCannon;
    start.highScore = gm->highScore;
    WriteRunStart(start, recording);
}

void RunRecorder::touch(qe::RecordedTouch::Phase phase, const qe::Touch& t) {
    qe::RecordedTouch r;
    // The count of frames begun so far is the index of the next one: after three calls of frame, a
    // touch is stamped 3 and belongs to the fourth frame.
    r.frame = uint32_t(recording.frameTimes.size());
    r.phase = phase;
    r.id = t.getId();
    r.x = t.getLocation().x;
    r.y = t.getLocation().y;
    recording.touches.push_back(r);
}

void RunRecorder::frameDone(const GameScene& scene) {
    // frame has already added this frame's time, so digests fall after the 60th, 120th and later
    // multiples, at indexes 59, 119 and so on.
    if (recording.frameTimes.size() % kDigestEveryFrames == 0) recording.checks.push_back(RunDigest(scene));
}

std::string RunRecorder::finish(const GameScene& scene, int numberedAbove) {
    // The hand-over comes before the frame's end, where frameDone would run; nothing after it in
    // the frame moves a body or changes a count, so the digest is the frame's own.
    frameDone(scene);
    // Touches after the last frame reached nothing the run did.
    while (!recording.touches.empty() && recording.touches.back().frame >= recording.frameTimes.size())
        recording.touches.pop_back();
    // ListKeptReplays skips a replay without this key, so it must be set before the write.
    recording.set("score", std::to_string(scene.score));
    recording.set("nuts", std::to_string(scene.nutsCollected));
    recording.set("death", std::to_string(scene.deathKind));
    // An index, not a count: 600 frames give 599. At least one frame must have been recorded, as
    // the subtraction is unsigned.
    recording.set("end_frame", std::to_string(recording.frameTimes.size() - 1));
    recording.set("at", std::to_string(static_cast<long long>(std::time(nullptr))));
    return WriteReplay(recording, numberedAbove);
}

}  // namespace tq

#pragma once
// Free helpers every scene uses: random numbers on the process-wide lrand48 stream (or a run's own
// stream while a RunRandomScope lives), number text,
// the atlas name of a skeleton for the current asset tier, angles, distance and the screen anchors.
#include <string>

#include "engine/base/Geometry.h"

namespace tq {

// The least a button's touch area spans, in design points: 44 CSS pixels on a phone 360 CSS pixels
// high, where the design's 1536 points fill the screen's height.
const float kFingerSize = 190;

// Nine anchor points of the screen's safe area, y up.
struct AlignPoints {
    qe::Vec2 topLeft;
    qe::Vec2 top;
    qe::Vec2 topRight;
    qe::Vec2 left;
    qe::Vec2 center;
    qe::Vec2 right;
    qe::Vec2 bottomLeft;
    qe::Vec2 bottom;
    qe::Vec2 bottomRight;
};

// Uniform in [min, max); a draw close to 2^31 can round to max. Asserts max > min.
float RandFloat(float min, float max);
// In [min, max], the two ends at half the weight of an inner value. Asserts max > min.
int RandInt(int min, int max);
// Seeds the lrand48 stream with the seed truncated to int.
void RandomizeGenerators(float seed);

// The random stream of one run: lrand48's arithmetic on a state of its own, so a run is fixed by its
// seed alone, whatever the menus drew before it.
struct RunRandom {
    unsigned short state[3] = {0x330E, 0, 0};
};
// The state srand48(seed) would give the process stream.
RunRandom SeedRunRandom(long seed);
// One draw from the process stream: the seed of a run that starts now.
long DrawRunSeed();
// While one lives, RandFloat and RandInt draw from run's stream; scopes nest (nullptr: the process
// stream again).
class RunRandomScope {
public:
    explicit RunRandomScope(RunRandom* run);
    ~RunRandomScope();
    RunRandomScope(const RunRandomScope&) = delete;
    RunRandomScope& operator=(const RunRandomScope&) = delete;

private:
    RunRandom* previous_;
};

std::string StringFromInt(int value);
// name + "SD.atlas" / "HD.atlas" / "HDR.atlas" by the content scale factor (0.25 / 0.5 / other).
std::string atlasName(std::string name);
// The first whitespace-delimited word of s.
std::string strim(std::string s);

float RadToDeg(float radians);
float DegToRad(float degrees);
float distance(qe::Vec2 a, qe::Vec2 b);

// The anchors are those of the safe area: the visible area less the edges a notch, rounded corners or
// a home bar cover (all of it where nothing does).
// Anchors relative to the centre of the visible area (for children of a node at the screen centre).
AlignPoints GetAlignPoints();
// Anchors in absolute design coordinates.
AlignPoints GetAlignPointsNonMenu();

}  // namespace tq

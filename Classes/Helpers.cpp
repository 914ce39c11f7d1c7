#include "Helpers.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/base/Assert.h"
#include "engine/scene/Director.h"

namespace tq {

namespace {
// Borrowed, not owned: the RunRandom has to outlive the scope that points here.
RunRandom* activeRun = nullptr;
}

float RandFloat(float min, float max) {
    QE_ASSERT(max > min, "max > min");
    // Both generators return 0 to 2^31 - 1, and nrand48 advances the run's state in place. A raw
    // value of 2^30 scales to 0.5, so RandFloat(900, 1300) gives 1100.
    float r = static_cast<float>(activeRun ? nrand48(activeRun->state) : lrand48());
    return r / 2147483648.0f * (max - min) + min;
}

int RandInt(int min, int max) {
    QE_ASSERT(max > min, "max > min");
    // Adding 0.5 and truncating rounds to nearest for ranges from 0 up: 5.4 becomes 5 and 5.5
    // becomes 6. It takes exactly one draw.
    return static_cast<int>(RandFloat(static_cast<float>(min), static_cast<float>(max)) + 0.5f);
}

void RandomizeGenerators(float seed) { srand48(static_cast<int>(seed)); }

RunRandom SeedRunRandom(long seed) {
    // srand48: the high 32 bits of the 48-bit state are the seed's low 32 bits, the low 16 are 0x330E.
    auto bits = static_cast<unsigned long>(seed) & 0xFFFFFFFFul;
    RunRandom run;
    // The lowest word comes first, as nrand48 expects. Seed 0x12345678 gives 0x330E, 0x5678,
    // 0x1234.
    run.state[0] = 0x330E;
    run.state[1] = static_cast<unsigned short>(bits & 0xFFFF);
    run.state[2] = static_cast<unsigned short>(bits >> 16);
    return run;
}

// Uses the process stream even while a run's scope is active.
long DrawRunSeed() { return lrand48(); }

RunRandomScope::RunRandomScope(RunRandom* run) : previous_(activeRun) { activeRun = run; }

RunRandomScope::~RunRandomScope() { activeRun = previous_; }

std::string StringFromInt(int value) {
    std::stringstream stream;
    stream << value;
    std::string word;
    stream >> word;
    return word;
}

std::string atlasName(std::string name) {
    // Exact comparison works here because 0.25 and 0.5 have exact float values.
    float factor = qe::Director::getInstance()->getContentScaleFactor();
    if (factor == 0.25f) return name + "SD.atlas";
    if (factor == 0.5f) return name + "HD.atlas";
    return name + "HDR.atlas";
}

std::string strim(std::string s) {
    std::string copy = s;
    std::stringstream stream;
    stream << copy;
    // Cleared first because extraction from blank input fails and leaves the string untouched;
    // blanks therefore give an empty result.
    copy.clear();
    stream >> copy;
    return copy;
}

float RadToDeg(float radians) { return radians / 6.28318f * 360.0f; }

float DegToRad(float degrees) {
    // The constant is the float 6.28318f written out as a double, matching RadToDeg. Shot
    // directions pass through here, so changing its digits alters them slightly.
    return static_cast<float>((static_cast<double>(degrees) / 360.0) * 6.283180236816406);
}

float distance(qe::Vec2 a, qe::Vec2 b) {
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float squares = dx * dx + dy * dy;
    return static_cast<float>(std::sqrt(static_cast<double>(squares)));
}

namespace {
// The nine points of a rectangle given by its lower-left corner and size, shifted by -offset.
AlignPoints PointsOf(qe::Vec2 origin, qe::Size size, qe::Vec2 offset) {
    float x0 = origin.x - offset.x, y0 = origin.y - offset.y;
    float cx = x0 + size.width / 2.0f, cy = y0 + size.height / 2.0f;
    float x1 = x0 + size.width, y1 = y0 + size.height;
    AlignPoints p;
    p.topLeft = qe::Vec2(x0, y1);
    p.top = qe::Vec2(cx, y1);
    p.topRight = qe::Vec2(x1, y1);
    p.left = qe::Vec2(x0, cy);
    p.center = qe::Vec2(cx, cy);
    p.right = qe::Vec2(x1, cy);
    p.bottomLeft = qe::Vec2(x0, y0);
    p.bottom = qe::Vec2(cx, y0);
    p.bottomRight = qe::Vec2(x1, y0);
    return p;
}
}  // namespace

// The anchors keep to the safe rectangle, so nothing hung from them sits under a notch or a home bar;
// where nothing covers the screen it is the visible rectangle.
AlignPoints GetAlignPoints() {
    qe::Director* d = qe::Director::getInstance();
    qe::Size visible = d->getVisibleSize();
    qe::Vec2 centre = d->getVisibleOrigin() + qe::Vec2(visible.width / 2.0f, visible.height / 2.0f);
    return PointsOf(d->getSafeOrigin(), d->getSafeSize(), centre);
}

AlignPoints GetAlignPointsNonMenu() {
    qe::Director* d = qe::Director::getInstance();
    return PointsOf(d->getSafeOrigin(), d->getSafeSize(), qe::Vec2(0, 0));
}

}  // namespace tq

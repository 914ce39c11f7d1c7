// Particle systems on the real director and renderer: where particles appear, how each position type
// follows its emitter, emission over time, the end of emission, bad files and the separate generator.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "fx_test_support.h"

namespace {

using fxtest::Ink;
using qe::ParticleSystem;
using Type = ParticleSystem::PositionType;

// Adds nothing to the fixture, whose SetUp seeds the particle generator with 7 and runs a fresh
// scene, so the count and pixel thresholds below meet the same particles on each run.
class Particles : public fxtest::FxTest {};

TEST_F(Particles, DrawInsideTheEmissionAreaAndNowhereElse) {
    ParticleSystem* ps = ParticleSystem::create("fx_spray.plist");
    ps->setPosition(100, 100);
    scene->addChild(ps);
    frames(30);
    ASSERT_GT(ps->getParticleCount(), 50u);
    // 20 points of source variance plus half of the largest particle (3 points) and a pixel of filtering.
    Ink ink = inkAround(qe::Rect(76, 76, 48, 48));
    EXPECT_GT(ink.inside, 200);
    EXPECT_EQ(ink.outside, 0);
    // Red particles: no lit pixel leans to another colour.
    int offColour = 0;
    for (int y = 76; y < 124; ++y)
        for (int x = 76; x < 124; ++x) {
            gfxtest::Px p = px(x, y);
            // Integer division lets a red of 200 carry up to 50 of green or blue, for filtering
            // and blending. A black pixel passes too, since 0 > 0 is false, so unlit gaps between
            // particles do not count.
            offColour += p.g > p.r / 4 || p.b > p.r / 4;
        }
    EXPECT_EQ(offColour, 0);
}

TEST_F(Particles, TakeTheirPictureFromASpriteFrame) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    warnings.clear();  // the sheet has a bad frame on purpose
    ParticleSystem* ps = ParticleSystem::create("fx_framed.plist");
    ps->setPosition(100, 100);
    scene->addChild(ps);
    frames(3);
    EXPECT_TRUE(near(px(100, 100), gfxtest::kGreen, 8));
    // The streamed front() is evaluated only when the expectation fails, which is when the list
    // has an element.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

// One emitter at world x 40 and one way of moving it by 100. Free particles keep their world
// place, Grouped ones follow emitter and parent alike, and Relative ones follow the parent but not
// the emitter.
struct Follow {
    const char* name;
    Type type;
    bool moveParent;  // else the emitter itself moves
    float shift;      // how far the particles move along x
};

// Names the case in test listings (the default prints raw bytes, pointers included).
void PrintTo(const Follow& c, std::ostream* os) { *os << c.name; }

class PositionTypes : public fxtest::FxTest, public ::testing::WithParamInterface<Follow> {};

TEST_P(PositionTypes, ParticlesFollowWhatTheirTypeSays) {
    const Follow& f = GetParam();
    qe::Node* parent = qe::Node::create();
    scene->addChild(parent);
    ParticleSystem* ps = ParticleSystem::create("fx_still.plist");
    ps->setPositionType(f.type);
    ps->setPosition(40, 100);
    parent->addChild(ps);
    frames(10);
    ps->stopSystem();  // the live particles stay; no new ones at the new place
    // Both branches carry the emitter from world x 40 to 140, so the cases differ in which node
    // moved and not in how far.
    if (f.moveParent)
        parent->setPosition(100, 0);
    else
        ps->setPosition(140, 100);
    frames(1);
    ASSERT_GT(ps->getParticleCount(), 0u);
    float x = 40 + f.shift;
    EXPECT_NEAR(ps->getParticleWorldPosition(0).x, x, 0.01f);
    // A box of 6 points each way around the expected place: x 134 to 146 for a shift of 100. With
    // no ink allowed outside it, a particle left behind or drawn twice fails the test even if the
    // reported position is right.
    Ink ink = inkAround(qe::Rect(x - 6, 94, 12, 12));
    EXPECT_GT(ink.inside, 30);
    EXPECT_EQ(ink.outside, 0);
}

// The last argument turns the name field into the test's name, so names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fx, PositionTypes,
    ::testing::Values(Follow{"FreeStaysWhenTheEmitterMoves", Type::Free, false, 0},
                      Follow{"FreeStaysWhenTheParentMoves", Type::Free, true, 0},
                      Follow{"GroupedMovesWithTheEmitter", Type::Grouped, false, 100},
                      Follow{"GroupedMovesWithTheParent", Type::Grouped, true, 100},
                      Follow{"RelativeStaysWhenTheEmitterMoves", Type::Relative, false, 0},
                      Follow{"RelativeMovesWithTheParent", Type::Relative, true, 100}),
    [](const ::testing::TestParamInfo<Follow>& i) { return std::string(i.param.name); });

struct ScaledCase {
    const char* name;
    Type type;
    float scale;
};

void PrintTo(const ScaledCase& c, std::ostream* os) { *os << c.name; }

class ScaledSystems : public fxtest::FxTest, public ::testing::WithParamInterface<ScaledCase> {};

// The emitter's scale stretches the spread and the particles under every position type: a burst
// drawn at scale 3 covers three times the area it covers at scale 1.
TEST_P(ScaledSystems, SpreadAndSizeGrowWithTheEmittersScale) {
    const ScaledCase& c = GetParam();
    ParticleSystem* ps = ParticleSystem::create("fx_spray.plist");  // 20 points of source variance, size 2..6
    ps->setPositionType(c.type);
    ps->setPosition(100, 100);
    ps->setScale(c.scale);
    scene->addChild(ps);
    frames(30);
    ASSERT_GT(ps->getParticleCount(), 50u);
    // The largest offset along either axis, not the diagonal distance, because the limits checked
    // below form a square around the emitter.
    float reach = 0;
    for (unsigned i = 0; i < ps->getParticleCount(); ++i) {
        qe::Vec2 p = ps->getParticleWorldPosition(i);
        reach = std::max({reach, std::abs(p.x - 100), std::abs(p.y - 100)});
    }
    EXPECT_LE(reach, 20 * c.scale + 0.01f);
    // The lower bound shows that the spread really grew: at scale 3 the farthest particle must lie
    // between 51 and 60 points out. It relies on having more than 50 particles, enough for one to
    // land near the edge.
    EXPECT_GT(reach, 17 * c.scale);
    // Spread plus half the largest particle, both scaled, and one unscaled pixel for filtering: 24
    // at scale 1, and 70 at scale 3, which still fits the 200 pixel view.
    float half = (20 + 3) * c.scale + 1;
    Ink ink = inkAround(qe::Rect(100 - half, 100 - half, 2 * half, 2 * half));
    EXPECT_EQ(ink.outside, 0);
    // Ink is an area, so the minimum grows with the square of the scale: 200 at scale 1, 1800 at
    // scale 3.
    EXPECT_GT(ink.inside, 200 * c.scale * c.scale);
}

INSTANTIATE_TEST_SUITE_P(Fx, ScaledSystems,
                         ::testing::Values(ScaledCase{"FreeAtOne", Type::Free, 1}, ScaledCase{"FreeAtThree", Type::Free, 3},
                                           ScaledCase{"RelativeAtOne", Type::Relative, 1},
                                           ScaledCase{"RelativeAtThree", Type::Relative, 3},
                                           ScaledCase{"GroupedAtOne", Type::Grouped, 1},
                                           ScaledCase{"GroupedAtThree", Type::Grouped, 3}),
                         [](const ::testing::TestParamInfo<ScaledCase>& i) { return std::string(i.param.name); });

TEST_F(Particles, EmitAtTheirRateUpToThePoolSize) {
    ParticleSystem* ps = ParticleSystem::create("fx_still.plist");  // 100 a second, pool of 50, long lives
    scene->addChild(ps);
    // Slower than the file's rate, which would fill the pool in half a second and hide the rate.
    // One second at 30 gives 30 particles, give or take one for rounding in the summed time steps.
    ps->setEmissionRate(30);
    frames(60);
    EXPECT_NEAR(double(ps->getParticleCount()), 30.0, 1.0);
    ps->setEmissionRate(1000);
    frames(60);
    EXPECT_EQ(ps->getParticleCount(), 50u);
    // Checked without running a frame: the reset itself empties the pool and leaves the system
    // emitting.
    ps->resetSystem();
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_TRUE(ps->isActive());
}

TEST_F(Particles, StopEmittingAfterTheDurationAndRemoveThemselvesWhenTheLastDies) {
    for (bool autoRemove : {true, false}) {
        SCOPED_TRACE(autoRemove ? "auto-remove" : "stays");
        ParticleSystem* ps = ParticleSystem::create("fx_short.plist");  // 0.5 s of emission, 0.3 s lives
        // Auto-removal drops the scene's reference while the checks below still read the system,
        // so the test holds its own until the release at the end of the loop.
        ps->retain();
        ps->setAutoRemoveOnFinish(autoRemove);
        scene->addChild(ps);
        frames(24);  // 0.4 s
        EXPECT_TRUE(ps->isActive());
        EXPECT_GT(ps->getParticleCount(), 0u);
        frames(12);  // 0.6 s: emission over, the last particles still alive
        EXPECT_FALSE(ps->isActive());
        EXPECT_GT(ps->getParticleCount(), 0u);
        // Even with auto-remove on, the system stays on the scene while particles live; the end of
        // emission alone does not detach it.
        EXPECT_EQ(ps->getParent(), scene);
        frames(24);  // 1.0 s: all dead
        EXPECT_EQ(ps->getParticleCount(), 0u);
        EXPECT_EQ(ps->getParent() == nullptr, autoRemove);
        if (!autoRemove) ps->removeFromParent();
        ps->release();
    }
}

TEST_F(Particles, EmitForEverWithADurationOfMinusOne) {
    ParticleSystem* ps = ParticleSystem::create("fx_short.plist");
    ps->setDuration(-1);
    scene->addChild(ps);
    // Five seconds, ten times the file's own duration. With lives of 0.3 s, the particles counted
    // below must have been born long after that duration ran out.
    frames(300);
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->getParticleCount(), 10u);
}

struct BadFile {
    const char* file;
    const char* word;  // in the one warning
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.file; }

class BadParticleFiles : public fxtest::FxTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadParticleFiles, LogOneLineAndGiveASystemThatDrawsNothing) {
    ParticleSystem* ps = ParticleSystem::create(GetParam().file);
    // A bad file still gives a usable node, so callers can place it and add it without a null
    // check.
    ASSERT_NE(ps, nullptr);
    ps->setPosition(100, 100);
    scene->addChild(ps);
    frames(30);
    EXPECT_EQ(ps->getParticleCount(), 0u);
    EXPECT_FALSE(ps->isActive());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(GetParam().word), std::string::npos) << warnings[0];
    // An empty rectangle contains no pixel centre, so every lit pixel of the frame counts as
    // outside.
    EXPECT_EQ(inkAround(qe::Rect()).outside, 0);
}

INSTANTIATE_TEST_SUITE_P(Fx, BadParticleFiles,
                         ::testing::Values(BadFile{"fx_absent.plist", "fx_absent.plist"},
                                           BadFile{"fx_malformed.plist", "fx_malformed.plist"},
                                           BadFile{"fx_nolife.plist", "life"},
                                           BadFile{"fx_array.plist", "dictionary"}));

TEST_F(Particles, NeverDrawFromTheGamesRandomStream) {
    srand48(99);
    // Braced initialisers are evaluated left to right, so the array holds the stream in order.
    // After reseeding, a single draw by the particles would shift the sequence and fail the
    // comparison.
    long expected[3] = {lrand48(), lrand48(), lrand48()};
    srand48(99);
    ParticleSystem* ps = ParticleSystem::create("fx_busy.plist");
    scene->addChild(ps);
    frames(30);
    ASSERT_GT(ps->getParticleCount(), 0u);
    for (long e : expected) EXPECT_EQ(lrand48(), e);
}

TEST_F(Particles, EveryGameEffectLoadsWithItsPicture) {
    qe::FileUtils::getInstance().setResourceRoot(QM_RESOURCES);
    qe::FileUtils::getInstance().addSearchPath("particles");
    for (const char* file : {"kettuParticle.plist", "kuplaParticle.plist", "ohjusParticle.plist",
                             "sammutinParticle.plist", "savuParticle.plist", "terhoParticle.plist",
                             "veriParticle.plist", "veriParticleFly.plist"}) {
        SCOPED_TRACE(file);
        ParticleSystem* ps = ParticleSystem::create(file);
        ps->setPosition(100, 100);
        scene->addChild(ps);
        // At that rate 0.2 s yields 1.8 particles, so at least one whole particle is out.
        frames(12);  // the slowest emits 9 a second
        EXPECT_GT(ps->getParticleCount(), 0u);
        ASSERT_NE(ps->getTexture(), nullptr);
        // The picture must come from the folder added as a search path, which shows that the
        // effect found its own file there.
        EXPECT_NE(ps->getTexture()->getPath().find("particles/"), std::string::npos);
        ps->removeFromParent();
    }
    // The file utilities are a shared instance, so a path left here would change how later tests
    // find files.
    qe::FileUtils::getInstance().clearSearchPaths();
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

}  // namespace

// Keys, pad directions and the stick drive the pillow through the one input applier: the last
// pressed direction wins, letting it go hands over to a direction still held, repeats are ignored.
#include <string>
#include <vector>

#include "engine/platform/InputApplier.h"
#include "engine/scene/Application.h"
#include "gamescene_harness.h"

namespace gametest {
namespace {

// InputApplier needs an application to be built, and these empty hooks fill that place, so a
// step's result comes from the running scene alone.
class QuietApp : public qe::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

enum class Dir { Left, Right, Brake };
using E = qe::InputEvent;
using K = qe::Key;
using B = qe::PadButton;

// One event and the direction the pillow must have a frame after it was applied. Steps build on
// each other, because keys pressed earlier in the case are still held.
struct Step {
    E event;
    Dir after;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

using KeyRuleTest = GameSceneTest;

TEST_F(KeyRuleTest, LastPressedDirectionWinsAndReleasingItRestartsOneStillHeld) {
    // Each case ends on Brake, once nothing is held any more. In the stick case -0.2 counts as
    // centred and brakes, while the move from 0.8 to 0.9 is no new press, so DpLeft keeps the lead
    // until it is lifted and the stick's Right returns.
    const Case cases[] = {
        {"arrows: release the later one",
         {{E::keyDown(K::Left), Dir::Left}, {E::keyDown(K::Right), Dir::Right}, {E::keyUp(K::Right), Dir::Left},
          {E::keyUp(K::Left), Dir::Brake}}},
        {"arrows: release the earlier one",
         {{E::keyDown(K::Left), Dir::Left}, {E::keyDown(K::Right), Dir::Right}, {E::keyUp(K::Left), Dir::Right},
          {E::keyUp(K::Right), Dir::Brake}}},
        {"A and D",
         {{E::keyDown(K::D), Dir::Right}, {E::keyDown(K::A), Dir::Left}, {E::keyUp(K::A), Dir::Right},
          {E::keyUp(K::D), Dir::Brake}}},
        {"two keys on one side",
         {{E::keyDown(K::Left), Dir::Left}, {E::keyDown(K::A), Dir::Left}, {E::keyUp(K::Left), Dir::Left},
          {E::keyUp(K::A), Dir::Brake}}},
        {"auto-repeat is no new press",
         {{E::keyDown(K::Left), Dir::Left}, {E::keyDown(K::Right), Dir::Right}, {E::keyDown(K::Left, true), Dir::Right},
          {E::keyUp(K::Right), Dir::Left}, {E::keyUp(K::Left), Dir::Brake}}},
        {"a second down of a held key changes nothing",
         {{E::keyDown(K::Right), Dir::Right}, {E::keyDown(K::Left), Dir::Left}, {E::keyDown(K::Right), Dir::Left},
          {E::keyUp(K::Left), Dir::Right}, {E::keyUp(K::Right), Dir::Brake}}},
        {"pad and keys share the rule",
         {{E::padDown(0, B::DpRight), Dir::Right}, {E::keyDown(K::Left), Dir::Left},
          {E::padDown(0, B::RightShoulder), Dir::Right}, {E::padUp(0, B::RightShoulder), Dir::Left},
          {E::keyUp(K::Left), Dir::Right}, {E::padUp(0, B::DpRight), Dir::Brake}}},
        {"stick with its dead zone",
         {{E::padAxis(0, -0.9f), Dir::Left}, {E::padAxis(0, -0.2f), Dir::Brake}, {E::padAxis(0, 0.8f), Dir::Right},
          {E::padDown(0, B::DpLeft), Dir::Left}, {E::padAxis(0, 0.9f), Dir::Left}, {E::padUp(0, B::DpLeft), Dir::Right},
          {E::padRemoved(0), Dir::Brake}}},
        {"a held touch keeps the finger rule",
         {{E::fingerDown(1, qe::Vec2(kW - 100, 300)), Dir::Right}, {E::keyDown(K::Left), Dir::Left},
          {E::keyUp(K::Left), Dir::Left}, {E::fingerUp(1, qe::Vec2(kW - 100, 300)), Dir::Brake}}},
    };
    // Every case gets its own game and its own InputApplier, so a direction left held by a failing
    // case cannot leak into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startGame(1, 3);
        // The timer is set far below zero, so no creature is fired while the steps run.
        holdCannon();
        QuietApp app;
        qe::InputApplier input(app);
        frames(2);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            input.apply(c.steps[i].event);
            frame();
            // Braking is read first, because movingRight is a plain bool that names a side even
            // while the pillow brakes.
            Dir now = game->braking ? Dir::Brake : game->movingRight ? Dir::Right : Dir::Left;
            // As ints, a failure prints 0 for Left, 1 for Right and 2 for Brake.
            EXPECT_EQ(int(now), int(c.steps[i].after));
        }
    }
}

}  // namespace
}  // namespace gametest

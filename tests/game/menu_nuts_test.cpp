// Nuts in the menu: the 10-point catch window, nuts that fall through it at a low frame rate, the
// 15-second rhythm whatever the nuts setting, misses removed below the screen, and caught nuts
// reaching the store only with the next save.
#include <string>

#include "NutNode.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Text.h"
#include "menu_harness.h"

namespace menutest {
namespace {

using MenuNutTest = LaunchTest;

int particlesIn(const qe::Node* layer) {
    int n = 0;
    for (const qe::Node* c : layer->getChildren()) n += dynamic_cast<const qe::ParticleSystem*>(c) != nullptr;
    return n;
}

TEST_F(MenuNutTest, ANutIsCaughtOnlyWithin200PointsAndLessThan10PointsOfHeight) {
    struct Case {
        float dx, dy;
        bool caught;
    };
    const Case cases[] = {{0, 9, true},     {0, -9, true},     {0, 10, false}, {0, -10, false},
                          {0, 11, false},   {150, 5, true},    {199, 0, true}, {200, 0, false},
                          {-199.9f, 9, false}};  // each part inside, the distance just over 200
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    GlobalManager* gm = GlobalManager::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        menu->createNewNut();
        NutNode* nut = menu->nutNodes.back();
        qe::Vec2 pillow = menu->trampoline->getPosition();
        nut->rootNode->setPosition(pillow.x + c.dx, pillow.y + c.dy + kDt * 300);
        int before = gm->nuts;
        int sparkles = particlesIn(menu);
        audioCalls().clear();
        menu->updateNuts(kDt);
        EXPECT_EQ(gm->nuts, before + (c.caught ? 1 : 0));
        EXPECT_EQ(menu->nutText->getString(), std::to_string(gm->nuts));  // rewritten at once
        EXPECT_EQ(particlesIn(menu), sparkles + (c.caught ? 1 : 0));
        EXPECT_EQ(callsStartingWith("playEffect"), 0);  // the menu's catch is silent
        EXPECT_EQ(menu->nutNodes.empty(), c.caught);
        for (NutNode* n : menu->nutNodes) n->removeMe = true;
        menu->removeNuts();
    }
}

TEST_F(MenuNutTest, ANutFallingTwentyPointsAFrameCanPassThroughTheWindow) {
    struct Case {
        float dt;
        float startAbove;
        bool caught;
    };
    // At 1/15 s a nut moves 20 points a frame: from 30 above it is seen at 10 and at -10, never inside.
    const Case cases[] = {{1.0f / 15, 30, false}, {1.0f / 15, 25, true}, {1.0f / 60, 30, true}};
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dt << " from " << c.startAbove);
        int before = GlobalManager::getInstance()->nuts;
        menu->createNewNut();
        NutNode* nut = menu->nutNodes.back();
        qe::Vec2 pillow = menu->trampoline->getPosition();
        nut->rootNode->setPosition(pillow.x, pillow.y + c.startAbove);
        for (int i = 0; i < 20 && !menu->nutNodes.empty(); ++i) {
            if (nut->rootNode->getPositionY() < pillow.y - 30) break;
            menu->updateNuts(c.dt);
        }
        EXPECT_EQ(GlobalManager::getInstance()->nuts, before + (c.caught ? 1 : 0));
        for (NutNode* n : menu->nutNodes) n->removeMe = true;
        menu->removeNuts();
    }
}

TEST_F(MenuNutTest, NutsComeEvery15SecondsWithTheSettingOffAndMissesAreRemovedBelowTheScreen) {
    seedStore([](qe::KeyValueStore& s) { s.setBoolForKey("nuton", false); });
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    ASSERT_FALSE(GlobalManager::getInstance()->nutsOn);
    touches().touchBegan(1, qe::Vec2(100, 1150));  // the pillow waits at x = 300, away from every nut
    int spawned = 0, removed = 0, framesRun = 0;
    size_t last = 0;
    for (; framesRun < 46 * 60; ++framesRun) {
        frame();
        size_t now = menu->nutNodes.size();
        if (now > last) {
            ++spawned;
            qe::Vec2 p = menu->nutNodes.back()->rootNode->getPosition();
            EXPECT_GE(p.x, 0.25f * kW);
            EXPECT_LE(p.x, 0.75f * kW);
            EXPECT_EQ(p.y, kH + 200 - kDt * 300);  // placed, then moved once in the same step
            if (spawned == 1) {
                EXPECT_EQ(framesRun, 15 * 60);  // the timer must pass 15, not reach it
            }
        }
        if (now < last) ++removed;
        last = now;
    }
    EXPECT_EQ(spawned, 3);
    EXPECT_EQ(removed, 2);  // 1736 + 500 points at 300 a second: gone after about 7.5 s
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 0);
}

TEST_F(MenuNutTest, ANutSwaysBetweenMinusAndPlusEightDegreesEasedOneSecondEachWay) {
    struct Case {
        int frames;  // since the spawn
        float degrees;
    };
    // Eased in and out at rate 2: a quarter of the way in time is an eighth of the way in angle.
    const Case cases[] = {{15, -1}, {30, -4}, {60, -8}, {75, -6}, {90, 0}, {120, 8}, {150, 0}, {180, -8}};
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    menu->createNewNut();
    NutNode* nut = menu->nutNodes.back();
    ASSERT_EQ(nut->rootNode->getChildren().size(), 1u);
    auto* sprite = dynamic_cast<qe::Sprite*>(nut->rootNode->getChildren()[0]);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getAnchorPoint(), qe::Vec2(0.5f, 0.2f));
    EXPECT_EQ(sprite->getScale(), 0.5f);
    EXPECT_EQ(sprite->getPosition(), qe::Vec2(0, 0));
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        for (; run < c.frames; ++run) frame();
        EXPECT_NEAR(sprite->getRotation(), c.degrees, 0.35f);
    }
}

TEST_F(MenuNutTest, ACaughtNutReachesTheStoreOnlyWithTheNextSave) {
    seedStore([](qe::KeyValueStore& s) { s.setIntegerForKey("nut", 3); });
    launchToMenu();
    MenuScene* menu = running<MenuScene>();
    menu->createNewNut();
    qe::Vec2 pillow = menu->trampoline->getPosition();
    menu->nutNodes.back()->rootNode->setPosition(pillow.x, pillow.y + 5);
    frame();
    EXPECT_EQ(GlobalManager::getInstance()->nuts, 4);
    EXPECT_EQ(stored("nut"), 3);
    tapNode(menu->getChildByName("musicButton"));  // switching the music is a save
    EXPECT_EQ(stored("nut"), 4);
}

}  // namespace
}  // namespace menutest

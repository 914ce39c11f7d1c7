// The caption of the shared picture: the best score (left-aligned at x = 274) and the death total
// (right-aligned at x = 596) in the real font, kept apart at every size up to 9,999,999.
#include <gtest/gtest.h>

#include "DeathScene.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"

namespace {

// The log level, resource root and director outlive a single test, so SetUp notes the old resource
// root and TearDown puts it back after destroying the director. Content scale 1 keeps measured
// label widths equal to the units of the x positions being checked.
class CaptionFit : public ::testing::Test {
protected:
    void SetUp() override {
        qe::setLogLevel(qe::LogLevel::Error);
        saved = qe::FileUtils::getInstance().getResourceRoot();
        qe::FileUtils::getInstance().setResourceRoot(QM_RESOURCES);
        qe::Director::getInstance()->setContentScaleFactor(1.0f);
    }
    void TearDown() override {
        qe::Director::destroyInstance();
        qe::FileUtils::getInstance().setResourceRoot(saved);
    }
    qe::Label* caption(const char* digits, float size, qe::Vec2 at, qe::Vec2 anchor) {
        qe::Label* l = qe::Label::createWithTTF(digits, "HEADTH__.TTF", size);
        l->setAnchorPoint(anchor);
        l->setPosition(at);
        return l;
    }
    std::string saved;
};

TEST_F(CaptionFit, NumbersNeverRunIntoEachOtherAndSmallOnesKeepTheirSize) {
    struct Case {
        const char* best;
        const char* deaths;
        bool shrinks;
    };
    // Digit count decides the outcome: two digits beside three still fit at full size, while four
    // beside five do not. One long number is enough to shrink both, even when the other has a
    // single digit.
    const Case cases[] = {{"0", "1", false},           {"35", "120", false},          {"1420", "11151", true},
                          {"9999999", "9999999", true}, {"9999999", "1", true},          {"7", "9999999", true}};
    for (const Case& c : cases) {
        // Anchor x 0 pins the left edge and anchor x 1 the right, so scaling moves only the inner
        // edges.
        qe::Label* best = caption(c.best, 96, qe::Vec2(274, 54), qe::Vec2(0, 0.5f));
        qe::Label* deaths = caption(c.deaths, 104, qe::Vec2(596, 54), qe::Vec2(1, 0.5f));
        // Labels without glyphs would have no width and pass the gap check for nothing.
        ASSERT_GT(best->getContentSize().width, 0) << "the font must load";
        fitCaption(best, deaths);
        qe::Rect b = best->getBoundingBox(), d = deaths->getBoundingBox();
        EXPECT_NEAR(b.minX(), 274, 0.01) << c.best;
        EXPECT_NEAR(d.maxX(), 596, 0.01) << c.deaths;
        EXPECT_LT(b.maxX(), d.minX()) << c.best << " runs into " << c.deaths;
        EXPECT_EQ(best->getScale() < 1, c.shrinks) << c.best << " / " << c.deaths;
        EXPECT_EQ(best->getScale(), deaths->getScale()) << "both shrink alike";
    }
}

}  // namespace

// TrueType labels through the real renderer: glyph pixels in the text colour inside the content
// size, the shadow as an offset copy, the glow around the letters, lines, sizes, content scale and a
// missing font.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <unistd.h>

#include "engine/nodes/Label.h"
#include "font_without_glyphs.h"
#include "fx_test_support.h"

namespace {

using fxtest::Ink;
using qe::Label;

const std::string kFont = std::string(QM_RESOURCES) + "/HEADTH__.TTF";

class Text : public fxtest::FxTest {
protected:
    Label* show(const std::string& text, float size) {
        Label* l = Label::createWithTTF(text, kFont, size);
        l->setPosition(100, 100);
        scene->addChild(l);
        return l;
    }
    // Which pixels of the last frame are lit.
    std::vector<bool> mask(int threshold) const {
        std::vector<bool> m(size_t(kW) * kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) m[size_t(y) * kW + x] = lit(px(x, y), threshold);
        return m;
    }
    static bool at(const std::vector<bool>& m, int x, int y) {
        return x >= 0 && y >= 0 && x < kW && y < kH && m[size_t(y) * kW + x];
    }
};

TEST_F(Text, DrawsGlyphsInTheTextColourInsideItsContentSize) {
    Label* l = show("HEH", 40);
    l->setTextColor(qe::Color4B(255, 0, 0, 255));
    frames(1);
    qe::Rect box = l->getBoundingBox();
    EXPECT_GT(box.size.width, 40);
    EXPECT_NEAR(box.size.height, 40 * 1.3f, 40 * 0.4f);  // a line: the letter height and the gaps
    EXPECT_NEAR(box.origin.x + box.size.width / 2, 100, 0.5f);  // centred on its position
    Ink ink = inkAround(qe::Rect(box.origin.x - 1, box.origin.y - 1, box.size.width + 2, box.size.height + 2));
    EXPECT_GT(ink.inside, 300);
    EXPECT_EQ(ink.outside, 0);
    int solid = 0, wrong = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            gfxtest::Px p = px(x, y);
            solid += p.r > 240;
            wrong += p.g > 8 || p.b > 8;
        }
    EXPECT_GT(solid, 150);
    EXPECT_EQ(wrong, 0);
}

TEST_F(Text, DrawsLettersUprightAndInReadingOrder) {
    show("T.", 60);
    frames(1);
    // The bar of the T is at the top, its stem below; the full stop sits right of it, low down.
    int top = -1, bottom = -1, minX = kW, maxX = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (lit(px(x, y), 128)) {
                if (top < 0 || y > top) top = y;
                if (bottom < 0 || y < bottom) bottom = y;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GT(top, bottom + 20);
    auto widthOfRow = [&](int y, int x0, int x1) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += lit(px(x, y), 128);
        return n;
    };
    int barWidth = widthOfRow(top - 2, minX, maxX);
    int stemWidth = widthOfRow((top + bottom) / 2, minX, maxX);
    EXPECT_GT(barWidth, 2 * stemWidth);
    // The stop is the rightmost ink, and it sits on the baseline, in the lowest third.
    int stopLow = 0, stopHigh = 0;
    for (int y = bottom; y <= top; ++y)
        for (int x = maxX - 2; x <= maxX; ++x)
            if (lit(px(x, y), 128)) (y < bottom + (top - bottom) / 3 ? stopLow : stopHigh) += 1;
    EXPECT_GT(stopLow, 3);
    EXPECT_EQ(stopHigh, 0);
}

TEST_F(Text, DrawsTheShadowAsACopyOffsetByItsOffsetBehindTheText) {
    Label* l = show("HEH", 40);
    l->setTextColor(qe::Color4B(255, 0, 0, 255));
    frames(1);
    std::vector<uint8_t> plain = frame;
    auto plainRed = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < kW && y < kH ? int(plain[(size_t(kH - 1 - y) * kW + size_t(x)) * 4]) : 0;
    };
    l->enableShadow(qe::Color4B(0, 0, 255, 255), qe::Size(5, -5), 0);
    frames(1);
    int shadowSeen = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            gfxtest::Px p = px(x, y);
            if (plainRed(x, y) == 0) {
                // Away from the letters the shadow is the letters' coverage, moved 5 right and 5 down.
                EXPECT_NEAR(p.b, plainRed(x - 5, y + 5), 3) << x << "," << y;
                shadowSeen += p.b > 200;
            } else if (plainRed(x, y) > 250) {
                EXPECT_GT(p.r, 250) << "the text stays on top at " << x << "," << y;
            }
        }
    EXPECT_GT(shadowSeen, 50);
}

TEST_F(Text, GlowsInItsColourRightAroundTheLettersOnly) {
    Label* l = show("HEH", 40);
    frames(1);
    std::vector<bool> text = mask(8);
    l->enableGlow(qe::Color4B(255, 255, 0, 255));
    frames(1);
    int halo = 0, far = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (at(text, x, y) || !lit(px(x, y), 24)) continue;
            gfxtest::Px p = px(x, y);
            EXPECT_LT(p.b, p.r / 2 + 8) << "glow colour at " << x << "," << y;
            bool nearText = false;
            for (int dy = -10; dy <= 10 && !nearText; ++dy)
                for (int dx = -10; dx <= 10 && !nearText; ++dx) nearText = at(text, x + dx, y + dy);
            if (nearText)
                ++halo;
            else
                ++far;
        }
    EXPECT_GT(halo, 100);
    EXPECT_EQ(far, 0);
    l->disableEffects();
    frames(1);
    EXPECT_EQ(mask(8), text);
}

TEST_F(Text, BreaksLinesAtNewlinesAndResizesWhenTheStringOrSizeChanges) {
    Label* l = show("HE", 30);
    qe::Size one = l->getContentSize();
    l->setString("HE\nHE");
    qe::Size two = l->getContentSize();
    EXPECT_FLOAT_EQ(two.width, one.width);
    EXPECT_NEAR(two.height, 2 * one.height, 1.0f);
    frames(1);
    // Both lines drawn: ink in the upper and the lower half of the box.
    qe::Rect box = l->getBoundingBox();
    float mid = box.origin.y + box.size.height / 2;
    EXPECT_GT(inkAround(qe::Rect(box.origin.x, mid, box.size.width, box.size.height / 2)).inside, 100);
    EXPECT_GT(inkAround(qe::Rect(box.origin.x, box.origin.y, box.size.width, box.size.height / 2)).inside, 100);
    l->setString("HE");
    l->setFontSize(60);
    EXPECT_EQ(l->getFontSize(), 60.0f);
    EXPECT_NEAR(l->getContentSize().width, 2 * one.width, 2.0f);
    EXPECT_NEAR(l->getContentSize().height, 2 * one.height, 2.0f);
}

TEST_F(Text, KeepsItsSizeInPointsAtEveryContentScale) {
    Label* base = Label::createWithTTF("Score 120", kFont, 50);
    qe::Size points = base->getContentSize();
    for (float scale : {0.5f, 2.0f}) {
        director->setContentScaleFactor(scale);
        Label* l = Label::createWithTTF("Score 120", kFont, 50);
        EXPECT_NEAR(l->getContentSize().width, points.width, 2.0f / scale) << scale;
        EXPECT_NEAR(l->getContentSize().height, points.height, 2.0f / scale) << scale;
    }
    director->setContentScaleFactor(1.0f);
}

TEST_F(Text, AMissingFontLogsOneLineAndDrawsNothing) {
    Label* l = Label::createWithTTF("12", "fx_absent_font.ttf", 40);
    ASSERT_NE(l, nullptr);
    l->setPosition(100, 100);
    scene->addChild(l);
    l->setString("345");
    Label::createWithTTF("6", "fx_absent_font.ttf", 20);
    frames(1);
    EXPECT_EQ(l->getString(), "345");
    EXPECT_EQ(l->getContentSize(), qe::Size());
    EXPECT_EQ(inkAround(qe::Rect()).outside, 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("fx_absent_font.ttf"), std::string::npos);
}

// A size from a file beyond 512 points is held there (one line each), and one that is no positive
// number gives 1; the label still lays out and draws.
TEST_F(Text, FontSizesOutsideTheCapAreHeldWithALine) {
    const std::pair<float, float> cases[] = {{100000, 512}, {513, 512}, {-4, 1}, {NAN, 1}, {512, 512}};
    for (const auto& [asked, held] : cases) {
        SCOPED_TRACE(asked);
        warnings.clear();
        Label* l = Label::createWithTTF("H", kFont, asked);
        EXPECT_EQ(l->getFontSize(), held);
        EXPECT_EQ(warningsContaining("not in (0, 512]"), asked == 512 ? 0u : 1u);
        warnings.clear();
        l->setFontSize(asked * 2);
        EXPECT_LE(l->getFontSize(), 512);
        EXPECT_GT(l->getContentSize().height, 0);
    }
}

// A font cut anywhere is either refused with one line or, when what is left still holds every
// printable glyph, drawn; FreeType reads nothing past the end (the sanitizer builds would see it).
TEST_F(Text, AFontCutShortIsRefusedOrDrawnButNeverReadPastItsEnd) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qe-cut-font-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(kFont, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qe::FileUtils::getInstance().addSearchPath(dir.string());
    for (size_t cut : {size_t(11), size_t(12), size_t(100), size_t(1000), size_t(5000), size_t(20000),
                       size_t(60000), size_t(100000), whole.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string name = "fx_cut_" + std::to_string(cut) + ".ttf";
        std::ofstream(dir / name, std::ios::binary) << whole.substr(0, cut);
        warnings.clear();
        Label* l = Label::createWithTTF("Quick 0123", name, 30);
        l->setPosition(100, 100);
        scene->addChild(l);
        frames(1);
        if (l->getContentSize().width > 0)
            EXPECT_EQ(warningsContaining(name), 0u);
        else
            EXPECT_EQ(warningsContaining(name), 1u);
        l->removeFromParent();
    }
    qe::FileUtils::getInstance().clearSearchPaths();
    fs::remove_all(dir);
}

// A font that opens and draws its letters but has no digits is refused by the check for the
// characters a caller needs, with the file and the missing characters named; the whole font passes.
TEST_F(Text, AFontLackingNeededCharactersIsRefusedNamingThem) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qe-no-digits-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ifstream in(kFont, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(dir / "fx_no_digits.ttf", std::ios::binary) << testfont::without(whole, "0123456789");
    qe::FileUtils::getInstance().addSearchPath(dir.string());
    EXPECT_TRUE(Label::isFontUsable(kFont, "0123456789 Score!"));
    EXPECT_TRUE(Label::isFontUsable("fx_no_digits.ttf")) << "the font itself opens";
    EXPECT_GT(Label::createWithTTF("Score", "fx_no_digits.ttf", 30)->getContentSize().width, 0) << "and draws letters";
    warnings.clear();
    EXPECT_FALSE(Label::isFontUsable("fx_no_digits.ttf", "Score 0123456789 and 42"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("FONT: fx_no_digits.ttf has no glyph for \"0123456789\""), std::string::npos)
        << warnings[0];
    qe::FileUtils::getInstance().clearSearchPaths();
    fs::remove_all(dir);
}

// GL names that are live textures in the current context, among the first `upTo`.
int liveTextures(unsigned upTo) {
    int n = 0;
    for (GLuint name = 1; name <= upTo; ++name) n += glIsTexture(name) == GL_TRUE;
    return n;
}

// Each new text is drawn into the label's one texture: the old picture is not left behind in GL.
TEST_F(Text, ALabelWhoseTextChangesEveryFrameKeepsOneTexture) {
    Label* l = show("0", 30);
    frames(1);
    GLuint probe = 0;
    glGenTextures(1, &probe);  // names are handed out in order: this bounds the ones in use
    glDeleteTextures(1, &probe);
    const int before = liveTextures(probe + 20000);
    for (int i = 1; i <= 10000; ++i) {
        l->setString(std::to_string(i));
        director->mainLoop(fxtest::kDt);
    }
    frames(1);
    EXPECT_EQ(liveTextures(probe + 20000), before);
    // And it shows the last text, not the first.
    EXPECT_GT(l->getContentSize().width, 3 * Label::createWithTTF("0", kFont, 30)->getContentSize().width);
    EXPECT_GT(inkAround(l->getBoundingBox()).inside, 100);
}

TEST_F(Text, AFileThatIsNoFontLogsOneLineAndDrawsNothing) {
    Label* l = show("12", 40);
    (void)l;
    Label* bad = Label::createWithTTF("12", "fx_malformed.plist", 40);
    bad->setPosition(100, 40);
    scene->addChild(bad);
    frames(1);
    EXPECT_EQ(bad->getContentSize(), qe::Size());
    EXPECT_EQ(warningsContaining("fx_malformed.plist"), 1u);
}

TEST_F(Text, AMissingFontIsFoundOnceTheSearchPathsReachItAndAnEmptyFileIsNoFont) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("qe-late-font-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "fx_empty.ttf").close();
    EXPECT_EQ(Label::createWithTTF("12", "fx_late.ttf", 40)->getContentSize(), qe::Size());
    EXPECT_EQ(Label::createWithTTF("12", "fx_empty.ttf", 40)->getContentSize(), qe::Size());
    fs::copy_file(kFont, dir / "fx_late.ttf");
    // The same search paths: the miss stays a miss, and is not reported again.
    EXPECT_EQ(Label::createWithTTF("12", "fx_late.ttf", 40)->getContentSize(), qe::Size());
    EXPECT_EQ(warningsContaining("fx_late.ttf"), 1u);

    qe::FileUtils::getInstance().addSearchPath(dir.string());
    Label* late = Label::createWithTTF("HEH", "fx_late.ttf", 40);
    late->setPosition(100, 100);
    scene->addChild(late);
    // Not on the scene, so it is gone after the frame: checked before.
    EXPECT_EQ(Label::createWithTTF("12", "fx_empty.ttf", 40)->getContentSize(), qe::Size());
    frames(1);
    qe::FileUtils::getInstance().clearSearchPaths();
    fs::remove_all(dir);
    EXPECT_GT(late->getContentSize().width, 40);
    EXPECT_GT(inkAround(late->getBoundingBox()).inside, 300);
    EXPECT_EQ(warningsContaining("fx_late.ttf"), 1u);
}

}  // namespace

// The error screen through the real renderer: the built-in font's glyphs, the wrapped message and
// the screen drawn over the whole view, with no font file anywhere.
#include <string>
#include <vector>

#include "engine/nodes/BuiltinFont.h"
#include "engine/nodes/ErrorScreen.h"
#include "fx_test_support.h"

namespace {

TEST(BuiltinFont, PrintableCharactersHaveInkAndOthersDrawAsAQuestionMark) {
    auto inkOf = [](char c) {
        int n = 0;
        for (int y = 0; y < qe::kBuiltinFontCellH; ++y)
            for (int x = 0; x < qe::kBuiltinFontCellW; ++x) n += qe::builtinFontInk(c, x, y);
        return n;
    };
    EXPECT_EQ(inkOf(' '), 0);
    for (char c = '!'; c < 127; ++c) EXPECT_GT(inkOf(c), 0) << c;
    EXPECT_EQ(inkOf('\x01'), inkOf('?'));
    EXPECT_EQ(inkOf(char(0xc3)), inkOf('?'));
    // Letters that differ look different.
    for (auto [a, b] : std::vector<std::pair<char, char>>{{'O', '0'}, {'l', '1'}, {'S', '5'}, {'.', ','}}) {
        bool differ = false;
        for (int y = 0; y < qe::kBuiltinFontCellH; ++y)
            for (int x = 0; x < qe::kBuiltinFontCellW; ++x) differ |= qe::builtinFontInk(a, x, y) != qe::builtinFontInk(b, x, y);
        EXPECT_TRUE(differ) << a << " " << b;
    }
}

TEST(ErrorScreenLines, WrapsTheMessageAtWordsAndCutsWhatIsLongerThanALine) {
    struct Case {
        std::string message;
        std::vector<std::string> body;
    };
    const Case cases[] = {
        {"physSheet.plist: body 'hiscoreObj' has no fixtures", {"physSheet.plist: body 'hiscoreObj' has no fixtures"}},
        {"aaaa bbbb cccc dddd", {"aaaa bbbb", "cccc dddd"}},
        {"x /very/long/path/to/the/file", {"x", "/very/long", "/path/to/t", "he/file"}},
        {"one\ntwo", {"one", "two"}},
    };
    for (const Case& c : cases) {
        size_t columns = c.message.size() > 30 ? 56 : 10;
        std::vector<std::string> want = {"The game cannot start.", ""};
        want.insert(want.end(), c.body.begin(), c.body.end());
        want.push_back("");
        want.push_back("Close the window to quit.");
        EXPECT_EQ(qe::errorScreenLines(c.message, columns), want) << c.message;
    }
}

class ErrorScreen : public fxtest::FxTest {};

TEST_F(ErrorScreen, FillsTheViewAndShowsTheMessageInLightInk) {
    director->replaceScene(qe::createErrorScene("physSheet.plist: body 'hiscoreObj' has no fixtures"));
    frames(2);
    EXPECT_EQ(director->getRunningScene()->getName(), "ErrorScene");
    // The backdrop reaches every corner.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {kW - 1, 0}, {0, kH - 1}, {kW - 1, kH - 1}})
        EXPECT_TRUE(gfxtest::near(px(x, y), gfxtest::Px{24, 26, 32, 255}, 4)) << x << "," << y;
    // The text: light pixels in a band across the middle, none near the top and bottom edges.
    int light = 0, lightAtEdges = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            gfxtest::Px p = px(x, y);
            if (p.r < 160) continue;
            ++light;
            lightAtEdges += y < 20 || y >= kH - 20;
        }
    EXPECT_GT(light, 200);
    EXPECT_EQ(lightAtEdges, 0);
}

}  // namespace

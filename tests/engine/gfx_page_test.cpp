// Pictures and sheet frames packed on one page texture, drawn by the real renderer and read back:
// they draw in one batch and look as they did apart, filtered borders included.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/TexturePage.h"
#include "gfx_test_support.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

class PageTest : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        if (!view) return;
        dir = fs::path(::testing::TempDir()) / ("qm_page_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        wide = writeRamp("wide.png", 40, 30, 3);
        tall = writeRamp("tall.png", 24, 50, 7);
        // A copy of the test sheet that a test may take away.
        for (const char* f : {"gfx_sheet.plist", "gfx_sheet.png"})
            fs::copy_file(fs::path(QM_TEST_DATA) / f, dir / f, fs::copy_options::overwrite_existing);
        sheetPlist = (dir / "gfx_sheet.plist").string();
        sheetPicture = (dir / "gfx_sheet.png").string();
    }
    void TearDown() override {
        GfxTest::TearDown();
        fs::remove_all(dir);
    }
    // A picture with colour and alpha ramps, so any sample taken from the wrong place shows.
    std::string writeRamp(const char* name, int w, int h, int seed) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(x * 255 / (w - 1));
                p[1] = uint8_t((y * seed * 13) % 256);
                p[2] = uint8_t(255 - y * 255 / (h - 1));
                p[3] = uint8_t(60 + (x * seed + y * 3) % 196);
            }
        std::string path = (dir / name).string();
        EXPECT_TRUE(qe::writePng(path, px.data(), w, h, true));
        return path;
    }
    // Both pictures enlarged and turned (their borders are filtered against what lies beside them),
    // one made smaller, and two frames of a sheet that touch in it.
    unsigned drawScene(bool withTall = true) {
        root->removeAllChildren();
        auto add = [&](qe::Sprite* s, float x, float y, float scale, float rotation) {
            s->setPosition(x, y);
            s->setScale(scale);
            s->setRotation(rotation);
            root->addChild(s);
        };
        add(qe::Sprite::create(wide), 50, 50, 1.7f, 12);
        if (withTall) add(qe::Sprite::create(tall), 140, 60, 1.3f, -20);
        add(qe::Sprite::create(wide), 150, 150, 0.6f, 0);
        add(qe::Sprite::createWithSpriteFrameName("gfx_red.png"), 40, 150, 9.5f, 7);
        add(qe::Sprite::createWithSpriteFrameName("gfx_green.png"), 90, 150, 9.5f, -7);
        draw();
        return qe::Renderer::current()->getDrawCalls();
    }
    // Draws the scene apart into `apart`, then forgets every texture, so that what follows starts
    // from files not yet decoded.
    void drawApartAndForget() {
        ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheetPlist));
        drawScene();
        apart = frame;
        root->removeAllChildren();
        qe::SpriteFrameCache::getInstance().removeSpriteFrames();
        qe::TextureCache::getInstance().removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheetPlist));
    }
    qe::Texture* packWideTallAndSheet() {
        qe::PageRequest request;
        request.pictures = {wide, tall};
        request.sheets = {{sheetPlist, 4}};
        return qe::packPage(request);
    }
    fs::path dir;
    std::string wide, tall, sheetPlist, sheetPicture;
    std::vector<uint8_t> apart;
};

TEST_F(PageTest, PicturesAndSheetFramesOnAPageDrawInOneBatchAndLookAsTheyDidApart) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    unsigned apartCalls = drawScene();
    apart = frame;
    EXPECT_EQ(apartCalls, 4u);  // wide, tall, wide again, the sheet

    qe::PageRequest request;
    request.pictures = {wide, tall, "no-such-picture.png"};
    request.sheets = {{"gfx_sheet.plist", 4}};
    qe::Texture* page = qe::packPage(request);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(qe::TextureCache::getInstance().addImage(wide)->getPage(), page);
    EXPECT_EQ(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("gfx_red.png")->getTexture(), page);

    unsigned pagedCalls = drawScene();
    EXPECT_EQ(pagedCalls, 1u);
    EXPECT_TRUE(looksAlike(frame, apart));
}

// Short pieces fill the room beside a tall one rather than each starting a row below it: one tall
// picture and four short ones on a page as wide as the tall one and one short one side by side.
TEST_F(PageTest, ShortPiecesStackBesideATallOneAndStillLookAsTheyDidApart) {
    std::vector<std::string> pictures = {writeRamp("tall-one.png", 24, 50, 5)};
    for (int i = 0; i < 4; ++i) pictures.push_back(writeRamp(("short" + std::to_string(i) + ".png").c_str(), 20, 10, 9 + i));
    auto drawAll = [&] {
        root->removeAllChildren();
        for (size_t i = 0; i < pictures.size(); ++i) {
            qe::Sprite* s = qe::Sprite::create(pictures[i]);
            s->setPosition(30.0f + 40.0f * float(i), 60.0f + 9.0f * float(i));
            s->setScale(1.6f);
            s->setRotation(9.0f * float(i));
            root->addChild(s);
        }
        draw();
        return qe::Renderer::current()->getDrawCalls();
    };
    drawAll();
    apart = frame;
    qe::PageRequest request;
    request.pictures = pictures;
    request.gutter = 2;
    request.maxWidth = (24 + 4) + (20 + 4);
    qe::Texture* page = qe::packPage(request);
    ASSERT_NE(page, nullptr);
    // Rows would need 54 + 14 + 14 rows; stacked beside the tall piece the four take 4 x 14.
    EXPECT_EQ(page->getPixelsHigh(), 56);
    EXPECT_EQ(page->getPixelsWide(), 52);
    EXPECT_EQ(drawAll(), 1u);
    EXPECT_TRUE(looksAlike(frame, apart));
}

// A sheet whose small frames go on a page sends only the region of the frames left on it (with the
// gutter filtering reads), and draws as the whole sheet did: when first loaded after the page, and
// again after it was let go and loaded anew. A sheet loaded before the page (sprites may show any
// of its frames), or one whose page cannot be made, keeps its whole picture.
TEST_F(PageTest, ASheetWhoseSmallFramesAreOnAPageSendsOnlyTheRegionOfItsOtherFrames) {
    // Two copies of one sheet: one loaded after its page is made, one before.
    auto writeSheet = [&](const std::string& name) {
        writeRamp((name + ".png").c_str(), 64, 48, 11);
        std::string plist = (dir / (name + ".plist")).string();
        std::ofstream out(plist);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>texture</key><string>" << name << ".png</string><key>frames</key><dict>"
               "<key>big</key><dict><key>rect</key><string>{{3,2},{36,27}}</string></dict>"
               "<key>dot1</key><dict><key>rect</key><string>{{44,1},{8,8}}</string></dict>"
               "<key>dot2</key><dict><key>rect</key><string>{{50,20},{9,7}}</string></dict>"
               "<key>dot3</key><dict><key>rect</key><string>{{2,36},{10,10}}</string></dict>"
               "</dict></dict></plist>\n";
        return plist;
    };
    const std::string after = writeSheet("after"), before = writeSheet("before");
    const std::string afterPicture = (dir / "after.png").string(), beforePicture = (dir / "before.png").string();
    qe::SpriteFrameCache& sheets = qe::SpriteFrameCache::getInstance();
    qe::TextureCache& cache = qe::TextureCache::getInstance();
    auto drawSheet = [&] {
        root->removeAllChildren();
        const char* names[] = {"big", "dot1", "dot2", "dot3"};
        for (int i = 0; i < 4; ++i) {
            qe::Sprite* s = qe::Sprite::createWithSpriteFrameName(names[i]);
            s->setPosition(i == 0 ? 70.0f : 40.0f + 45.0f * float(i), i == 0 ? 90.0f : 170.0f);
            s->setScale(i == 0 ? 3.3f : 4.1f);
            s->setRotation(i == 0 ? 8.0f : -11.0f * float(i));
            root->addChild(s);
        }
        draw();
    };
    auto letGo = [&](const std::string& plist, const std::string& picture) {
        root->removeAllChildren();
        sheets.removeSpriteFramesFromFile(plist);
        cache.removeTextureForKey(picture);
        qe::AutoreleasePool::instance().drain();
    };
    ASSERT_TRUE(sheets.addSpriteFramesWithFile(after));
    drawSheet();
    apart = frame;
    EXPECT_FALSE(cache.addImage(afterPicture)->holdsPart());
    letGo(after, afterPicture);

    ASSERT_TRUE(sheets.addSpriteFramesWithFile(before));
    qe::PageRequest request;
    request.sheets = {{after, 12}, {before, 12}};
    ASSERT_NE(qe::packPage(request), nullptr);
    // Loaded before its page: stays whole, yet its small frames draw from the page.
    drawSheet();
    EXPECT_FALSE(cache.addImage(beforePicture)->holdsPart());
    EXPECT_NE(sheets.getSpriteFrameByName("dot1")->getTexture(), cache.addImage(beforePicture));
    EXPECT_TRUE(looksAlike(frame, apart));
    letGo(before, beforePicture);

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "first load" : "loaded again");
        ASSERT_TRUE(sheets.addSpriteFramesWithFile(after));
        drawSheet();
        qe::Texture* sheet = cache.addImage(afterPicture);
        EXPECT_TRUE(sheet->holdsPart());
        EXPECT_EQ(sheet->getPixelsWide(), 64);  // frames still measure the whole picture
        // The region of "big" and its gutter: (1, 0) to (41, 31).
        EXPECT_FLOAT_EQ(sheet->pageUScale(), 64.0f / 40.0f);
        EXPECT_FLOAT_EQ(sheet->pageVScale(), 48.0f / 31.0f);
        EXPECT_FLOAT_EQ(sheet->pageU0(), -1.0f / 40.0f);
        EXPECT_FLOAT_EQ(sheet->pageV0(), 0.0f);
        EXPECT_TRUE(looksAlike(frame, apart));
        EXPECT_EQ(warningsContaining("cannot"), 0u);
        letGo(after, afterPicture);
    }
}

// A page too large for the GPU is not made: the sheet keeps all its frames and its whole picture.
TEST_F(PageTest, ASheetWhosePageCannotBeMadeKeepsItsWholePicture) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile(sheetPlist));
    drawScene();
    apart = frame;
    drawApartAndForget();
    qe::PageRequest request;
    request.sheets = {{sheetPlist, 4}};
    request.spareRows = 20000;  // beyond any texture limit
    EXPECT_EQ(qe::packPage(request), nullptr);
    drawScene();
    qe::Texture* sheet = qe::TextureCache::getInstance().addImage(sheetPicture);
    EXPECT_FALSE(sheet->holdsPart());
    EXPECT_EQ(qe::SpriteFrameCache::getInstance().getSpriteFrameByName("gfx_red.png")->getTexture(), sheet);
    EXPECT_TRUE(looksAlike(frame, apart));
}

TEST_F(PageTest, APageThatCannotBeMadeLeavesItsPicturesDrawingApart) {
    ASSERT_TRUE(qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gfx_sheet.plist"));
    drawScene(false);
    std::vector<uint8_t> withoutTall = frame;
    qe::PageRequest request;
    request.pictures = {wide, tall};
    ASSERT_NE(qe::packPage(request), nullptr);
    // One of its files is gone after its header was read: the page cannot be put together, the
    // picture still there draws from its own file and the missing one draws nothing.
    fs::remove(tall);
    warnings.clear();
    // The very picture of the frame before: drawn again all the same, so that its batches are counted.
    view->getRenderer()->setSkipUnchangedFrames(false);
    EXPECT_EQ(drawScene(), 2u);  // wide twice in one batch, then the sheet
    EXPECT_EQ(frame, withoutTall);
    EXPECT_EQ(warningsContaining("cannot decode a page"), 1u);
    drawScene();
    EXPECT_EQ(warningsContaining("cannot decode a page"), 1u);  // logged once
}

TEST_F(PageTest, ASheetHandsItsFramesToThePageFromItsOwnDecode) {
    drawApartAndForget();
    qe::Texture* page = packWideTallAndSheet();
    ASSERT_NE(page, nullptr);
    qe::Texture* sheet = qe::TextureCache::getInstance().addImage(sheetPicture);
    ASSERT_TRUE(sheet && sheet->bind());
    // The sheet's file was read once, for its own texture: the page needs it no more.
    fs::remove(sheetPicture);
    warnings.clear();
    EXPECT_EQ(drawScene(), 1u);
    EXPECT_TRUE(looksAlike(frame, apart));
    EXPECT_EQ(warningsContaining("cannot decode"), 0u);
}

// Preloading a picture of the page queues the sheet that feeds it; whether the page is wanted at
// once (the loading frame under a fixed frame time) or waits for the uploads between frames, the
// page ends on the GPU and nothing is left in the queue. The sheet goes up too only when it was
// asked for itself; fed to the page alone it lets its pixels go, and is read again when drawn.
TEST_F(PageTest, APreloadedPageAndTheSheetThatFeedsItBothReachTheGpu) {
    for (bool wantedAtOnce : {false, true})
        for (bool sheetWanted : {false, true}) {
            SCOPED_TRACE(std::string(wantedAtOnce ? "wanted at once" : "uploaded between frames") +
                         (sheetWanted ? ", sheet preloaded too" : ", sheet fed to the page alone"));
            drawApartAndForget();
            qe::Texture* page = packWideTallAndSheet();
            ASSERT_NE(page, nullptr);
            qe::TextureCache& cache = qe::TextureCache::getInstance();
            qe::Texture* sheet = cache.addImage(sheetPicture);
            cache.preload(wide);
            EXPECT_EQ(cache.pendingPreloads(), 2u);  // the page and its sheet
            if (sheetWanted) cache.preload(sheetPicture);
            EXPECT_EQ(cache.pendingPreloads(), 2u);  // the sheet is queued once
            if (wantedAtOnce) {
                cache.finishPreload(wide);
                EXPECT_TRUE(page->isUploaded());
            }
            for (int i = 0; i < 5000 && cache.pendingPreloads() > 0; ++i) {
                cache.uploadPreloaded(1.0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(cache.pendingPreloads(), 0u);
            EXPECT_TRUE(page->isUploaded());
            EXPECT_EQ(sheet->isUploaded(), sheetWanted);
            EXPECT_FALSE(sheet->isDecodePending());
            warnings.clear();
            EXPECT_EQ(drawScene(), 1u);
            EXPECT_TRUE(looksAlike(frame, apart));
            // The sheet's own texture still draws (its frames that stay off the page).
            EXPECT_NE(sheet->bind(), 0u);
            EXPECT_FALSE(sheet->hasFailed());
            EXPECT_EQ(warningsContaining("cannot decode"), 0u);
            root->removeAllChildren();
            qe::SpriteFrameCache::getInstance().removeSpriteFrames();
            cache.removeAllTextures();
            qe::AutoreleasePool::instance().drain();
        }
}

}  // namespace
}  // namespace gfxtest

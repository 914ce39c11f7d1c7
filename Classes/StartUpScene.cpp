#include "StartUpScene.h"

#include <algorithm>

#include "Backdrop.h"

#include "GB2ShapeCache-x.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "GameScene.h"
#include "MenuScene.h"
#include "ReplayPlayback.h"
#include "SkeletonAnimation.h"
#include "SkeletonCache.h"
#include "engine/audio/AudioEngine.h"
#include "engine/gfx/Texture.h"
#include "engine/base/Log.h"
#include "engine/nodes/ErrorScreen.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/nodes/TexturePage.h"
#include "engine/gfx/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/Scene.h"
#include "engine/ui/LayoutLoader.h"

static const char* const soundEffects[] = {
    "bounce/bou1.wav",      "bounce/poing2.wav",    "bounce/pom1.wav",      "bounce/pung.wav",
    "cannon/iyyy.wav",      "cannon/p.wav",         "cannon/PAMhhhh.wav",   "cannon/phhgg.wav",
    "cannon/pssshs.wav",    "corn/katching1.wav",   "corn/piching1.wav",    "corn/prup1.wav",
    "death/blast.wav",      "death/nauru1.wav",     "death/pieru2.wav",     "death/splash1.wav",
    "death/splash3.wav",    "death/splashpieru1.wav", "death/tnt.wav",      "hiscore/fanfaari1.wav",
    "hiscore/highscore1.wav", "save/ieeee.wav",     "save/imsave.wav",      "save/jUp.wav",
    "save/ohoo.wav",        "save/oje.wav",         "save/thankyou.wav",
};

// Pictures decoded on the pool while the splash is up. The menu and a run draw these at once, so the
// menu waits for them; the result scene's and the shop's go on decoding in the background after it.
static const char* const sheetsForMenuAndRun[] = {"menuSheet2d.plist", "gameSheet2d.plist"};
static const char* const skeletonsForMenuAndRun[] = {
    "zumbit", "fox", "explosion", "dice", "pilli", "pillow", "intia_pillow", "dino_pillow",
    "cannon", "duck_cannon", "rainbow_cannon", "pillows", "cannons", "motors",
};
static const char* const picturesForMenuAndRun[] = {
    "particleBubble.png", "particleSmoke.png", "particleStar.png", "particleDrop.png", "motionTex.png",
};
// Drawn together in the menu, in a run and in the result scene's pile, so they share one page: the
// skeletons' atlases, the particle and streak pictures and the small frames of the game and fall
// sheets (their backdrops stay on the sheets).
static const char* const pagedSkeletons[] = {
    "zumbit", "fox", "explosion", "dice", "pilli", "pillow", "intia_pillow", "dino_pillow",
    "cannon", "duck_cannon", "rainbow_cannon", "pillows", "cannons", "motors",
};
static const char* const pagedPictures[] = {
    "particleBubble.png", "particleSmoke.png", "particleStar.png", "particleDrop.png", "particleDot.png",
    "motionTex.png", "motionBloodTex.png",
};
static const char* const laterSkeletons[] = {"pillows", "cannons", "motors"};
static const char* const laterPictures[] = {"motionBloodTex.png", "particleDot.png"};
static const char* const requiredSheets[] = {"gameSheet2d.plist", "fallSheet2d.plist", "menuSheet2d.plist",
                                             "menuSheet22d.plist"};
// What the game writes with its font: every number, the letters of its texts and their marks.
static const char* const fontCharacters =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!.";
// The shapes the game asks the shape library for.
static const char* const requiredShapes[] = {"hiscoreObj", "death_prerender"};

// "<file>: <what the reader that refused it logged>", without the file's name or path repeated inside.
static std::string problemOf(const std::string& file, const qe::LogWatch& watch) {
    std::string reason = watch.firstProblem(), out, word;
    reason += ' ';
    for (char c : reason) {
        if (c != ' ') {
            word += c;
            continue;
        }
        bool colon = !word.empty() && word.back() == ':';
        std::string bare = colon ? word.substr(0, word.size() - 1) : word;
        bool names = bare.size() >= file.size() && bare.compare(bare.size() - file.size(), file.size(), file) == 0;
        if (!names) out += (out.empty() ? "" : " ") + word;
        else if (colon && !out.empty()) out += ":";
        word.clear();
    }
    if (!out.empty() && out.back() == ':') out.pop_back();
    return file + ": " + (out.empty() ? std::string("unusable") : out);
}

StartUpScene* StartUpScene::create() { return qe::createAutoreleased<StartUpScene>(); }

qe::Scene* StartUpScene::createScene() {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("StartUpScene");
    if (StartUpScene* layer = StartUpScene::create()) scene->addChild(layer);
    return scene;
}

bool StartUpScene::init() {
    if (!qe::Layer::init()) return false;
    {
        qe::LogWatch watch;
        if (!qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("launchSheet2d.plist") ||
            !watch.firstProblem().empty())
            sheetProblem = problemOf("launchSheet2d.plist", watch);
    }
    // The splash at the centre of the design area, going on around it on screens of another shape.
    // Without its sheet the splash is missing (logged); the loading step then stops at the error screen.
    splash = Backdrop::create("startupBg.png", 1.111f);
    addChild(splash);
    startDecoding();
    firstFrame = true;
    loaded = false;
    elapsed = 0;
    scheduleUpdate();
    return true;
}

void StartUpScene::onScreenResized() { splash->cover(); }

void StartUpScene::update(float dt) {
    if (firstFrame) {
        // The frame that put the splash up may have been long (start-up work); it is not counted.
        firstFrame = false;
        return;
    }
    elapsed += dt;
    // With a fixed frame time the splash's frames pass in no time, but the view gives each of them
    // half a frame's worth of decoding and uploading, so that the pictures are not all waited for
    // in the frame that brings the menu.
    if (elapsed < 1.0f) return;
    if (!loaded) {
        // In wall time the splash stays up until the pictures are decoded; with a fixed frame time the
        // wait is a block in this frame, so the menu comes on the same frame in every run.
        if (!picturesReady() && !qe::Director::getInstance()->isFixedFrameTime()) return;
        qe::TextureCache& textures = qe::TextureCache::getInstance();
        for (const std::string& picture : neededPictures) textures.finishPreload(picture);
        loadResources();
        loaded = true;
        std::string problem = checkRequiredFiles();
        if (!problem.empty()) {
            // Nothing past this point could run: no menu, no music, and nothing is saved from now on.
            unscheduleUpdate();
            qe::raiseErrorStop(problem);
            qe::Director::getInstance()->replaceScene(qe::createErrorScene(problem));
        }
        return;
    }
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    audio.playBackgroundMusic("bgMusic.mp3", true);
    if (!GlobalManager::getInstance()->musicOn) audio.stopBackgroundMusic(false);
    // The splash is the launch sheet's only picture: it goes with this scene.
    qe::SpriteFrameCache::getInstance().removeSpriteFramesFromFile("launchSheet2d.plist");
    // The replacement takes effect at the end of this frame; nothing here may run twice.
    unscheduleUpdate();
    // --replay: the recorded run instead of the menu.
    if (std::shared_ptr<tq::ReplayPlayback> replay = tq::TakeLaunchReplay())
        qe::Director::getInstance()->replaceScene(GameScene::createReplayScene(replay));
    else
        qe::Director::getInstance()->replaceScene(MenuScene::createScene());
}

void StartUpScene::loadResources() {
    {
        qe::LogWatch watch;
        GB2ShapeCache::sharedGB2ShapeCache()->addShapesWithFile("physSheet.plist");
        if (!watch.firstProblem().empty()) shapeProblem = problemOf("physSheet.plist", watch);
    }
    qe::SpriteFrameCache& frames = qe::SpriteFrameCache::getInstance();
    // A needed sheet is refused for any damage it logs, not only when it gives no frames at all: a
    // frame left out (or placed with a default) is a picture the game asks for and would miss.
    for (const char* sheet : requiredSheets) {
        qe::LogWatch watch;
        bool added = frames.addSpriteFramesWithFile(sheet);
        if ((!added || !watch.firstProblem().empty()) && sheetProblem.empty())
            sheetProblem = problemOf(sheet, watch);
    }
    // Built and dropped at once: only its atlas is wanted, in the cache before the first run.
    qe::SkeletonAnimation::createWithFile("explosion.json", tq::atlasName("explosion"), 1.0f);
    qe::AudioEngine& audio = qe::AudioEngine::getInstance();
    for (const char* effect : soundEffects) audio.preloadEffect(effect);
}

namespace {
std::string atlasPicture(const char* skeleton) {
    auto atlas = qe::SkeletonCache::getInstance().atlas(tq::atlasName(skeleton));
    return atlas && atlas->texture() ? atlas->texture()->getPath() : std::string();
}

void preloadPicture(const std::string& picture, std::vector<std::string>* needed) {
    if (picture.empty()) return;
    qe::TextureCache::getInstance().preload(picture);
    if (needed) needed->push_back(picture);
}
}  // namespace

void StartUpScene::packRunPage() {
    // Only drawn pictures need a page; one page serves the whole process.
    if (!qe::Renderer::current()) return;
    qe::Texture* first = qe::TextureCache::getInstance().addImage(atlasPicture(pagedSkeletons[0]));
    if (first && first->getPage()) return;
    qe::PageRequest request;
    for (const char* skeleton : pagedSkeletons) {
        std::string picture = atlasPicture(skeleton);
        if (!picture.empty()) request.pictures.push_back(picture);
    }
    for (const char* picture : pagedPictures) request.pictures.push_back(picture);
    float scale = qe::Director::getInstance()->getContentScaleFactor();
    request.sheets.push_back({"gameSheet2d.plist", int(640 * scale)});
    // The result scene's pile: each body is a sheet picture and a skeleton, one after the other.
    request.sheets.push_back({"fallSheet2d.plist", int(640 * scale)});
    // The buttons of the menu, the records and the shop, drawn one after the other with their labels.
    // On the page, the menu's and shop's large pictures need to be in memory only where their
    // backdrops show (see SceneResidency).
    request.sheets.push_back({"menuSheet2d.plist", int(640 * scale)});
    request.sheets.push_back({"menuSheet22d.plist", int(640 * scale)});
    request.maxWidth = std::max(256, int(2048 * scale));
    // Text of every scene goes below, so labels share the sprites' batches; the records screen's
    // table (about fifty labels) is the most text on screen at once.
    request.spareRows = std::max(64, int(768 * scale));
    qe::packPage(request);
}

void StartUpScene::startDecoding() {
    packRunPage();
    neededPictures.clear();
    for (const char* sheet : sheetsForMenuAndRun) preloadPicture(qe::SpriteFrameCache::sheetPicture(sheet), &neededPictures);
    for (const char* skeleton : skeletonsForMenuAndRun) preloadPicture(atlasPicture(skeleton), &neededPictures);
    for (const char* picture : picturesForMenuAndRun) preloadPicture(picture, &neededPictures);
    for (const char* skeleton : laterSkeletons) preloadPicture(atlasPicture(skeleton), nullptr);
    for (const char* picture : laterPictures) preloadPicture(picture, nullptr);
}

bool StartUpScene::picturesReady() const {
    const qe::TextureCache& textures = qe::TextureCache::getInstance();
    for (const std::string& picture : neededPictures)
        if (!textures.isReady(picture)) return false;
    return true;
}

std::string StartUpScene::checkRequiredFiles() {
    GB2ShapeCache* shapes = GB2ShapeCache::sharedGB2ShapeCache();
    for (const char* name : requiredShapes) {
        auto it = shapes->shapeObjects.find(name);
        if (it == shapes->shapeObjects.end()) {
            if (shapes->shapeObjects.empty() && !shapeProblem.empty()) return shapeProblem;
            return std::string("physSheet.plist: body '") + name + "' is missing";
        }
        if (!it->second->firstFixture) return std::string("physSheet.plist: body '") + name + "' has no fixtures";
    }
    if (!sheetProblem.empty()) return sheetProblem;
    {
        qe::LogWatch watch;
        if (!qe::Label::isFontUsable("HEADTH__.TTF", fontCharacters)) return problemOf("HEADTH__.TTF", watch);
    }
    {
        qe::LogWatch watch;
        if (!qe::ui::loadLayout("ShopScene.csb")) return problemOf("ShopScene.csb", watch);
    }
    return "";
}

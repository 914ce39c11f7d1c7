// The screenshot of the pile with its caption strip, its thumbnail and zoom, the saved file, the
// unlocked panel, and the two share targets with the once-per-scene reward.
#include "DeathScene.h"

#include "GlobalManager.h"
#include "PlayerSettings.h"
#include "Helpers.h"
#include "PlatformManager.h"
#include "engine/action/Actions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

using qe::ui::TouchEventType;

// Fixed: the share targets always receive the latest picture under this one name.
static const char* const kScreenshotName = "new_ss_zumbit.png";

static qe::Label* captionText(int value, float size, qe::Vec2 at, qe::Vec2 anchor) {
    qe::Label* text = qe::Label::createWithTTF(tq::StringFromInt(value), "HEADTH__.TTF", size);
    text->setAnchorPoint(anchor);
    text->setPosition(at);
    text->setTextColor(qe::Color4B(92, 71, 13, 255));
    return text;
}

// The best score grows to the right from x = 274 and the death total to the left from x = 596; when
// the two would come closer than a gap, both shrink by the same factor, so large totals never run
// into each other (up to 9,999,999 and beyond).
void fitCaption(qe::Label* best, qe::Label* deaths) {
    const float room = 596 - 274, gap = 24;
    float wide = best->getContentSize().width + deaths->getContentSize().width;
    if (wide + gap <= room) return;
    float k = (room - gap) / wide;
    best->setScale(k);
    deaths->setScale(k);
}

void DeathScene::takeScreenshot() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    GlobalManager* gm = GlobalManager::getInstance();

    backLayer->setPosition(-win.width / 2 + 512, 0);
    worldLayer->setPosition(-win.width / 2 + 512, 0);
    qe::Sprite* strip = qe::Sprite::createWithSpriteFrameName("deathCamOverlay.png");
    strip->setAnchorPoint(qe::Vec2(0.5f, 0));
    strip->setPosition(win.width / 2, 0);
    worldLayer->addChild(strip, 100);
    qe::Label* deaths = captionText(gm->getDeathCount(), 104, qe::Vec2(596, 54), qe::Vec2(1.0f, 0.5f));
    qe::Label* best = captionText(gm->getHighScore(), 96, qe::Vec2(274, 54), qe::Vec2(0, 0.5f));
    fitCaption(best, deaths);
    strip->addChild(deaths);
    strip->addChild(best);

    screenshot->beginWithClear(1, 1, 1, 1);
    screenshot->visitNode(backLayer);
    screenshot->visitNode(worldLayer);
    // end() has drawn everything into the texture before anything moves again. The file is encoded
    // and written off the main thread while the picture zooms in.
    screenshot->end();
    screenshotSave = screenshot->saveToFileInBackground(kScreenshotName, true);

    backLayer->setPosition(0, 0);
    worldLayer->setPosition(0, 0);
    strip->removeFromParentAndCleanup(true);

    screenshot->setLocalZOrder(100);
    screenshot->setPosition(a.right.x - 256 + 128, win.height / 2);
    screenshot->setName("picture");
    screenshot->setScale(0.25f);
    if (tq::Settings().reducedMotion) {
        // Reduced motion: the picture is cut to its place at the moment it would have arrived.
        qe::Vec2 place(win.width / 2, 874);
        screenshot->runAction(qe::Sequence::create(qe::DelayTime::create(2.5f), qe::CallFunc::create([this, place] {
                                                       screenshot->setScale(1.0f);
                                                       screenshot->setPosition(place);
                                                       screenshotCallback();
                                                   })));
    } else {
        screenshot->runAction(qe::Sequence::create(qe::DelayTime::create(2.0f),
                                                   qe::EaseInOut::create(qe::ScaleTo::create(0.5f, 1.0f), 1.5f),
                                                   qe::CallFunc::create([this] { screenshotCallback(); })));
        screenshot->runAction(qe::Sequence::create(
            qe::DelayTime::create(2.0f), qe::EaseInOut::create(qe::MoveTo::create(0.5f, qe::Vec2(win.width / 2, 874)), 1.5f)));
    }

    qe::Sprite* dark = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    dark->setPosition(win.width / 2, win.height / 2);
    dark->setScale(18);
    dark->setOpacity(0);
    worldLayer->addChild(dark);
    darkOverlay = dark;
    coverScreen();
    dark->runAction(qe::Sequence::create(qe::DelayTime::create(2.0f), qe::FadeTo::create(0.5f, 150)));
}

void DeathScene::screenshotCallback() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    std::string path = qe::FileUtils::getInstance().getWritablePath() + kScreenshotName;
    // Long done in real time; a run with a fixed frame time waits here, so the buttons come on the
    // same frame however fast the machine is.
    if (screenshotSave) screenshotSave->finish();
    screenshotPath = path;
    qe::log(qe::LogLevel::Info, gamelog::kDeathScene, "%s", path.c_str());

    continueButton->setVisible(true);
    shareButton->setVisible(true);
    retryButton->setEnabled(true);
    retryButton->loadTextures("retryBtn.png", "retryBtn_sel.png", "retryBtn.png");
    playEffect("hiscore/fanfaari1.wav");
    showRunSummary();

    sharePrompt = nullptr;
    if (!newHighScore) return;
    sharePrompt = qe::ui::Text::create("SHARE TO GET 50 FREE GOLDEN NUTS!", "HEADTH__.TTF", 80);
    sharePrompt->enableGlow(qe::Color4B(200, 0, 200, 255));
    sharePrompt->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(5, -5), 0);
    sharePrompt->setPosition(win.width / 2, win.height / 2 + 300);
    if (!tq::Settings().reducedMotion)
        sharePrompt->runAction(qe::RepeatForever::create(
            qe::Sequence::create(qe::ScaleTo::create(0.2f, 0.95f), qe::ScaleTo::create(0.2f, 1.0f))));
    addChild(sharePrompt, 12000);
}

void DeathScene::shareCallback(qe::Ref* sender, TouchEventType type) {
    if (type != TouchEventType::ENDED) return;
    if (sender == shareButton) {
        if (qe::DeviceServices::getInstance().canShareImage()) {
            shareWithDevice();
            return;
        }
        if (!facebookButton->isVisible() && !twitterButton->isVisible()) {
            qe::Sprite* dim = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
            dim->setOpacity(0);
            dim->setPosition(screenshot->getPosition());
            dim->setScale(8);
            dim->runAction(qe::FadeTo::create(0.5f, 130));
            addChild(dim, 101);
        }
        facebookButton->setVisible(true);
        twitterButton->setVisible(true);
        return;
    }
    float rewardDelay = 0;
    if (sender == facebookButton) {
        PlatformManager::getInstance()->shareFBImage(screenshotPath);
        rewardDelay = 1.0f;
    } else if (sender == twitterButton) {
        PlatformManager::getInstance()->shareTWImage(screenshotPath);
        rewardDelay = 0.5f;
    } else {
        return;
    }
    // Paid on the press: neither target reports whether the share went through. The nuts are added
    // at once, so leaving the scene within the delay keeps them; only the burst and the coin sound
    // wait for the delay, and go with the scene if it is left before.
    if (newHighScore && !shareRewarded) {
        shareRewarded = true;
        GlobalManager::getInstance()->addNuts(50);
        runAction(qe::Sequence::create(qe::DelayTime::create(rewardDelay), qe::CallFunc::create([this] { shareNutCallback(); })));
        if (sharePrompt) {
            sharePrompt->removeFromParentAndCleanup(true);
            sharePrompt = nullptr;
        }
    }
}

void DeathScene::shareWithDevice() {
    if (!deviceShare) {
        deviceShare = std::make_shared<DeviceShareState>();
        deviceShare->scene = this;
    }
    if (deviceShare->open) return;
    deviceShare->open = true;
    qe::ShareRequest request;
    request.imagePath = screenshotPath;
    request.text = "My pile of zumbits in Quillmoor";
    request.link = PlatformManager::getInstance()->shareLink.storeLink;
    std::shared_ptr<DeviceShareState> state = deviceShare;
    bool eligible = newHighScore;
    qe::DeviceServices::getInstance().shareImage(request, [state, eligible](qe::ShareOutcome outcome,
                                                                            const std::string& detail) {
        state->open = false;
        qe::log(qe::LogLevel::Info, gamelog::kDeathScene, "share %s%s%s", qe::shareOutcomeName(outcome),
                detail.empty() ? "" : ": ", detail.c_str());
        bool completed = outcome == qe::ShareOutcome::Completed;
        bool pay = completed && eligible && !state->paid;
        if (pay) {
            state->paid = true;
            GlobalManager* gm = GlobalManager::getInstance();
            gm->addNuts(50);
            // The player may be elsewhere by now, or about to close the page: keep the nuts.
            gm->saveGameState();
        }
        if (state->scene) state->scene->deviceShareFinished(completed, detail, pay);
    });
}

// The reward's part on screen when the nuts came with a finished share; where the picture went.
void DeathScene::deviceShareFinished(bool completed, const std::string& detail, bool paid) {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    if (completed && !detail.empty()) {
        if (shareNotice) shareNotice->removeFromParentAndCleanup(true);
        shareNotice = qe::ui::Text::create(detail, "HEADTH__.TTF", 44);
        shareNotice->enableShadow(qe::Color4B(0, 0, 0, 255), qe::Size(3, -3), 0);
        // Over the top of the zoomed picture, clear of its caption strip and of the panel.
        shareNotice->setPosition(win.width / 2, 1316);
        float width = shareNotice->getContentSize().width;
        if (width > 1800) shareNotice->setScale(1800 / width);
        addChild(shareNotice, 12001);
    }
    if (!paid) return;
    shareRewarded = true;
    if (sharePrompt) {
        sharePrompt->removeFromParentAndCleanup(true);
        sharePrompt = nullptr;
    }
    shareNutCallback();
}

void DeathScene::shareNutCallback() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    if (qe::ParticleSystem* sparkle = qe::ParticleSystem::create("terhoParticle.plist")) {
        sparkle->setPosition(win.width / 2, win.height / 2);
        sparkle->setScale(10);
        addChild(sparkle, 10000);
    }
    static const char* const coinSounds[] = {"corn/katching1.wav", "corn/piching1.wav", "corn/prup1.wav"};
    playEffect(coinSounds[tq::RandInt(0, 2)]);
}

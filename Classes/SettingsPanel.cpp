/*
 * Shows the settings and a how-to-play page on one layer that covers the scene and catches its
 * touches. Each slider or toggle is tied to its setting by a getter and a setter, and leaves a
 * closure in redraws that paints the row from the getter. A tap calls the setter and then refresh,
 * which runs all the closures, so the rows show what is stored and not what was tapped. Both pages
 * are built once in init and switched by visibility.
 */
#include "SettingsPanel.h"

#include <algorithm>
#include <cstdio>

#include "Backdrop.h"
#include "GameTexts.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "PlateButton.h"
#include "PlayerSettings.h"
#include "engine/action/Actions.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Touch.h"
#include "engine/ui/Button.h"

namespace {

const char* const kFont = "HEADTH__.TTF";
const char* const kPlate = "emptyLabel_2.png";
// Every button at least 190 points square and every text at least 60 points tall: 44 and 11 CSS
// pixels on the smallest phone screens the game runs on.
const float kRowHeight = 190;
const float kTextSize = 72;
// The width of a whole row in either column, a slider's two step buttons included.
const float kColumnWidth = 900;
const int kVolumeStep = 10;

}  // namespace

// Returns null when creation fails. An empty onClose is allowed, since close tests it before the
// call.
SettingsPanel* SettingsPanel::create(std::function<void()> onClose) {
    SettingsPanel* panel = qe::createAutoreleased<SettingsPanel>();
    if (panel) panel->onClose = std::move(onClose);
    return panel;
}

bool SettingsPanel::init() {
    if (!qe::Layer::init()) return false;
    setName("settingsPanel");
    dim = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    dim->setName("settingsDim");
    dim->setOpacity(255);
    addChild(dim, 0);

    // Every touch that misses the panel's buttons lands here and goes no further.
    touchListener = qe::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [](qe::Touch*, qe::Event*) { return true; };
    qe::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);

    // Both page nodes must exist before the build functions add to them and before showHowToPlay
    // sets their visibility.
    settingsPage = qe::Node::create();
    addChild(settingsPage, 1);
    howToPlayPage = qe::Node::create();
    addChild(howToPlayPage, 1);
    buildSettingsPage();
    buildHowToPlayPage();
    showHowToPlay(false);

    // Belongs to the panel and not to a page, so the one button serves both pages.
    back = qe::ui::Button::create("backBtn.png", "backBtn_sel.png", "backBtn.png");
    back->setName("settingsBack");
    back->setAnchorPoint(qe::Vec2(0, 1));
    back->addTouchEventListener([this](qe::Ref*, qe::ui::TouchEventType t) {
        if (t != qe::ui::TouchEventType::ENDED) return;
        // Back leaves the how-to-play page first, then the settings.
        if (howToPlayPage->isVisible())
            showHowToPlay(false);
        else
            close();
    });
    addChild(back, 2);
    // Gives the dimming and the back button their first positions, so both must have been created
    // by now.
    onScreenResized();
    return true;
}

// The dimming covers the whole screen and the back button keeps to its top left corner.
void SettingsPanel::onScreenResized() {
    // Only these two follow the screen; the pages keep the layout they got from the window size
    // when built.
    qe::Rect v = tq::VisibleRect();
    dim->setPosition(v.origin.x + v.size.width / 2, v.origin.y + v.size.height / 2);
    qe::Size s = dim->getContentSize();
    // The extra 0.1 makes the dimming overshoot the edges: a 1000 point picture over a 2000 point
    // screen is scaled by 2.1 to 2100. The size test avoids dividing by zero.
    if (s.width > 0 && s.height > 0) dim->setScale(v.size.width / s.width + 0.1f, v.size.height / s.height + 0.1f);
    tq::AlignPoints a = tq::GetAlignPointsNonMenu();
    back->setPosition(qe::Vec2(a.topLeft.x + 40, a.topLeft.y - 40));
}

void SettingsPanel::close() {
    // A second tap before the panel is gone would otherwise queue onClose again.
    if (closing) return;
    closing = true;
    auto done = onClose;
    // Run as an action so the panel is not removed inside the back button's own touch callback.
    // onClose comes before RemoveSelf, so the panel is still in the scene when it is called.
    runAction(qe::Sequence::create(qe::DelayTime::create(0), qe::CallFunc::create([done] {
                                       if (done) done();
                                   }),
                                   qe::RemoveSelf::create()));
}

// One page is always the opposite of the other. The back button reads howToPlayPage's visibility
// to know where it is, so both must be switched here together.
void SettingsPanel::showHowToPlay(bool on) {
    settingsPage->setVisible(!on);
    howToPlayPage->setVisible(on);
}

void SettingsPanel::refresh() {
    // The closures hold plain pointers to nodes on the settings page, so a row's nodes must not be
    // removed while its closure is still in the list.
    for (auto& redraw : redraws) redraw();
}

qe::ui::Button* SettingsPanel::addPlate(qe::Node* page, const std::string& name, const std::string& text,
                                        qe::Vec2 at, qe::Size size, std::function<void()> onTap) {
    qe::ui::Button* plate = tq::CreatePlateButton(name, text, size, kTextSize, std::move(onTap));
    plate->setPosition(at);
    page->addChild(plate, 0);
    return plate;
}

qe::Label* SettingsPanel::addText(qe::Node* page, const std::string& name, const std::string& text, qe::Vec2 at,
                                  float size) {
    qe::Label* label = qe::Label::createWithTTF(text, kFont, size);
    label->setName(name);
    label->setPosition(at);
    // Texts go one level above the plates and tracks, which keeps a slider's value readable over
    // its fill.
    page->addChild(label, 1);
    return label;
}

// A label above a track with its fill and value, between a step down and a step up.
void SettingsPanel::addSlider(const std::string& name, const char* label, qe::Vec2 at, std::function<int()> get,
                              std::function<void(int)> set) {
    addText(settingsPage, name + "Label", label, qe::Vec2(at.x, at.y + 125), kTextSize);
    // 900 less two buttons of 190 and 60 of spacing leaves 460, which puts a gap of 30 between the
    // track and each button.
    const float trackWidth = kColumnWidth - 2 * kRowHeight - 60;
    qe::Sprite* track = qe::Sprite::createWithSpriteFrameName(kPlate);
    track->setName(name + "Track");
    track->setColor(qe::Color3B(110, 100, 90));
    track->setPosition(at);
    qe::Sprite* fill = qe::Sprite::createWithSpriteFrameName(kPlate);
    fill->setName(name + "Fill");
    // Anchored at its left edge, so scaling makes the fill grow to the right from the start of the
    // track.
    fill->setAnchorPoint(qe::Vec2(0, 0.5f));
    fill->setPosition(at.x - trackWidth / 2, at.y);
    qe::Size s = track->getContentSize();
    float sx = s.width > 0 ? trackWidth / s.width : 1, sy = s.height > 0 ? 90 / s.height : 1;
    track->setScale(sx, sy);
    settingsPage->addChild(track, 0);
    settingsPage->addChild(fill, 0);
    qe::Label* value = addText(settingsPage, name + "Value", "", at, kTextSize);
    value->setTextColor(qe::Color4B(86, 63, 22, 255));
    // No limit is applied here: from 95 a tap on + hands 105 to set, and the row then shows
    // whatever get returns. get and set are captured by value because the buttons outlive this
    // call.
    auto step = [get, set, this](int by) {
        set(get() + by);
        refresh();
    };
    // Centres each button 355 from the middle, its outer edge level with the 900 point column.
    float side = kColumnWidth / 2 - kRowHeight / 2;
    addPlate(settingsPage, name + "Down", "-", qe::Vec2(at.x - side, at.y), qe::Size(kRowHeight, kRowHeight),
             [step] { step(-kVolumeStep); });
    addPlate(settingsPage, name + "Up", "+", qe::Vec2(at.x + side, at.y), qe::Size(kRowHeight, kRowHeight),
             [step] { step(kVolumeStep); });
    redraws.push_back([get, fill, value, sx, sy] {
        int percent = get();
        // Hidden at zero, where the scale below would leave a picture with no width.
        fill->setVisible(percent > 0);
        // At 40 percent the fill gets 0.4 of the track's scale, 184 of the 460 points.
        fill->setScale(sx * percent / 100.0f, sy);
        char text[16];
        std::snprintf(text, sizeof text, "%d%%", percent);
        value->setString(text);
    });
}

// One wide plate saying the setting and its state; a tap flips it.
void SettingsPanel::addToggle(const std::string& name, const char* label, qe::Vec2 at, std::function<bool()> get,
                              std::function<void(bool)> set) {
    // The plate starts without text, which its redraw supplies. The state is read at the moment of
    // the tap, so a change made elsewhere is flipped correctly.
    qe::ui::Button* plate = addPlate(settingsPage, name, "", at, qe::Size(kColumnWidth, kRowHeight), [get, set, this] {
        set(!get());
        refresh();
    });
    // label is kept as a bare pointer and read at every redraw, so it must outlive the panel; a
    // temporary string's c_str() would not do.
    redraws.push_back([get, plate, label] {
        bool on = get();
        tq::SetPlateText(plate, std::string(label) + ": " + (on ? texts::kOn : texts::kOff));
        plate->setColor(on ? qe::Color3B(255, 255, 255) : qe::Color3B(150, 150, 150));
    });
}

void SettingsPanel::buildSettingsPage() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;
    addText(settingsPage, "settingsTitle", texts::kSettingsTitle, qe::Vec2(W / 2, H / 2 + 610), 130);
    // The column centres lie 510 to each side of the middle, leaving 120 between the two 900 point
    // columns.
    const float left = W / 2 - kColumnWidth / 2 - 60, right = W / 2 + kColumnWidth / 2 + 60;
    // Rows are 280 apart, so plates 190 tall have 90 between them.
    const float rows[] = {H / 2 + 330, H / 2 + 50, H / 2 - 230, H / 2 - 510};

    addSlider("musicVolume", texts::kMusicVolume, qe::Vec2(left, rows[0] - 30), [] { return tq::Settings().musicVolume; },
              tq::SetMusicVolume);
    // Set lower than its row to make room for the label above its track: the label lands at H/2 +
    // 85, below the music buttons, which end at H/2 + 205.
    addSlider("effectsVolume", texts::kEffectsVolume, qe::Vec2(left, rows[1] - 90),
              [] { return tq::Settings().effectsVolume; }, tq::SetEffectsVolume);
    // The language row shows the one language there is; the choice comes with the translations.
    addText(settingsPage, "languageText", std::string(texts::kLanguage) + ": " + texts::kLanguageName,
            qe::Vec2(left, rows[2] - 60), kTextSize);
    addPlate(settingsPage, "howToPlayButton", texts::kHowToPlay, qe::Vec2(left, rows[3]),
             qe::Size(kColumnWidth, kRowHeight), [this] { showHowToPlay(true); });

    // Moves on only for toggles that are added, so without vibration the fullscreen toggle takes
    // the third row and leaves no gap. The four toggles use up the four rows; a fifth needs
    // another entry in rows.
    int row = 0;
    addToggle("reducedMotion", texts::kReducedMotion, qe::Vec2(right, rows[row++]),
              [] { return tq::Settings().reducedMotion; }, tq::SetReducedMotion);
    // This setting lives in GlobalManager and not in tq::Settings, so its setter has to save the
    // game state itself.
    addToggle("fallingNuts", texts::kFallingNuts, qe::Vec2(right, rows[row++]),
              [] { return GlobalManager::getInstance()->nutsOn; },
              [](bool on) {
                  GlobalManager::getInstance()->nutsOn = on;
                  GlobalManager::getInstance()->saveGameState();
              });
    if (tq::CanVibrate())
        addToggle("vibration", texts::kVibration, qe::Vec2(right, rows[row++]), [] { return tq::Settings().vibration; },
                  tq::SetVibration);
    if (tq::CanGoFullscreen())
        addToggle("fullscreen", texts::kFullscreen, qe::Vec2(right, rows[row++]),
                  tq::IsFullscreen, tq::SetFullscreen);
    // The first paint: until now the toggles have no text and the sliders no value, so it must
    // follow the last row added.
    refresh();
}

// The rules in a few lines, each beside the picture it speaks of.
void SettingsPanel::buildHowToPlayPage() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;
    addText(howToPlayPage, "howToPlayTitle", texts::kHowToPlay, qe::Vec2(W / 2, H / 2 + 610), 130);
    struct Rule {
        const char* picture;
        const char* text;
    };
    const Rule rules[] = {{"pointer.png", texts::kRuleCannon},
                          {"tutorialRight.png", texts::kRulePillow},
                          {"sideHill.png", texts::kRuleBurrow},
                          {"pointerFox.png", texts::kRuleFox},
                          {"waterFront.png", texts::kRuleWater}};
    // Steps of 230 put the five rules at 400, 170, -60, -290 and -520 from the middle; a sixth
    // would fall at -750.
    float y = H / 2 + 400;
    int i = 0;
    for (const Rule& rule : rules) {
        std::string n = std::to_string(i++);
        // A rule whose picture is not in the cache still gets its text, and the number in its name
        // still advances, so ruleText3 is the fourth rule either way.
        if (qe::SpriteFrameCache::getInstance().getSpriteFrameByName(rule.picture)) {
            qe::Sprite* picture = qe::Sprite::createWithSpriteFrameName(rule.picture);
            picture->setName("rulePicture" + n);
            qe::Size s = picture->getContentSize();
            float fit = std::max(s.width, s.height);
            // Only shrinks: a picture 400 by 100 is halved, one of 150 keeps its size.
            if (fit > 0) picture->setScale(std::min(1.0f, 200 / fit));
            picture->setPosition(W / 2 - 850, y);
            howToPlayPage->addChild(picture, 0);
        }
        qe::Label* line = addText(howToPlayPage, "ruleText" + n, rule.text, qe::Vec2(W / 2 - 700, y), 80);
        // Anchored on the left so that lines of any length start at the same x, 50 points clear of
        // the widest picture.
        line->setAnchorPoint(qe::Vec2(0, 0.5f));
        y -= 230;
    }
}

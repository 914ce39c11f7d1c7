/*
 * Builds the screen once from the records and counters in GlobalManager: init lays out the
 * backdrop, plates, title, back button and a hidden message, then has the rows and totals added.
 * Each watch button carries only its row index, and watchCallback looks the record up again when
 * pressed. A replay that loads and a return to the menu both set the leaving flag before replacing
 * the scene, so a second press cannot replace it again.
 */
#include "SceneResidency.h"
#include "RecordsScene.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "Backdrop.h"
#include "GameLogTags.h"
#include "GameScene.h"
#include "GameTexts.h"
#include "GlobalManager.h"
#include "Helpers.h"
#include "MenuScene.h"
#include "ReplayPlayback.h"
#include "ReplayShelf.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/nodes/Nodes.h"
#include "engine/scene/Director.h"
#include "engine/scene/InputEvent.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

const qe::Color4B kInk(255, 244, 214, 255);
// The column headings under the title, then the rows in a list that scrolls: each row as tall as a
// finger's touch.
const float kHeadingY = 1205;
const qe::Color4B kHeadingInk(255, 206, 84, 255);
const float kListLeft = 186;
const float kListBottom = 270;
const float kListWidth = 1900;
const float kListHeight = 900;
// The list is 900 high and so shows about four and a half rows (900 / 194); from five rows on it
// has something to scroll.
const float kRowStep = 194;

qe::ui::Text* makeText(const std::string& text, const char* name, float size, qe::Vec2 anchor, qe::Vec2 at) {
    qe::ui::Text* t = qe::ui::Text::create(text, "HEADTH__.TTF", size);
    t->setName(name);
    t->setTextColor(kInk);
    t->setAnchorPoint(anchor);
    t->setPosition(at);
    return t;
}

void playClick() { qe::AudioEngine::getInstance().playEffect("menu/nappi1.wav", false, 1.0f, 0.0f, 1.0f); }

}  // namespace

namespace tq {

std::string RecordDate(int at) {
    std::time_t t = at;
    std::tm day{};
    // A time that cannot be converted gives an empty text, so the row is shown with no date.
    if (!localtime_r(&t, &day)) return "";
    // A date such as 2026-12-25 takes ten characters and the terminator; seconds in a 32-bit int
    // stay within the years 1901 to 2038, so the year has four digits.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &day);
    return text;
}

std::string NutsText(int nuts) {
    if (nuts == 1) return texts::kOneNut;
    // No space is put in here, so the text constant has to bring its own. Zero takes this plural
    // form too.
    return tq::StringFromInt(nuts) + texts::kNutsAfterNumber;
}

const char* KindName(int kind) {
    if (kind == 2) return "fox";
    if (kind == 3) return "thrown back";
    // Every value other than 2 and 3 ends up here, not just 1.
    return "zumbit";
}

}  // namespace tq

RecordsScene* RecordsScene::create() { return qe::createAutoreleased<RecordsScene>(); }

qe::Scene* RecordsScene::createScene() {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("RecordsScene");
    // If the layer cannot be created, the caller still gets a scene, only without a child.
    if (RecordsScene* layer = RecordsScene::create()) scene->addChild(layer);
    return scene;
}

bool RecordsScene::init() {
    if (!qe::Layer::init()) return false;
    tq::EnsureSceneDrawn(tq::SceneKind::Records);
    qe::Size win = qe::Director::getInstance()->getWinSize();
    backdrop = Backdrop::create("menuBg.png");
    // The backdrop and both plates share order 0 and are added from back to front; texts and
    // buttons use order 1 to stay above them.
    addChild(backdrop, 0);
    backdrop->cover();
    // A shaded plate under the list and the totals, so the rows read over the sky and the meadow; dark
    // enough that the menu's own counter panels in the picture do not show through the rows.
    qe::Sprite* plate = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    plate->setOpacity(255);
    plate->setName("plate");
    plate->setPosition(win.width / 2, 665);
    qe::Size p = plate->getContentSize();
    // Scales the picture from its own size to 1900 by 1150. Centred at y 665 it reaches from 90 to
    // 1240, which takes in the totals at 200 and the headings at 1205. The test avoids dividing by
    // zero when the picture has no size.
    if (p.width > 0 && p.height > 0) plate->setScale(1900 / p.width, 1150 / p.height);
    addChild(plate, 0);
    // The picture's own shading lets a little light through; a second plate keeps the menu's counter
    // panels in the picture from showing between the rows.
    qe::Sprite* under = qe::Sprite::createWithSpriteFrameName("darkOverlay.png");
    under->setPosition(plate->getPosition());
    under->setScale(plate->getScaleX(), plate->getScaleY());
    addChild(under, 0);
    qe::ui::Text* title = makeText("Records", "title", 170, qe::Vec2(0.5f, 0.5f), qe::Vec2(win.width / 2, 1340));
    title->setTextColor(qe::Color4B(86, 63, 22, 255));
    addChild(title, 1);

    backButton = qe::ui::Button::create("backBtn.png", "backBtn_sel.png", "backBtn.png");
    backButton->setName("backButton");
    // Anchored by its top left corner because onScreenResized places it at the top left point of
    // the visible area; no position is set here.
    backButton->setAnchorPoint(qe::Vec2(0, 1));
    backButton->addTouchEventListener([this](qe::Ref*, qe::ui::TouchEventType t) {
        if (t == qe::ui::TouchEventType::ENDED) backCallback();
    });
    addChild(backButton, 1);

    message = qe::Label::createWithTTF("", "HEADTH__.TTF", 70);
    message->setName("message");
    message->setPosition(win.width / 2, 250);
    // Shown only once watchCallback fails to load a replay.
    message->setVisible(false);
    addChild(message, 1);

    createRows();
    createTotals();
    // Has to come after the backdrop and the back button are made, as it uses both without a null
    // test. This call also gives the button its first position.
    onScreenResized();
    return true;
}

void RecordsScene::createRows() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    const std::vector<RunRecord>& records = GlobalManager::getInstance()->records;
    // With no records, neither the headings nor the list are made, only this one line.
    if (records.empty()) {
        addChild(makeText("No runs yet", "noRuns", 100, qe::Vec2(0.5f, 0.5f), qe::Vec2(win.width / 2, 800)), 1);
        return;
    }
    struct Heading {
        const char* text;
        const char* name;
        // An anchorX of 1 makes the text end at x, which lines up numbers on the right; 0 makes it
        // start at x. The x values must match those passed to at() for the rows below.
        float x, anchorX;  // placed as the column's texts
    };
    const Heading headings[] = {{texts::kRecordsScore, "headScore", 640, 1},
                                {texts::kRecordsNuts, "headNuts", 960, 1},
                                {texts::kRecordsDate, "headDate", 1040, 0},
                                {texts::kRecordsEnd, "headEnd", 1450, 0}};
    for (const Heading& h : headings) {
        qe::ui::Text* t = makeText(h.text, h.name, 60, qe::Vec2(h.anchorX, 0.5f), qe::Vec2(h.x, kHeadingY));
        t->setTextColor(kHeadingInk);
        addChild(t, 1);
    }
    qe::ui::ScrollView* list = qe::ui::ScrollView::create();
    list->setName("list");
    list->setDirection(qe::ui::ScrollView::Direction::Vertical);
    list->setContentSize(qe::Size(kListWidth, kListHeight));
    list->setPosition(kListLeft, kListBottom);
    // Never shorter than the visible list: three rows need 582 but get 900, so they still hang
    // from the top; ten rows get 1940.
    float inner = std::max(kListHeight, kRowStep * float(records.size()));
    list->setInnerContainerSize(qe::Size(kListWidth, inner));
    // Comes after the inner size is set, since that size decides where the top is.
    list->jumpToTop();
    addChild(list, 1);
    qe::Node* rows = list->getInnerContainer();
    const std::string folder = tq::ReplayFolder();
    for (size_t i = 0; i < records.size(); ++i) {
        const RunRecord& r = records[i];
        // Row centres count down from the top of the inner container. With ten rows the first is
        // at 1940 - 97 = 1843 and the last at 97, half a row above the bottom.
        float y = inner - kRowStep / 2 - kRowStep * float(i);
        // Columns are given in the same screen x as the headings, but the rows are children of the
        // list's inner container, so its left edge is taken off: 640 becomes 454.
        auto at = [y](float x) { return qe::Vec2(x - kListLeft, y); };
        // Ranks and node names count from 1 (score1, watch1), while the index handed to
        // watchCallback counts from 0.
        std::string n = std::to_string(i + 1);
        rows->addChild(makeText(n + ".", ("rank" + n).c_str(), 70, qe::Vec2(1, 0.5f), at(420)));
        rows->addChild(makeText(tq::StringFromInt(r.score), ("score" + n).c_str(), 70, qe::Vec2(1, 0.5f), at(640)));
        rows->addChild(makeText(tq::NutsText(r.nuts), ("nuts" + n).c_str(), 70, qe::Vec2(1, 0.5f), at(960)));
        rows->addChild(makeText(tq::RecordDate(r.at), ("date" + n).c_str(), 70, qe::Vec2(0, 0.5f), at(1040)));
        rows->addChild(makeText(tq::KindName(r.deathKind), ("kind" + n).c_str(), 70, qe::Vec2(0, 0.5f), at(1450)));
        // A record whose replay is gone (or was never kept) has nothing to watch.
        std::error_code ec;
        // The overload taking an error_code returns false instead of throwing, so a folder that
        // cannot be read only costs the button. The row's texts are already added by now; continue
        // skips just the button.
        if (r.replay <= 0 || !std::filesystem::exists(folder + tq::ReplayFile(r.replay), ec)) continue;
        qe::ui::Button* watch = qe::ui::Button::create("playBtn.png", "playBtn_sel.png", "playBtn.png");
        watch->setName("watch" + n);
        watch->setScale(0.26f);
        // The picture stays small beside the row's texts; its touch area is a finger's.
        watch->setMinTouchSize(tq::kFingerSize);
        watch->setPosition(at(1980));
        // Captures i by value, as the loop variable is gone by the time the button is pressed.
        watch->addTouchEventListener([this, i](qe::Ref*, qe::ui::TouchEventType t) {
            if (t == qe::ui::TouchEventType::ENDED) watchCallback(int(i));
        });
        rows->addChild(watch);
    }
}

void RecordsScene::createTotals() {
    qe::Size win = qe::Director::getInstance()->getWinSize();
    GlobalManager* gm = GlobalManager::getInstance();
    // These are the manager's own counters, not sums over the rows shown, so they may exceed what
    // the list adds up to.
    std::string totals = "Runs " + tq::StringFromInt(gm->runCount) + "    Rescued " +
                         tq::StringFromInt(gm->getRescueCount()) + "    Dead " + tq::StringFromInt(gm->getDeathCount());
    addChild(makeText(totals, "totals", 90, qe::Vec2(0.5f, 0.5f), qe::Vec2(win.width / 2, 200)), 1);
}

void RecordsScene::onEnter() {
    qe::Layer::onEnter();
    tq::EnterSceneResidency(tq::SceneKind::Records);
}

void RecordsScene::onScreenResized() {
    backdrop->cover();
    backButton->setPosition(tq::GetAlignPointsNonMenu().topLeft);
}

bool RecordsScene::watchCallback(int row) {
    const std::vector<RunRecord>& records = GlobalManager::getInstance()->records;
    // The index is checked against the records as they are now, not as they were when the rows
    // were built.
    if (leaving || row < 0 || row >= int(records.size())) return false;
    playClick();
    std::string error;
    std::string path = tq::ReplayFolder() + tq::ReplayFile(records[row].replay);
    // Loading comes before leaving is set, so after a refused file the screen still works and
    // another row can be tried. Then::Back makes the playback open a new records scene when it
    // finishes.
    std::shared_ptr<tq::ReplayPlayback> replay = tq::ReplayPlayback::load(path, tq::ReplayPlayback::Then::Back, error);
    if (!replay) {
        // The log gets the exact reason; the player sees one fixed line whatever went wrong.
        QE_LOGW(gamelog::kRecords, "%s", error.c_str());
        message->setString("This replay cannot be played");
        message->setVisible(true);
        return false;
    }
    leaving = true;
    qe::Director::getInstance()->replaceScene(GameScene::createReplayScene(replay));
    return true;
}

void RecordsScene::backCallback() {
    if (leaving) return;
    leaving = true;
    playClick();
    qe::Director::getInstance()->replaceScene(MenuScene::createScene());
}

void RecordsScene::controlPressed(const qe::Control& c) {
    if (c.kind == qe::Control::Kind::Back) backButton->press();
}

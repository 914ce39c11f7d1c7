#include "SaveNotice.h"

#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/ErrorStop.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace {

using Health = qe::KeyValueStore::Health;

const char* const kNoticeName = "saveNotice";
const char* const kCheckKey = "saveNotice";
// Above everything a scene puts on its layer; the line takes no touches.
const int kNoticeZ = 1 << 20;
// Small, white on a dark shadow so it reads over sky, water and night alike.
const float kFontSize = 40;
const float kBottomMargin = 26;

// The driver of the check: a node that never enters a scene, so the scheduler never pauses it.
qe::Node* checker() {
    static qe::Node* node = [] {
        qe::Node* n = qe::Node::create();
        n->retain();
        return n;
    }();
    return node;
}

// The scene on screen, or the one coming in while a transition runs.
qe::Scene* currentScene() {
    const auto& stack = qe::Director::getInstance()->getSceneStack();
    return stack.empty() ? nullptr : stack.back();
}

qe::Label* makeNotice() {
    qe::Label* line = qe::Label::createWithTTF("", "HEADTH__.TTF", kFontSize);
    line->setName(kNoticeName);
    line->setTextColor(qe::Color4B(255, 255, 255, 255));
    line->enableShadow(qe::Color4B(0, 0, 0, 200), qe::Size(2, -2), 0);
    line->setAnchorPoint(qe::Vec2(0.5f, 0));
    return line;
}

void refresh() {
    qe::Scene* scene = currentScene();
    if (!scene) return;
    qe::Node* shown = scene->getChildByName(kNoticeName);
    const qe::KeyValueStore* store = qe::KeyValueStore::peekInstance();
    // After an error stop nothing is saved on purpose: there is nothing to tell.
    const char* text = store && !qe::errorStopRaised() ? tq::SaveNoticeText(store->status().health) : "";
    if (!*text) {
        if (shown) shown->removeFromParent();
        return;
    }
    auto* line = dynamic_cast<qe::Label*>(shown);
    if (!line) {
        line = makeNotice();
        scene->addChild(line, kNoticeZ);
    }
    if (line->getString() != text) line->setString(text);
    qe::Director* director = qe::Director::getInstance();
    qe::Vec2 origin = director->getVisibleOrigin();
    qe::Size visible = director->getVisibleSize();
    const qe::Vec2 at(origin.x + visible.width / 2, origin.y + kBottomMargin);
    // Only when the screen changed, so a steady line is not recomputed every frame.
    if (line->getPosition().x != at.x || line->getPosition().y != at.y) line->setPosition(at);
}

}  // namespace

namespace tq {

const char* SaveNoticeText(Health health) {
    switch (health) {
        case Health::Saving: return "";
        case Health::NoRoom: return "Progress cannot be saved until there is room on the disk";
        case Health::ReadOnly: return "Progress cannot be saved: the save folder is read-only";
        case Health::Failing: return "Progress cannot be saved right now; the game keeps trying";
    }
    return "";
}

void InstallSaveNotice() {
    qe::Scheduler* scheduler = qe::Director::getInstance()->getScheduler();
    if (scheduler->isScheduled(checker(), kCheckKey)) return;
    scheduler->schedule(checker(), [](float) { refresh(); }, 0, qe::Node::kRepeatForever, 0, kCheckKey);
}

}  // namespace tq

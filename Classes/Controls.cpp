#include "Controls.h"

#include "DeathScene.h"
#include "GameScene.h"
#include "MenuScene.h"
#include "RecordsScene.h"
#include "ShopScene.h"
#include "SoundSettings.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/InputEvent.h"
#include "engine/scene/Scene.h"

namespace tq {

namespace {

// The layer of the scene the player sees: the top of the director's stack.
qe::Node* screenLayer() {
    const auto& stack = qe::Director::getInstance()->getSceneStack();
    if (stack.empty() || stack.back()->getChildren().empty()) return nullptr;
    return stack.back()->getChildren()[0];
}

}  // namespace

void InstallControls() {
    qe::Director::getInstance()->getEventDispatcher()->setControlHandler(
        [](const qe::Control& c) { HandleControl(c); });
}

void HandleControl(const qe::Control& c) {
    // Mute is the same everywhere; the screen then shows its toggles as they now are.
    if (c.kind == qe::Control::Kind::Mute) ToggleAllSound();
    qe::Node* layer = screenLayer();
    if (auto* game = dynamic_cast<GameScene*>(layer))
        game->controlPressed(c);
    else if (auto* menu = dynamic_cast<MenuScene*>(layer))
        menu->controlPressed(c);
    else if (auto* shop = dynamic_cast<ShopScene*>(layer))
        shop->controlPressed(c);
    else if (auto* death = dynamic_cast<DeathScene*>(layer))
        death->controlPressed(c);
    else if (auto* records = dynamic_cast<RecordsScene*>(layer))
        records->controlPressed(c);
}

}  // namespace tq

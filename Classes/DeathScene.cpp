#include "DeathScene.h"

#include "engine/base/Log.h"
#include "engine/scene/Scene.h"

DeathScene* DeathScene::create() {
    auto* layer = new DeathScene;
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

qe::Scene* DeathScene::createScene(int deathKind) {
    qe::Scene* scene = qe::Scene::create();
    scene->setName("DeathScene");
    if (DeathScene* layer = DeathScene::create()) {
        layer->fallerKind = deathKind;
        scene->addChild(layer);
    }
    qe::log(qe::LogLevel::Info, "DEATHSCENE", "result scene for a creature of kind %d", deathKind);
    return scene;
}

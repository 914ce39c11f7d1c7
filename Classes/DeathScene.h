#pragma once
// The result screen after a run. For now a stand-in: it only records and logs the kind of the
// creature whose fall ended the run.
#include "engine/scene/Node.h"

namespace qe {
class Scene;
}

class DeathScene : public qe::Layer {
public:
    static DeathScene* create();
    // A new scene named "DeathScene" with a new DeathScene as its only child.
    static qe::Scene* createScene(int deathKind);

    int fallerKind = 0;

protected:
    DeathScene() = default;
};

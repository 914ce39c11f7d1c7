#pragma once
// Scene: the root of a tree that the director runs. Anchored at (0, 0), sized to the design area.
#include "engine/scene/Node.h"

namespace qe {

class Scene : public Node {
public:
    static Scene* create();
    bool init() override;
    Scene* asScene() { return this; }
};

}  // namespace qe

#pragma once
// A view without GL: a fixed frame size and nothing drawn. The headless runner uses it with
// --no-render so a run is pure logic and needs no display or GPU.
#include <string>

#include "engine/scene/View.h"

namespace qe {

class NullView : public View {
public:
    static NullView* create(const std::string& name, int frameWidth, int frameHeight);
    NullView(const std::string& name, int frameWidth, int frameHeight);
};

}  // namespace qe

#include "engine/scene/View.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace qe {

namespace {
View::Factory& factory() {
    static View::Factory f;
    return f;
}
}  // namespace

void View::setFactory(Factory f) { factory() = std::move(f); }

View* View::create(const std::string& name) {
    if (!factory()) {
        QE_LOGE("VIEW", "no view factory registered; cannot create view \"%s\"", name.c_str());
        return nullptr;
    }
    View* v = factory()(name);
    if (v) v->autorelease();
    return v;
}

void View::setFrameSize(float w, float h) {
    if (!(w > 0) || !(h > 0)) {
        QE_LOGW("VIEW", "ignoring frame size %gx%g", w, h);
        return;
    }
    frameSize_ = Size(w, h);
    updateScale();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    if (!(w > 0) || !(h > 0)) {
        QE_LOGW("VIEW", "ignoring design resolution %gx%g", w, h);
        return;
    }
    designSize_ = Size(w, h);
    policy_ = policy;
    updateScale();
}

void View::updateScale() {
    // No border: fill the frame, cropping whichever axis overflows.
    scale_ = std::max(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
}

Size View::getVisibleSize() const {
    return Size(std::min(designSize_.width, frameSize_.width / scale_),
                std::min(designSize_.height, frameSize_.height / scale_));
}

Vec2 View::getVisibleOrigin() const {
    Size v = getVisibleSize();
    return Vec2((designSize_.width - v.width) / 2, (designSize_.height - v.height) / 2);
}

Vec2 View::frameToDesign(Vec2 pixel) const {
    Vec2 o = getVisibleOrigin();
    return Vec2(pixel.x / scale_ + o.x, (frameSize_.height - pixel.y) / scale_ + o.y);
}

}  // namespace qe

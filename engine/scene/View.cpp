/*
 * Maps between frame pixels and design points, and creates views through one registered factory.
 * The frame size, design size and policy together give a single scale, recomputed whenever a
 * setter accepts new values. The visible rectangle and the input conversion are derived from that
 * scale on demand.
 */
#include "engine/scene/View.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/Director.h"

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
        QE_LOGE(logtag::kView, "no view factory registered; cannot create view \"%s\"", name.c_str());
        return nullptr;
    }
    View* v = factory()(name);
    // The factory's one reference passes to the autorelease pool, so a caller that keeps the view
    // must retain it.
    if (v) v->autorelease();
    return v;
}

void View::setFrameSize(float w, float h) {
    // The negated test also refuses NaN. A zero size would reach the divisions by scale_.
    if (!(w > 0) || !(h > 0)) {
        QE_LOGW(logtag::kView, "ignoring frame size %gx%g", w, h);
        return;
    }
    bool changed = !(frameSize_ == Size(w, h));
    frameSize_ = Size(w, h);
    updateScale();
    Director* director = Director::peekInstance();
    // The scale is already updated here, so scenes that lay themselves out again read the new
    // visible rectangle.
    if (changed && director && director->getOpenGLView() == this) director->viewResized();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy policy) {
    if (!(w > 0) || !(h > 0)) {
        QE_LOGW(logtag::kView, "ignoring design resolution %gx%g", w, h);
        return;
    }
    bool changed = !(designSize_ == Size(w, h)) || policy_ != policy;
    designSize_ = Size(w, h);
    policy_ = policy;
    updateScale();
    Director* director = Director::peekInstance();
    if (changed && director && director->getOpenGLView() == this) director->viewResized();
}

void View::updateScale() {
    float sx = frameSize_.width / designSize_.width, sy = frameSize_.height / designSize_.height;
    // No border fills the frame, cropping whichever axis overflows; expand shows all of the design
    // area and more of the world on the longer axis.
    scale_ = policy_ == ResolutionPolicy::Expand ? std::min(sx, sy) : std::max(sx, sy);
}

Size View::getVisibleSize() const {
    Size v(frameSize_.width / scale_, frameSize_.height / scale_);
    if (policy_ == ResolutionPolicy::Expand)
        return Size(std::max(designSize_.width, v.width), std::max(designSize_.height, v.height));
    // For a 1920x1080 frame and a 2272x1536 design, no border scales by about 0.845 and shows
    // 2272x1278, with its origin at (0, 129). The clamp absorbs rounding on the fitted axis.
    return Size(std::min(designSize_.width, v.width), std::min(designSize_.height, v.height));
}

Vec2 View::getVisibleOrigin() const {
    Size v = getVisibleSize();
    return Vec2((designSize_.width - v.width) / 2, (designSize_.height - v.height) / 2);
}

Vec2 View::frameToDesign(Vec2 pixel) const {
    Vec2 o = getVisibleOrigin();
    // Subtracting from the frame height turns y down into y up; the origin then adds the cropped
    // margin.
    return Vec2(pixel.x / scale_ + o.x, (frameSize_.height - pixel.y) / scale_ + o.y);
}

}  // namespace qe

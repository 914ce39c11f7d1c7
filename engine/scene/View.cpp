#include "engine/scene/View.h"

#include <algorithm>
#include <cmath>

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
    if (!(w > 0) || !(h > 0)) {
        QE_LOGW(logtag::kView, "ignoring frame size %gx%g", w, h);
        return;
    }
    bool changed = !(frameSize_ == Size(w, h));
    frameSize_ = Size(w, h);
    updateScale();
    tellDirector(changed);
}

void View::setSafeInsets(SafeInsets in) {
    float edges[] = {in.top, in.right, in.bottom, in.left};
    for (float e : edges) {
        if (!std::isfinite(e) || e < 0) {
            QE_LOGW(logtag::kView, "ignoring safe-area insets %g %g %g %g", in.top, in.right, in.bottom, in.left);
            return;
        }
    }
    bool changed = !(insets_ == in);
    insets_ = in;
    updateScale();
    tellDirector(changed);
}

void View::tellDirector(bool changed) {
    Director* director = Director::peekInstance();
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
    tellDirector(changed);
}

// Insets that leave less than a pixel of the frame (a frame smaller than the page's insets while a
// window is being resized) count as none.
View::SafeSpan View::safeSpan() const {
    SafeSpan s{insets_.left, insets_.bottom, frameSize_.width - insets_.left - insets_.right,
               frameSize_.height - insets_.top - insets_.bottom};
    if (s.w < 1 || s.h < 1) s = SafeSpan{0, 0, frameSize_.width, frameSize_.height};
    return s;
}

void View::updateScale() {
    SafeSpan safe = policy_ == ResolutionPolicy::Expand ? safeSpan() : SafeSpan{0, 0, frameSize_.width, frameSize_.height};
    float sx = safe.w / designSize_.width, sy = safe.h / designSize_.height;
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
    if (policy_ != ResolutionPolicy::Expand) return Vec2((designSize_.width - v.width) / 2, (designSize_.height - v.height) / 2);
    // The design area is centred in the safe part of the frame; the frame's lower-left corner lies
    // that far before it.
    SafeSpan safe = safeSpan();
    float left = safe.x + (safe.w - designSize_.width * scale_) / 2;
    float bottom = safe.y + (safe.h - designSize_.height * scale_) / 2;
    return Vec2(-left / scale_, -bottom / scale_);
}

// The visible rectangle is the whole frame (the design area, cropped or expanded, maps onto it), so
// the safe part is the frame's, scaled.
Size View::getSafeSize() const {
    SafeSpan safe = safeSpan();
    return Size(safe.w / scale_, safe.h / scale_);
}

Vec2 View::getSafeOrigin() const {
    SafeSpan safe = safeSpan();
    Vec2 o = getVisibleOrigin();
    return Vec2(o.x + safe.x / scale_, o.y + safe.y / scale_);
}

Vec2 View::frameToDesign(Vec2 pixel) const {
    Vec2 o = getVisibleOrigin();
    // Subtracting from the frame height turns y down into y up; the origin then adds the cropped
    // margin.
    return Vec2(pixel.x / scale_ + o.x, (frameSize_.height - pixel.y) / scale_ + o.y);
}

}  // namespace qe

#include "Backdrop.h"

#include <cmath>

#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"

namespace tq {
qe::Rect VisibleRect() {
    qe::Director* d = qe::Director::getInstance();
    return qe::Rect(d->getVisibleOrigin(), d->getVisibleSize());
}
}  // namespace tq

Backdrop* Backdrop::create(const std::string& frameName, float scale) {
    auto* b = new Backdrop;
    b->init();
    b->autorelease();
    b->frame_ = frameName;
    b->scale_ = scale;
    b->cover();
    return b;
}

void Backdrop::cover(float marginBelow) {
    removeAllChildren();
    qe::Size win = qe::Director::getInstance()->getWinSize();
    qe::Vec2 centre(win.width / 2, win.height / 2);
    qe::Sprite* probe = qe::Sprite::createWithSpriteFrameName(frame_);
    if (!probe) return;
    qe::Size size = probe->getContentSize();
    float tw = size.width * scale_, th = size.height * scale_;
    if (!(tw > 0) || !(th > 0)) {
        addChild(probe);
        probe->setPosition(centre);
        return;
    }
    // Tile (i, j) is the picture moved by (i tw, j th), mirrored on the axes where i or j is odd.
    qe::Rect need = tq::VisibleRect();
    float x0 = need.minX(), x1 = need.maxX(), y0 = need.minY() - marginBelow, y1 = need.maxY();
    int i0 = int(std::floor((x0 - (centre.x - tw / 2)) / tw)), i1 = int(std::ceil((x1 - (centre.x + tw / 2)) / tw));
    int j0 = int(std::floor((y0 - (centre.y - th / 2)) / th)), j1 = int(std::ceil((y1 - (centre.y + th / 2)) / th));
    // A rectangle just past the picture's edge would otherwise ask for a sliver of a copy.
    const float slack = 0.5f;
    if (x0 >= centre.x - tw / 2 - slack) i0 = 0;
    if (x1 <= centre.x + tw / 2 + slack) i1 = 0;
    if (y0 >= centre.y - th / 2 - slack) j0 = 0;
    if (y1 <= centre.y + th / 2 + slack) j1 = 0;
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            qe::Sprite* tile = (i == 0 && j == 0) ? probe : qe::Sprite::createWithSpriteFrameName(frame_);
            tile->setScale(scale_);
            tile->setPosition(centre.x + i * tw, centre.y + j * th);
            tile->setFlippedX(i % 2 != 0);
            tile->setFlippedY(j % 2 != 0);
            addChild(tile, (i == 0 && j == 0) ? 1 : 0);
        }
    }
}

#pragma once
// packPage's hand-over of a page's spare rows to the labels (TexturePageRoom.cpp).
namespace qe {
class Texture;
// From now on labels go on rows [top, top + rows) of page, `width` pixels wide, each with `gutter`
// pixels of its edges around it. Pictures on an older page keep their places there until they change.
void offerSpareRoom(Texture* page, int top, int width, int rows, int gutter);
}  // namespace qe

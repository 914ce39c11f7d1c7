#pragma once
// An off-screen picture of w x h points (w x h x content scale pixels) that nodes can be drawn into
// and that can be saved as a PNG. Drawing is immediate: between begin...() and end() every visited
// node lands in the texture, seen through the texture's own projection (its points, origin at its
// bottom-left), and end() flushes. As a node it shows the result through getSprite() (its child).
//
// The node itself has no size: its sprite is centred on its position, so the position is the middle
// of the picture and scaling grows it around that point.
//
// Without a GL renderer (logic-only runs) begin/end do nothing and saveToFile fails with a log line.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

class Renderer;
class RenderTarget;
class Sprite;
class Texture;

// A picture being written to a PNG file off the main thread. Saves run one after another, so two
// saves to one path end with the later picture.
class PictureSave {
public:
    // Waits until the file is written (doing the work here if no worker has started it); true when
    // the file is complete. Later calls return the same answer at once. A save handed to the
    // platform's own encoder (see RenderTexture::setPictureEncoder) cannot be waited for on the main
    // thread: finish then says whether it is written by now.
    bool finish();
    bool isFinished() const;
    const std::string& path() const { return path_; }

private:
    friend class RenderTexture;
    struct Work;
    std::shared_ptr<Work> work_;
    std::string path_;
};

// A platform that encodes pictures off the main thread by itself (a browser's worker, where the
// build has no threads): handed the straight RGBA pixels, top row first, it writes the PNG to path
// and calls done(written) later, on the main thread.
using PictureEncoder = std::function<void(std::vector<uint8_t> rgba, int width, int height, const std::string& path,
                                          std::function<void(bool written)> done)>;

class RenderTexture : public Node {
public:
    // Where the decode pool has no workers, saves with alpha go to this encoder instead of being
    // encoded in one piece on the main thread; nullptr hands them to the pool again.
    static void setPictureEncoder(PictureEncoder encoder);

    static RenderTexture* create(int widthPoints, int heightPoints);
    ~RenderTexture() override;

    // Colours are straight, 0..1.
    void beginWithClear(float r, float g, float b, float a);
    void begin();
    // Visits node (and its subtree) into the texture as if its parent sat at the texture's origin.
    void visitNode(Node* node);
    void end();
    void clear(float r, float g, float b, float a);
    // The renderer that is drawing into this texture between begin and end (nullptr otherwise), for
    // callers that visit with their own transform.
    Renderer* getRenderer() const { return active_; }

    // A bare file name goes into the writable directory; a path with a '/' is used as it is. The file
    // is complete when this returns. PNG with alpha when isRGBA, else without.
    bool saveToFile(const std::string& fileName, bool isRGBA = true);
    // The same file, but only the read-back happens now: turning the pixels round, encoding and
    // writing run on the decode pool, so a frame does not wait for them. nullptr (logged) without GL.
    std::unique_ptr<PictureSave> saveToFileInBackground(const std::string& fileName, bool isRGBA = true);
    // Reads the pixels back: straight RGBA8, top row first; false without GL.
    bool readPixels(std::vector<uint8_t>& rgba) const;

    Sprite* getSprite() const { return sprite_; }
    // nullptr without GL.
    Texture* getTexture() const;
    int getPixelsWide() const { return widthPx_; }
    int getPixelsHigh() const { return heightPx_; }

private:
    std::unique_ptr<PictureSave> saveThroughEncoder(std::vector<uint8_t> rows, int w, int h, const std::string& path);
    QE_CREATED_AUTORELEASED;
    RenderTexture() = default;
    using Node::init;
    bool init(int widthPoints, int heightPoints);
    bool ensureTarget();
    int widthPts_ = 0, heightPts_ = 0, widthPx_ = 0, heightPx_ = 0;
    Sprite* sprite_ = nullptr;
    std::unique_ptr<RenderTarget> target_;
    Renderer* active_ = nullptr;
    float savedAlpha_ = 1;
};

}  // namespace qe

#pragma once
// A framebuffer with a colour texture (and, when asked, a packed depth/stencil buffer) of a size in
// pixels. Made in the current GL context; it belongs to that context and must go before it does.
#include <cstdint>
#include <memory>
#include <vector>

namespace qe {

class Texture;

class RenderTarget {
public:
    // nullptr (logged) when the framebuffer cannot be completed.
    static std::unique_ptr<RenderTarget> create(int widthPx, int heightPx, bool depthStencil);
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    unsigned framebuffer() const { return fbo_; }
    // The colour texture (rows bottom-up); the target keeps a reference.
    Texture* texture() const { return texture_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Straight RGBA8, top row first. The caller flushes the renderer first.
    void readPixels(std::vector<uint8_t>& rgba) const;
    // What GL holds: premultiplied RGBA8, bottom row first. The only part of a read-back that needs
    // the context; straightPicture() turns it into readPixels()'s form on any thread.
    void readRawPixels(std::vector<uint8_t>& rows) const;
    static void straightPicture(std::vector<uint8_t>& rows, int width, int height);
    // True while the context it was made in is the current one.
    bool isAlive() const;

private:
    RenderTarget() = default;
    Texture* texture_ = nullptr;
    unsigned fbo_ = 0, depthStencil_ = 0;
    int width_ = 0, height_ = 0;
    unsigned generation_ = 0;
};

}  // namespace qe

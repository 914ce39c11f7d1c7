#pragma once
// The GL ES 2 batcher. Nodes hand it quads, triangle strips and indexed triangles in world points;
// it keeps them in one vertex/index buffer and ends a batch only when the texture or the blend mode
// changes, or when someone needs the pixels (flush).
//
// Between beginFrame and endFrame the batches of the view's own target are recorded, not sent: at the
// end the frame is compared with the last one (vertices, indices, textures with their content stamps,
// blending, projection, scissor, clears, target), and a frame that would draw exactly the picture the
// target still holds is dropped. Anything that cannot wait for the end of the frame (another target
// pushed, a flush because someone reads pixels) sends what was recorded and the rest of that frame
// goes out at once, never dropped. Outside a frame every batch goes out as soon as it ends.
//
// Every texture is premultiplied, so vertex colours are premultiplied too (see premultiplied()) and
// "Normal" blending is ONE, ONE_MINUS_SRC_ALPHA: a translucent sprite over an opaque clear keeps the
// target's alpha at 1.
//
// Needs a current GL context for everything that draws; a Renderer is made by a GL view (or a test)
// after its context exists, and must be destroyed while that context is still current.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/SlotList.h"

namespace qe {

class Texture;

enum class BlendMode {
    Normal,    // premultiplied source over destination
    Additive,  // source added to destination (glows, sparks)
    // Source replaces destination, blending off: the same pixels as Normal when every texel the
    // quad samples is opaque and its vertices' alpha is 255, for a fraction of the fill cost. The
    // caller vouches for that; under a global fade it is drawn as Normal.
    Opaque,
    // Opaque, and every pixel's centre on a texel's centre (a picture drawn at one texel per pixel
    // on whole pixels): sampled nearest, which reads the very texels filtering reads, for less.
    OpaqueTexelAligned,
};

constexpr bool isOpaque(BlendMode b) { return b == BlendMode::Opaque || b == BlendMode::OpaqueTexelAligned; }

// One vertex: position in points (before the projection), texture coordinates (0,0 = top-left of the
// picture), colour premultiplied by its alpha.
struct Vertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Four corners: bottom-left, bottom-right, top-left, top-right.
struct Quad {
    Vertex bl, br, tl, tr;
};

// The colour a vertex wants for tint c at opacity c.a.
constexpr Color4B premultiplied(Color4B c) {
    return {uint8_t((c.r * c.a + 127) / 255), uint8_t((c.g * c.a + 127) / 255),
            uint8_t((c.b * c.a + 127) / 255), c.a};
}

// Room at the end of a batch for vertices the caller writes itself (see Renderer::queueQuads), for
// nodes that make hundreds a frame and would otherwise build them only to have them copied. Every
// texture coordinate written there goes through mapU / mapV (the picture may sit on a page) and
// every colour through color (the global fade).
struct VertexRun {
    Vertex* vertices = nullptr;
    size_t count = 0;  // quads for queueQuads, vertices for queueStrip
    float u0 = 0, v0 = 0, uScale = 1, vScale = 1;
    float fade = 1;
    float mapU(float u) const { return u0 + u * uScale; }
    float mapV(float v) const { return v0 + v * vScale; }
    Color4B color(Color4B c) const { return fade >= 1 ? c : faded(c, fade); }
    // A premultiplied colour at `fade` (0..1) of its strength.
    static Color4B faded(Color4B c, float fade) {
        return {uint8_t(c.r * fade + 0.5f), uint8_t(c.g * fade + 0.5f), uint8_t(c.b * fade + 0.5f),
                uint8_t(c.a * fade + 0.5f)};
    }
};

// Writes the quad centre -+ across -+ up into out (four corners in a Quad's order) in one colour:
// u runs from uLeft to uRight along across, v from vBottom to vTop along up.
inline void writeQuad(Vertex* out, Vec2 centre, Vec2 across, Vec2 up, float uLeft, float uRight, float vBottom,
                      float vTop, Color4B c) {
    auto corner = [&](Vertex& v, Vec2 p, float u, float tv) {
        v.x = p.x; v.y = p.y; v.u = u; v.v = tv;
        v.r = c.r; v.g = c.g; v.b = c.b; v.a = c.a;
    };
    corner(out[0], centre - across - up, uLeft, vBottom);
    corner(out[1], centre + across - up, uRight, vBottom);
    corner(out[2], centre - across + up, uLeft, vTop);
    corner(out[3], centre + across + up, uRight, vTop);
}

class Renderer {
public:
    // Compiles the shaders; the GL context must be current.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // --- frame ---
    // Starts a frame of the view's own target and counts draw calls afresh. pictureKept: the target
    // still holds the picture of the last frame that was sent (a view that cannot tell says false).
    void beginFrame(bool pictureKept = false);
    // Ends the frame: sends it, or drops it when it matches the last frame sent, the picture is kept
    // and no texture it samples changed since. True when it was sent (at the end or on the way).
    bool endFrame();
    // Off: every frame is sent (benchmarks that measure drawing the same picture again).
    void setSkipUnchangedFrames(bool on) { skipUnchanged_ = on; }
    // Draw calls of the batches ended since beginFrame() (sent, or recorded to be sent); 0 after
    // endFrame dropped the frame.
    unsigned getDrawCalls() const { return drawCalls_; }
    // Told about every batch as it ends, with the blending it is drawn with, also in a frame that is
    // then dropped as unchanged (benchmarks copy a frame's vertices with it). Indices count from the
    // batch's first vertex.
    using BatchObserver = std::function<void(const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                                             size_t indexCount, BlendMode)>;
    void setBatchObserver(BatchObserver observer) { batchObserver_ = std::move(observer); }
    // Sends everything queued to GL now. Render textures and read-backs call it; the game may too
    // when it needs the pixels before the frame ends (the rest of that frame then goes out at once).
    void flush();
    void render() { flush(); }

    // --- targets and projection ---
    // The framebuffer a view draws into (0 for a window's own) and its size in pixels.
    void setDefaultTarget(unsigned framebuffer, int widthPx, int heightPx);
    // Binds a framebuffer (flushing first) with a viewport of its size; pop restores the previous one.
    void pushTarget(unsigned framebuffer, int widthPx, int heightPx);
    void popTarget();
    // Maps the area (in points) onto the whole current target; pop restores the previous mapping.
    void pushProjection(const Rect& area);
    void popProjection();
    const Rect& getProjectionArea() const;
    // The size in pixels of the target drawn into now.
    int getTargetWidth() const { return targets_.back().w; }
    int getTargetHeight() const { return targets_.back().h; }
    // Draws only inside rect (in the points of the current projection, edges snapped to the nearest
    // pixel of the current target) until the matching pop; a nested push draws only where it
    // overlaps the enclosing one. Both flush what was queued before, so each batch is clipped by the
    // rectangle that was active when it was queued. A target pushed later starts unclipped; popping
    // it brings its parent's rectangle back.
    void pushScissor(const Rect& rect);
    void popScissor();
    // Clears the current target to a straight (not premultiplied) colour; an active scissor limits it.
    void clear(float r, float g, float b, float a);

    // --- drawing (queued; texture nullptr means plain colour) ---
    void drawQuad(const Texture* texture, const Quad& quad, BlendMode blend = BlendMode::Normal);
    // quadCount quads of one picture, as that many drawQuad calls would queue them: corners holds
    // four vertices a quad, in a Quad's order (bottom-left, bottom-right, top-left, top-right). The
    // batch is looked at once, not per quad (particles, a skeleton's attachments).
    void drawQuads(const Texture* texture, const Vertex* corners, size_t quadCount,
                   BlendMode blend = BlendMode::Normal);
    // Queues up to quadCount quads of one picture, as drawQuads would, and returns their vertices
    // for the caller to write (four a quad, in a Quad's order) before anything else is queued. A
    // batch holds a bounded number: run.count says how many it took, and the caller asks again for
    // the rest.
    VertexRun queueQuads(const Texture* texture, size_t quadCount, BlendMode blend = BlendMode::Normal);
    // A strip of 3 <= n vertices (at most a batch's worth) to be written by the caller, as queueQuads.
    VertexRun queueStrip(const Texture* texture, size_t n, BlendMode blend = BlendMode::Normal);
    // A strip of n >= 3 vertices, as GL_TRIANGLE_STRIP would draw it.
    void drawTriangleStrip(const Texture* texture, const Vertex* vertices, size_t n,
                           BlendMode blend = BlendMode::Normal);
    // Triangles by index into vertices (indices < count).
    void drawTriangles(const Texture* texture, const Vertex* vertices, size_t count, const uint16_t* indices,
                       size_t indexCount, BlendMode blend = BlendMode::Normal);
    // A flat rectangle (in the coordinates of transform) of a straight colour.
    void drawSolidRect(const Affine& transform, const Rect& rect, Color4B color);

    // --- global fade ---
    // Multiplies every colour queued from now on (transitions fade whole scenes with it). 0..1.
    void setAlphaMultiplier(float m) { alphaMul_ = m < 0 ? 0 : (m > 1 ? 1 : m); }
    float getAlphaMultiplier() const { return alphaMul_; }

    // The renderer of the GL view the director draws with, or nullptr without GL (--no-render, tests
    // without a context). Views set it when they make their renderer.
    static Renderer* current();
    static void setCurrent(Renderer* renderer);

private:
    struct Target {
        unsigned fbo;
        int w, h;
        size_t scissorBase;  // scissors pushed before this target do not clip it
    };
    struct PixelBox {
        int x0, y0, x1, y1;
    };
    // One ended batch or clear, with all the state it is drawn with; its vertices and indices are a
    // range of the frame's lists.
    struct Batch {
        bool isClear = false;
        BlendMode blend = BlendMode::Normal;
        bool scissored = false;
        PixelBox scissor{0, 0, 0, 0};
        Rect projection;
        unsigned texture = 0;        // GL name
        uint64_t textureStamp = 0;   // its content stamp when the batch ended
        bool unfiltered = false;     // sampled nearest, then the texture's own filters again:
        bool minLinear = false, magLinear = false;
        float clearColor[4] = {0, 0, 0, 0};
        size_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    static bool sameBatch(const Batch& a, const Batch& b);
    bool sameAsLastFrame() const;
    void prepareBatch(const Texture* texture, BlendMode blend, size_t vertexCount, size_t indexCount);
    // The run's mapping and fade, for the batch prepareBatch set up.
    VertexRun runFor(Vertex* vertices, size_t count) const;
    // Copies n vertices into the run's place, mapped and faded as the run says.
    static void copyInto(const VertexRun& run, const Vertex* v, size_t n);
    // Ends the batch being queued: recorded in a frame, sent outside one.
    void endBatch();
    // Sends the recorded batches from the first on and forgets them; the picture the target holds is
    // then no longer a recorded frame's, unless the caller (endFrame) says so.
    void submit(size_t first);
    void forgetRecorded();
    // Sends what the frame recorded so far; the rest of the frame goes out as it comes.
    void stopRecording();
    void setScissorState(const Batch& b);
    void applyProjection(const Rect& r);
    void applyTarget(const Target& t);
    void applyScissor();
    bool currentScissor(PixelBox& box) const;

    struct Gl;
    std::unique_ptr<Gl> gl_;
    // The batches ended and not yet sent (a whole frame while recording), and the one being queued:
    // vertices and indices from batchVertex0_ / batchIndex0_ on.
    SlotList<Vertex> vertices_;
    SlotList<uint16_t> indices_;
    std::vector<Batch> batches_;
    size_t batchVertex0_ = 0, batchIndex0_ = 0;
    // The last frame sent whole from its recording, and whether the target still holds its picture.
    SlotList<Vertex> lastVertices_;
    SlotList<uint16_t> lastIndices_;
    std::vector<Batch> lastBatches_;
    Target lastTarget_{0, 0, 0, 0};
    bool lastValid_ = false;
    bool recording_ = false;
    bool pictureKept_ = false;
    bool skipUnchanged_ = true;
    const Texture* batchTexture_ = nullptr;
    BlendMode batchBlend_ = BlendMode::Normal;
    unsigned drawCalls_ = 0;
    BatchObserver batchObserver_;
    float alphaMul_ = 1;
    // The picture being queued sits on a page: its coordinates are mapped there.
    bool onPage_ = false;
    float pageU0_ = 0, pageV0_ = 0, pageUScale_ = 1, pageVScale_ = 1;
    std::vector<Target> targets_;
    std::vector<Rect> projections_;
    std::vector<PixelBox> scissors_;
};

}  // namespace qe

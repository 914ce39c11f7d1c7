/*
 * Turns queued quads, strips and triangles into GL ES draw calls along one path: the draw methods
 * call prepareBatch, append vertices and indices to shared lists, and endBatch closes the open
 * range into a Batch that submit draws. The open batch is whatever lies past batchVertex0_ and
 * batchIndex0_, so code that changes the target, projection or scissor ends it first, while its
 * old state is still on the stacks. recording_ decides whether ended batches wait for endFrame or
 * go to GL straight away. Pushes and pops of targets, projections and scissors must pair up.
 */
#include "engine/gfx/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "internal/Shaders.h"
#include "engine/gfx/Texture.h"

namespace qe {

namespace {
Renderer* g_current = nullptr;
// Indices are 16-bit, so a batch holds at most this many vertices before it is sent.
constexpr size_t kMaxBatchVertices = 65535;

// Returns the shader object even when compiling fails: the log carries the compiler's message, and
// the link check in the constructor then finds the failure.
GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {};
        glGetShaderInfoLog(s, sizeof info, nullptr, info);
        QE_LOGE(logtag::kRender, "shader does not compile: %s", info);
    }
    return s;
}
}  // namespace

// Defined here so that the header needs no GL types. The unique_ptr to it can only be destroyed
// where the struct is complete, which is why the destructor lives in this file too. -1 is what GL
// returns for a name it does not find.
struct Renderer::Gl {
    GLuint program = 0, vbo = 0, ibo = 0;
    GLint aPosition = -1, aTexCoord = -1, aColor = -1, uProj = -1, uTexture = -1;
};

Renderer::Renderer() : gl_(new Gl) {
    GLuint vs = compile(GL_VERTEX_SHADER, shaders::kSpriteVertex);
    GLuint fs = compile(GL_FRAGMENT_SHADER, shaders::kSpriteFragment);
    gl_->program = glCreateProgram();
    glAttachShader(gl_->program, vs);
    glAttachShader(gl_->program, fs);
    glLinkProgram(gl_->program);
    // GL only marks an attached shader for deletion; it lives on until the program that uses it is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(gl_->program, GL_LINK_STATUS, &ok);
    QE_ASSERT(ok, "the sprite shader must link");
    gl_->aPosition = glGetAttribLocation(gl_->program, "a_position");
    gl_->aTexCoord = glGetAttribLocation(gl_->program, "a_texCoord");
    gl_->aColor = glGetAttribLocation(gl_->program, "a_color");
    gl_->uProj = glGetUniformLocation(gl_->program, "u_proj");
    gl_->uTexture = glGetUniformLocation(gl_->program, "u_texture");
    glGenBuffers(1, &gl_->vbo);
    glGenBuffers(1, &gl_->ibo);
    // Room for 1024 quads before the lists have to grow: 4096 / 4 vertices and 6144 / 6 indices.
    vertices_.reserve(4096);
    indices_.reserve(6144);
    // The bottom entries of both stacks stay for the renderer's life (the pops assert that more
    // than one is left), so targets_.back() and projections_.back() can be read without a check.
    // setDefaultTarget replaces this 1 x 1 placeholder.
    targets_.push_back({0, 1, 1, 0});
    projections_.push_back(Rect(0, 0, 1, 1));
}

Renderer::~Renderer() {
    // Only its own registration is withdrawn: if another renderer has become current meanwhile, it
    // stays current.
    if (g_current == this) g_current = nullptr;
    glDeleteBuffers(1, &gl_->vbo);
    glDeleteBuffers(1, &gl_->ibo);
    glDeleteProgram(gl_->program);
}

Renderer* Renderer::current() { return g_current; }
// Stores the bare pointer and takes no ownership; the destructor clears it.
void Renderer::setCurrent(Renderer* renderer) { g_current = renderer; }

void Renderer::beginFrame(bool pictureKept) {
    // Whatever was queued outside the frame (or by a frame that never ended) goes out first.
    flush();
    drawCalls_ = 0;
    // With skipping switched off nothing is recorded, so batches go out as they end, just as
    // outside a frame.
    recording_ = skipUnchanged_;
    pictureKept_ = pictureKept;
}

// Closes the last batch, then takes one of three ways: a frame that stopped recording is already
// sent, so only the lists are reset; a recorded frame equal to the last is thrown away; otherwise
// it is submitted whole and becomes the recording the next frame is compared with.
bool Renderer::endFrame() {
    endBatch();
    if (!recording_) {
        forgetRecorded();
        return true;
    }
    recording_ = false;
    bool sent = !(pictureKept_ && sameAsLastFrame());
    if (sent) {
        // Recorded batches belong to the view's own target, the bottom of the stack, whatever
        // framebuffer is bound by now.
        applyTarget(targets_.front());
        submit(0);
        // The target now holds this frame's picture: keep the recording to compare the next one
        // with (swapping the lists copies nothing).
        vertices_.swap(lastVertices_);
        indices_.swap(lastIndices_);
        batches_.swap(lastBatches_);
        lastTarget_ = targets_.front();
        // Has to come after submit, which sets lastValid_ to false for whatever it draws. The
        // other order would make every comparison fail and no frame would be skipped.
        lastValid_ = true;
        // submit leaves GL with the scissor of its last batch; this brings the viewport and
        // scissor back to what the stacks say.
        applyTarget(targets_.back());
    } else {
        drawCalls_ = 0;
    }
    // After the swap the working lists hold the older recording, so they must be emptied before
    // the next frame queues into them.
    forgetRecorded();
    return sent;
}

// Compares only the fields that affect the drawing of that kind of batch. Scissor boxes count only
// when both are scissored, and a clear ignores texture, projection and ranges. The texture's GL
// name alone is not enough, since its pixels can change under the same name, hence the stamp.
bool Renderer::sameBatch(const Batch& a, const Batch& b) {
    if (a.isClear != b.isClear || a.scissored != b.scissored) return false;
    if (a.scissored && (a.scissor.x0 != b.scissor.x0 || a.scissor.y0 != b.scissor.y0 ||
                        a.scissor.x1 != b.scissor.x1 || a.scissor.y1 != b.scissor.y1))
        return false;
    if (a.isClear)
        return std::memcmp(a.clearColor, b.clearColor, sizeof a.clearColor) == 0;
    return a.blend == b.blend && a.texture == b.texture && a.textureStamp == b.textureStamp &&
           a.unfiltered == b.unfiltered && a.minLinear == b.minLinear && a.magLinear == b.magLinear &&
           a.projection.origin.x == b.projection.origin.x && a.projection.origin.y == b.projection.origin.y &&
           a.projection.size.width == b.projection.size.width &&
           a.projection.size.height == b.projection.size.height && a.firstVertex == b.firstVertex &&
           a.vertexCount == b.vertexCount && a.firstIndex == b.firstIndex && a.indexCount == b.indexCount;
}

// Vertices and indices compared as bytes: exact, and cheap next to building them.
bool Renderer::sameAsLastFrame() const {
    // The cheap tests come first: validity, target and list sizes, then the batches, and only then
    // the bytes. The size tests also keep the loop and the byte comparison within both recordings.
    if (!lastValid_) return false;
    const Target& t = targets_.front();
    if (t.fbo != lastTarget_.fbo || t.w != lastTarget_.w || t.h != lastTarget_.h) return false;
    if (batches_.size() != lastBatches_.size() || vertices_.size() != lastVertices_.size() ||
        indices_.size() != lastIndices_.size())
        return false;
    for (size_t i = 0; i < batches_.size(); ++i)
        if (!sameBatch(batches_[i], lastBatches_[i])) return false;
    auto sameBytes = [](const void* a, const void* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; };
    return sameBytes(vertices_.data(), lastVertices_.data(), vertices_.size() * sizeof(Vertex)) &&
           sameBytes(indices_.data(), lastIndices_.data(), indices_.size() * sizeof(uint16_t));
}

void Renderer::flush() {
    endBatch();
    if (recording_) stopRecording();
}

void Renderer::stopRecording() {
    // Cleared first, so that from here on endBatch and clear send at once and the scissor methods
    // touch GL directly again. The recorded part goes out in order before anything queued later,
    // which keeps the painting order.
    recording_ = false;
    applyTarget(targets_.front());
    submit(0);
    forgetRecorded();
    // GL state follows the stacks again, as it does outside a frame.
    applyTarget(targets_.back());
}

void Renderer::forgetRecorded() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    // With the lists empty the open batch starts at 0 again. Offsets left from before would make
    // the count in endBatch, an unsigned subtraction, wrap round to a huge number.
    batchVertex0_ = batchIndex0_ = 0;
}

void Renderer::setDefaultTarget(unsigned framebuffer, int widthPx, int heightPx) {
    endBatch();
    targets_.front() = {framebuffer, widthPx, heightPx, 0};
    // Bound even while recording (binding draws nothing): what the frame's nodes ask GL about is
    // the frame's target.
    if (targets_.size() == 1) applyTarget(targets_.front());
}

void Renderer::pushTarget(unsigned framebuffer, int widthPx, int heightPx) {
    flush();  // a frame drawing into another target is sent as it comes
    // The other target's texture may be sampled by the next frame: the picture of the last one is
    // no proof of that frame's.
    lastValid_ = false;
    // Remembering the scissor depth makes the boxes below it invisible to currentScissor until
    // this target is popped, without removing them.
    targets_.push_back({framebuffer, widthPx, heightPx, scissors_.size()});
    applyTarget(targets_.back());
}

void Renderer::popTarget() {
    QE_ASSERT(targets_.size() > 1, "popTarget without pushTarget");
    QE_ASSERT(scissors_.size() == targets_.back().scissorBase, "popTarget with its scissor still pushed");
    // Must run before the pop, while the framebuffer the queued vertices were meant for is still
    // bound.
    flush();
    targets_.pop_back();
    applyTarget(targets_.back());
}

void Renderer::applyTarget(const Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.w, t.h);
    applyScissor();
}

// Turns the rectangle into pixels of the current target and intersects it with the enclosing box.
// With an area 100 points wide on a target of 200 pixels, sx is 2, so an edge at 10.3 points gives
// 20.6 and snaps to pixel 21. Edges are rounded rather than widths, so two rectangles that share
// an edge share the pixel edge as well.
void Renderer::pushScissor(const Rect& rect) {
    endBatch();
    const Target& t = targets_.back();
    const Rect& area = projections_.back();
    // An area without width or height gets scale 0 instead of a division by zero; the box then
    // collapses and clips everything away.
    float sx = area.size.width != 0 ? t.w / area.size.width : 0;
    float sy = area.size.height != 0 ? t.h / area.size.height : 0;
    auto px = [](float v) { return int(std::lround(v)); };
    PixelBox box{px((rect.minX() - area.origin.x) * sx), px((rect.minY() - area.origin.y) * sy),
                 px((rect.maxX() - area.origin.x) * sx), px((rect.maxY() - area.origin.y) * sy)};
    // Boxes that do not overlap give x1 < x0 or y1 < y0. That is kept on the stack as it is, so
    // deeper pushes stay empty too; the size is clamped to 0 only when handed to GL, which rejects
    // negative sizes.
    if (scissors_.size() > t.scissorBase) {
        const PixelBox& outer = scissors_.back();
        box = {std::max(box.x0, outer.x0), std::max(box.y0, outer.y0), std::min(box.x1, outer.x1),
               std::min(box.y1, outer.y1)};
    }
    scissors_.push_back(box);
    // While recording, GL is left alone: each batch carries its own box, taken by endBatch, and
    // submit applies it.
    if (!recording_) applyScissor();
}

void Renderer::popScissor() {
    QE_ASSERT(scissors_.size() > targets_.back().scissorBase, "popScissor without pushScissor");
    endBatch();
    scissors_.pop_back();
    if (!recording_) applyScissor();
}

// Leaves box untouched when it returns false, so callers must go by the result. Boxes pushed
// before the current target do not count.
bool Renderer::currentScissor(PixelBox& box) const {
    if (scissors_.size() <= targets_.back().scissorBase) return false;
    box = scissors_.back();
    return true;
}

// Outside a recorded frame GL state follows the stack at once (not at the next batch), so a clear
// never meets a stale box.
void Renderer::applyScissor() {
    PixelBox b{};
    if (!currentScissor(b)) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.x0, b.y0, std::max(0, b.x1 - b.x0), std::max(0, b.y1 - b.y0));
}

// The twin of applyScissor for a batch being sent: it uses the box stored with the batch, since
// the stack may have changed since it ended.
void Renderer::setScissorState(const Batch& b) {
    if (!b.scissored) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.scissor.x0, b.scissor.y0, std::max(0, b.scissor.x1 - b.scissor.x0),
              std::max(0, b.scissor.y1 - b.scissor.y0));
}

void Renderer::pushProjection(const Rect& area) {
    endBatch();
    projections_.push_back(area);
}

void Renderer::popProjection() {
    QE_ASSERT(projections_.size() > 1, "popProjection without pushProjection");
    endBatch();
    projections_.pop_back();
}

// The reference points into the stack, so it is good only until the next push or pop of a
// projection.
const Rect& Renderer::getProjectionArea() const { return projections_.back(); }

// A clear takes its place in the batch list like a draw, so it keeps its order among recorded
// batches. It is not counted in drawCalls_.
void Renderer::clear(float r, float g, float b, float a) {
    endBatch();
    Batch c;
    c.isClear = true;
    c.scissored = currentScissor(c.scissor);
    // The target holds premultiplied colours, so the straight colour is multiplied here: (1, 0.5,
    // 0) at alpha 0.5 is stored as (0.5, 0.25, 0, 0.5).
    c.clearColor[0] = r * a;
    c.clearColor[1] = g * a;
    c.clearColor[2] = b * a;
    c.clearColor[3] = a;
    // A clear owns no vertices, but submit takes the start of its upload from the first batch, so
    // these must be valid positions even here.
    c.firstVertex = vertices_.size();
    c.firstIndex = indices_.size();
    batches_.push_back(c);
    if (!recording_) {
        submit(batches_.size() - 1);
        forgetRecorded();
    }
}

// Sends a scale and an offset that take the area to GL's -1..1 range. For an area starting at x =
// 100 and 200 wide, sx is 0.01 and the offset -2, so x = 100 lands on -1 and x = 300 on 1.
void Renderer::applyProjection(const Rect& r) {
    float sx = r.size.width != 0 ? 2.0f / r.size.width : 0;
    float sy = r.size.height != 0 ? 2.0f / r.size.height : 0;
    glUniform4f(gl_->uProj, sx, sy, -1.0f - r.origin.x * sx, -1.0f - r.origin.y * sy);
}

VertexRun Renderer::runFor(Vertex* vertices, size_t count) const {
    VertexRun run;
    run.vertices = vertices;
    run.count = count;
    if (onPage_) {
        run.u0 = pageU0_;
        run.v0 = pageV0_;
        run.uScale = pageUScale_;
        run.vScale = pageVScale_;
    }
    // The fade goes into the vertex colours and not into a uniform, so changing the multiplier
    // between two draws does not need to end the batch.
    run.fade = alphaMul_;
    return run;
}

// Most batches need neither the mapping nor the fade: then it is a plain copy. The run's values are
// read into locals first: its floats could alias the vertices' as far as the compiler knows.
void Renderer::copyInto(const VertexRun& run, const Vertex* v, size_t n) {
    Vertex* out = run.vertices;
    std::copy(v, v + n, out);
    const float u0 = run.u0, v0 = run.v0, us = run.uScale, vs = run.vScale, fade = run.fade;
    if (u0 != 0 || v0 != 0 || us != 1 || vs != 1) {
        for (size_t i = 0; i < n; ++i) {
            out[i].u = u0 + out[i].u * us;
            out[i].v = v0 + out[i].v * vs;
        }
    }
    if (fade < 1) {
        for (size_t i = 0; i < n; ++i) {
            Color4B c = VertexRun::faded(Color4B(out[i].r, out[i].g, out[i].b, out[i].a), fade);
            out[i].r = c.r; out[i].g = c.g; out[i].b = c.b; out[i].a = c.a;
        }
    }
}

namespace {
bool sameParams(const TexParams& a, const TexParams& b) {
    return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.wrapS == b.wrapS && a.wrapT == b.wrapT;
}
}  // namespace

// Settles which texture, blending and mapping the coming vertices use, and ends the open batch if
// they cannot join it. It must run before the lists grow, and runFor must follow before another
// prepareBatch replaces the mapping.
void Renderer::prepareBatch(const Texture* texture, BlendMode blend, size_t vertexCount, size_t indexCount) {
    if (!texture) texture = TextureCache::getInstance().getWhiteTexture();
    // Faded colours are no longer opaque.
    if (isOpaque(blend) && alphaMul_ < 1) blend = BlendMode::Normal;
    // A picture placed on a page draws from it, in the page's batch, unless the page could not be
    // made or the picture wants its own wrapping or filtering.
    const Texture* page = texture->getPage();
    // The page goes up on its first use, so a page that cannot be made is known before its batch.
    if (page && !page->isUploaded() && !page->hasFailed()) page->bind();
    onPage_ = page && !page->hasFailed() && sameParams(texture->getTexParameters(), page->getTexParameters());
    // A picture that sends only part of itself maps its coordinates into that part, known once
    // it has gone up.
    if (!onPage_ && texture->keepsPart() && !texture->isUploaded() && !texture->hasFailed()) texture->bind();
    // onPage_ here comes to mean that coordinates need mapping. For a picture holding only a part
    // of itself the batch keeps the picture's own texture; only for a real page is the texture
    // exchanged, after the mapping has been read from the picture.
    if (onPage_ || texture->holdsPart()) {
        pageU0_ = texture->pageU0();
        pageV0_ = texture->pageV0();
        pageUScale_ = texture->pageUScale();
        pageVScale_ = texture->pageVScale();
        if (onPage_) texture = page;
        onPage_ = true;
    }
    size_t queued = vertices_.size() - batchVertex0_;
    // The old batchTexture_ and batchBlend_ must still be in place here, as endBatch reads them.
    // Example for the limit: 65000 vertices queued and 600 more make 65600, over 65535, so a new
    // batch starts.
    if (queued != 0 && (texture != batchTexture_ || blend != batchBlend_ || queued + vertexCount > kMaxBatchVertices))
        endBatch();
    // A bare pointer that endBatch uses later, so the texture has to live until the batch ends.
    batchTexture_ = texture;
    batchBlend_ = blend;
}

void Renderer::drawQuad(const Texture* texture, const Quad& q, BlendMode blend) {
    const Vertex corners[4] = {q.bl, q.br, q.tl, q.tr};
    drawQuads(texture, corners, 1, blend);
}

// Writes the indices itself and leaves the vertices to the caller. The returned pointer is into
// vertices_, which later queueing may grow or empty, so it must be filled before any other call on
// the renderer.
VertexRun Renderer::queueQuads(const Texture* texture, size_t quadCount, BlendMode blend) {
    // A batch holds at most kMaxBatchVertices: the quads go in runs that fit one.
    constexpr size_t kMaxRun = kMaxBatchVertices / 4;
    QE_ASSERT(quadCount > 0, "queueQuads wants at least one quad: a caller asking for the rest would loop");
    const size_t run = std::min(quadCount, kMaxRun);
    prepareBatch(texture, blend, run * 4, run * 6);
    // Read after prepareBatch, which may have ended the batch and moved its start. Indices count
    // from there: the first quad gets 0 1 2, 2 1 3 and the second 4 5 6, 6 5 7.
    size_t base = vertices_.size() - batchVertex0_;
    Vertex* corners = vertices_.grow(run * 4);
    uint16_t* out = indices_.grow(run * 6);
    for (size_t q = 0; q < run; ++q, base += 4) {
        auto b = uint16_t(base);
        *out++ = b;
        *out++ = uint16_t(b + 1);
        *out++ = uint16_t(b + 2);
        *out++ = uint16_t(b + 2);
        *out++ = uint16_t(b + 1);
        *out++ = uint16_t(b + 3);
    }
    return runFor(corners, run);
}

// For 20000 quads the first run takes 16383 (65532 vertices) and the second the other 3617, in a
// batch of its own. Zero quads queue nothing.
void Renderer::drawQuads(const Texture* texture, const Vertex* corners, size_t quadCount, BlendMode blend) {
    while (quadCount > 0) {
        VertexRun run = queueQuads(texture, quadCount, blend);
        copyInto(run, corners, run.count * 4);
        corners += run.count * 4;
        quadCount -= run.count;
    }
}

// Spells the strip out as separate triangles so that it can share a batch with quads: 4 vertices
// give 0 1 2 and 1 2 3. Every second triangle winds the other way, which does no harm because
// submit turns face culling off.
VertexRun Renderer::queueStrip(const Texture* texture, size_t n, BlendMode blend) {
    QE_ASSERT(n >= 3 && n <= kMaxBatchVertices, "a strip wants 3 to a batch's worth of vertices");
    prepareBatch(texture, blend, n, (n - 2) * 3);
    auto base = uint16_t(vertices_.size() - batchVertex0_);
    Vertex* v = vertices_.grow(n);
    uint16_t* out = indices_.grow((n - 2) * 3);
    for (size_t i = 0; i + 2 < n; ++i) {
        *out++ = uint16_t(base + i);
        *out++ = uint16_t(base + i + 1);
        *out++ = uint16_t(base + i + 2);
    }
    return runFor(v, n);
}

void Renderer::drawTriangleStrip(const Texture* texture, const Vertex* v, size_t n, BlendMode blend) {
    if (n < 3) return;
    VertexRun run = queueStrip(texture, n, blend);
    copyInto(run, v, n);
}

void Renderer::drawTriangles(const Texture* texture, const Vertex* v, size_t count, const uint16_t* indices,
                             size_t indexCount, BlendMode blend) {
    if (count == 0 || indexCount == 0) return;
    QE_ASSERT(count <= kMaxBatchVertices, "too many vertices for one batch");
    prepareBatch(texture, blend, count, indexCount);
    // Indices arrive counted from the caller's first vertex and are shifted by what the batch
    // already holds: index 2 becomes 10 when 8 vertices are queued.
    auto base = uint16_t(vertices_.size() - batchVertex0_);
    copyInto(runFor(vertices_.grow(count), count), v, count);
    uint16_t* out = indices_.grow(indexCount);
    for (size_t i = 0; i < indexCount; ++i) {
        QE_ASSERT(indices[i] < count, "triangle index out of range");
        out[i] = uint16_t(base + indices[i]);
    }
}

// Transforms each corner on its own, so rotated and skewed rectangles come out right. The null
// texture becomes the white one in prepareBatch, and the four corners sample its middle, leaving
// just the vertex colour.
void Renderer::drawSolidRect(const Affine& t, const Rect& rect, Color4B color) {
    Color4B c = premultiplied(color);
    auto corner = [&](float x, float y) {
        Vec2 p = t.apply(Vec2(x, y));
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        v.u = 0.5f;
        v.v = 0.5f;
        v.r = c.r; v.g = c.g; v.b = c.b; v.a = c.a;
        return v;
    };
    Quad q{corner(rect.minX(), rect.minY()), corner(rect.maxX(), rect.minY()), corner(rect.minX(), rect.maxY()),
           corner(rect.maxX(), rect.maxY())};
    drawQuad(nullptr, q, BlendMode::Normal);
}

void Renderer::endBatch() {
    size_t count = vertices_.size() - batchVertex0_;
    // Also covers the time before the first draw, when batchTexture_ is still null.
    if (count == 0) return;
    unsigned name = batchTexture_->bind();
    if (name == 0) {  // the picture cannot be had; its loader has logged it
        // Cutting the lists back to the batch's start drops its vertices and leaves the open batch
        // empty, so the next draw starts cleanly. The observer is not told and no draw call is
        // counted.
        vertices_.shrinkTo(batchVertex0_);
        indices_.shrinkTo(batchIndex0_);
        return;
    }
    Batch b;
    b.blend = batchBlend_;
    // Scissor and projection are copied from the stacks now, since a recorded batch may be drawn
    // long after they have been popped.
    b.scissored = currentScissor(b.scissor);
    b.projection = projections_.back();
    b.texture = name;
    b.textureStamp = batchTexture_->contentStamp();
    const TexParams& params = batchTexture_->getTexParameters();
    b.minLinear = params.minFilter == TexFilter::Linear;
    b.magLinear = params.magFilter == TexFilter::Linear;
    // Only worth doing when the texture filters linearly in some direction; a texture that is
    // already nearest needs no switching.
    b.unfiltered = batchBlend_ == BlendMode::OpaqueTexelAligned && (b.minLinear || b.magLinear);
    b.firstVertex = batchVertex0_;
    b.vertexCount = count;
    b.firstIndex = batchIndex0_;
    b.indexCount = indices_.size() - batchIndex0_;
    if (batchObserver_)
        batchObserver_(vertices_.data() + b.firstVertex, b.vertexCount, indices_.data() + b.firstIndex, b.indexCount,
                       b.blend);
    batches_.push_back(b);
    ++drawCalls_;
    batchVertex0_ = vertices_.size();
    batchIndex0_ = indices_.size();
    if (!recording_) {
        submit(batches_.size() - 1);
        forgetRecorded();
    }
}

// One upload of all the vertices and indices the batches use, then each batch drawn from its range.
void Renderer::submit(size_t first) {
    // Whatever this draws, the target's picture is no longer the last recorded frame's; endFrame,
    // which sends a recorded frame whole, marks it valid again afterwards.
    lastValid_ = false;
    // A frame that drew nothing has no first batch to read the offsets from.
    if (first >= batches_.size()) return;
    const size_t v0 = batches_[first].firstVertex, i0 = batches_[first].firstIndex;
    const size_t vn = vertices_.size() - v0, in = indices_.size() - i0;
    bool programReady = false;
    for (size_t k = first; k < batches_.size(); ++k) {
        const Batch& b = batches_[k];
        setScissorState(b);
        if (b.isClear) {
            glClearColor(b.clearColor[0], b.clearColor[1], b.clearColor[2], b.clearColor[3]);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            continue;
        }
        // Program, buffers and fixed state are set up at the first batch that draws, so a lone
        // clear uploads nothing.
        if (!programReady) {
            programReady = true;
            glUseProgram(gl_->program);
            // The sampler reads texture unit 0, so the glBindTexture below relies on that unit
            // being the active one.
            glUniform1i(gl_->uTexture, 0);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vn * sizeof(Vertex)), vertices_.data() + v0, GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(in * sizeof(uint16_t)), indices_.data() + i0,
                         GL_STREAM_DRAW);
            glEnableVertexAttribArray(GLuint(gl_->aPosition));
            glEnableVertexAttribArray(GLuint(gl_->aTexCoord));
            glEnableVertexAttribArray(GLuint(gl_->aColor));
        }
        applyProjection(b.projection);
        if (isOpaque(b.blend)) {
            glDisable(GL_BLEND);
        } else {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, b.blend == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
        }
        // Indices count from the batch's first vertex: the attributes start there.
        const size_t at = (b.firstVertex - v0) * sizeof(Vertex);
        glVertexAttribPointer(GLuint(gl_->aPosition), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(at + offsetof(Vertex, x)));
        glVertexAttribPointer(GLuint(gl_->aTexCoord), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(at + offsetof(Vertex, u)));
        glVertexAttribPointer(GLuint(gl_->aColor), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(at + offsetof(Vertex, r)));
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // Filtering belongs to the texture object and not to the draw, so it has to be put back
        // after the call or later batches with this texture would be sampled nearest too.
        if (b.unfiltered) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        }
        glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>((b.firstIndex - i0) * sizeof(uint16_t)));
        if (b.unfiltered) {  // the texture's own filtering for every other batch
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, b.minLinear ? GL_LINEAR : GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, b.magLinear ? GL_LINEAR : GL_NEAREST);
        }
    }
}

}  // namespace qe

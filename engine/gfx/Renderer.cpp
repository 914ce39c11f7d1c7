#include "engine/gfx/Renderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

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
    vertices_.reserve(4096);
    indices_.reserve(6144);
    targets_.push_back({0, 1, 1, 0});
    projections_.push_back(Rect(0, 0, 1, 1));
}

Renderer::~Renderer() {
    if (g_current == this) g_current = nullptr;
    glDeleteBuffers(1, &gl_->vbo);
    glDeleteBuffers(1, &gl_->ibo);
    glDeleteProgram(gl_->program);
}

Renderer* Renderer::current() { return g_current; }
void Renderer::setCurrent(Renderer* renderer) { g_current = renderer; }

void Renderer::beginFrame() { drawCalls_ = 0; }

void Renderer::setDefaultTarget(unsigned framebuffer, int widthPx, int heightPx) {
    flush();
    targets_.front() = {framebuffer, widthPx, heightPx, 0};
    if (targets_.size() == 1) applyTarget(targets_.front());
}

void Renderer::pushTarget(unsigned framebuffer, int widthPx, int heightPx) {
    flush();
    targets_.push_back({framebuffer, widthPx, heightPx, scissors_.size()});
    applyTarget(targets_.back());
}

void Renderer::popTarget() {
    QE_ASSERT(targets_.size() > 1, "popTarget without pushTarget");
    QE_ASSERT(scissors_.size() == targets_.back().scissorBase, "popTarget with its scissor still pushed");
    flush();
    targets_.pop_back();
    applyTarget(targets_.back());
}

void Renderer::applyTarget(const Target& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.w, t.h);
    applyScissor();
}

void Renderer::pushScissor(const Rect& rect) {
    flush();
    const Target& t = targets_.back();
    const Rect& area = projections_.back();
    float sx = area.size.width != 0 ? t.w / area.size.width : 0;
    float sy = area.size.height != 0 ? t.h / area.size.height : 0;
    auto px = [](float v) { return int(std::lround(v)); };
    PixelBox box{px((rect.minX() - area.origin.x) * sx), px((rect.minY() - area.origin.y) * sy),
                 px((rect.maxX() - area.origin.x) * sx), px((rect.maxY() - area.origin.y) * sy)};
    if (scissors_.size() > t.scissorBase) {
        const PixelBox& outer = scissors_.back();
        box = {std::max(box.x0, outer.x0), std::max(box.y0, outer.y0), std::min(box.x1, outer.x1),
               std::min(box.y1, outer.y1)};
    }
    scissors_.push_back(box);
    applyScissor();
}

void Renderer::popScissor() {
    QE_ASSERT(scissors_.size() > targets_.back().scissorBase, "popScissor without pushScissor");
    flush();
    scissors_.pop_back();
    applyScissor();
}

// GL state follows the stack at once (not at the next flush), so a clear never meets a stale box.
void Renderer::applyScissor() {
    if (scissors_.size() <= targets_.back().scissorBase) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const PixelBox& b = scissors_.back();
    glEnable(GL_SCISSOR_TEST);
    glScissor(b.x0, b.y0, std::max(0, b.x1 - b.x0), std::max(0, b.y1 - b.y0));
}

void Renderer::pushProjection(const Rect& area) {
    flush();
    projections_.push_back(area);
}

void Renderer::popProjection() {
    QE_ASSERT(projections_.size() > 1, "popProjection without pushProjection");
    flush();
    projections_.pop_back();
}

const Rect& Renderer::getProjectionArea() const { return projections_.back(); }

void Renderer::clear(float r, float g, float b, float a) {
    flush();
    glClearColor(r * a, g * a, b * a, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void Renderer::applyProjection() {
    const Rect& r = projections_.back();
    float sx = r.size.width != 0 ? 2.0f / r.size.width : 0;
    float sy = r.size.height != 0 ? 2.0f / r.size.height : 0;
    glUniform4f(gl_->uProj, sx, sy, -1.0f - r.origin.x * sx, -1.0f - r.origin.y * sy);
}

// Copies n vertices to the end of the batch, mapped onto the page and faded as the batch wants.
// The two cases are decided once per call, not per vertex: most batches need neither.
Vertex* Renderer::appendVertices(const Vertex* v, size_t n) {
    size_t at = vertices_.size();
    vertices_.insert(vertices_.end(), v, v + n);
    Vertex* out = vertices_.data() + at;
    if (onPage_) {
        for (size_t i = 0; i < n; ++i) {
            out[i].u = pageU0_ + out[i].u * pageUScale_;
            out[i].v = pageV0_ + out[i].v * pageVScale_;
        }
    }
    if (alphaMul_ < 1) {
        for (size_t i = 0; i < n; ++i) {
            out[i].r = uint8_t(out[i].r * alphaMul_ + 0.5f);
            out[i].g = uint8_t(out[i].g * alphaMul_ + 0.5f);
            out[i].b = uint8_t(out[i].b * alphaMul_ + 0.5f);
            out[i].a = uint8_t(out[i].a * alphaMul_ + 0.5f);
        }
    }
    return out;
}

namespace {
bool sameParams(const TexParams& a, const TexParams& b) {
    return a.minFilter == b.minFilter && a.magFilter == b.magFilter && a.wrapS == b.wrapS && a.wrapT == b.wrapT;
}
}  // namespace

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
    if (onPage_) {
        pageU0_ = texture->pageU0();
        pageV0_ = texture->pageV0();
        pageUScale_ = texture->pageUScale();
        pageVScale_ = texture->pageVScale();
        texture = page;
    }
    if (!vertices_.empty() &&
        (texture != batchTexture_ || blend != batchBlend_ || vertices_.size() + vertexCount > kMaxBatchVertices))
        flush();
    batchTexture_ = texture;
    batchBlend_ = blend;
}

void Renderer::drawQuad(const Texture* texture, const Quad& q, BlendMode blend) {
    prepareBatch(texture, blend, 4, 6);
    auto base = uint16_t(vertices_.size());
    const Vertex corners[4] = {q.bl, q.br, q.tl, q.tr};
    appendVertices(corners, 4);
    size_t at = indices_.size();
    indices_.resize(at + 6);
    uint16_t* out = indices_.data() + at;
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) out[i] = uint16_t(base + idx[i]);
}

void Renderer::drawTriangleStrip(const Texture* texture, const Vertex* v, size_t n, BlendMode blend) {
    if (n < 3) return;
    QE_ASSERT(n <= kMaxBatchVertices, "triangle strip too long for one batch");
    prepareBatch(texture, blend, n, (n - 2) * 3);
    auto base = uint16_t(vertices_.size());
    appendVertices(v, n);
    size_t at = indices_.size();
    indices_.resize(at + (n - 2) * 3);
    uint16_t* out = indices_.data() + at;
    for (size_t i = 0; i + 2 < n; ++i) {
        *out++ = uint16_t(base + i);
        *out++ = uint16_t(base + i + 1);
        *out++ = uint16_t(base + i + 2);
    }
}

void Renderer::drawTriangles(const Texture* texture, const Vertex* v, size_t count, const uint16_t* indices,
                             size_t indexCount, BlendMode blend) {
    if (count == 0 || indexCount == 0) return;
    QE_ASSERT(count <= kMaxBatchVertices, "too many vertices for one batch");
    prepareBatch(texture, blend, count, indexCount);
    auto base = uint16_t(vertices_.size());
    appendVertices(v, count);
    size_t at = indices_.size();
    indices_.resize(at + indexCount);
    uint16_t* out = indices_.data() + at;
    for (size_t i = 0; i < indexCount; ++i) {
        QE_ASSERT(indices[i] < count, "triangle index out of range");
        out[i] = uint16_t(base + indices[i]);
    }
}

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

void Renderer::flush() {
    if (vertices_.empty()) return;
    if (batchTexture_->bind() == 0) {  // the picture cannot be had; its loader has logged it
        vertices_.clear();
        indices_.clear();
        return;
    }
    glUseProgram(gl_->program);
    applyProjection();
    glUniform1i(gl_->uTexture, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (isOpaque(batchBlend_)) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, batchBlend_ == BlendMode::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    }
    glBindBuffer(GL_ARRAY_BUFFER, gl_->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint16_t)), indices_.data(),
                 GL_STREAM_DRAW);
    glEnableVertexAttribArray(GLuint(gl_->aPosition));
    glEnableVertexAttribArray(GLuint(gl_->aTexCoord));
    glEnableVertexAttribArray(GLuint(gl_->aColor));
    glVertexAttribPointer(GLuint(gl_->aPosition), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, x)));
    glVertexAttribPointer(GLuint(gl_->aTexCoord), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, u)));
    glVertexAttribPointer(GLuint(gl_->aColor), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, r)));
    if (batchObserver_) batchObserver_(vertices_, indices_, batchBlend_);
    const TexParams& params = batchTexture_->getTexParameters();
    bool unfiltered = batchBlend_ == BlendMode::OpaqueTexelAligned &&
                      (params.minFilter == TexFilter::Linear || params.magFilter == TexFilter::Linear);
    if (unfiltered) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glDrawElements(GL_TRIANGLES, GLsizei(indices_.size()), GL_UNSIGNED_SHORT, nullptr);
    if (unfiltered) {  // the texture's own filtering for every other batch
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, params.minFilter == TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, params.magFilter == TexFilter::Linear ? GL_LINEAR : GL_NEAREST);
    }
    ++drawCalls_;
    vertices_.clear();
    indices_.clear();
}

}  // namespace qe

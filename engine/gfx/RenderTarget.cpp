/*
 * Creates an offscreen framebuffer that draws into a texture, and reads its pixels back. create()
 * builds the GL objects and records the context generation, which the destructor later compares
 * before deleting them. Reading back has two steps: readRawPixels() copies what GL holds, then
 * straightPicture() flips the rows and undoes the premultiplication without touching GL. Both
 * create() and readRawPixels() put back the framebuffer binding they found.
 */
#include "engine/gfx/RenderTarget.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Texture.h"

namespace qe {

std::unique_ptr<RenderTarget> RenderTarget::create(int widthPx, int heightPx, bool depthStencil) {
    if (widthPx <= 0 || heightPx <= 0) {
        QE_LOGW(logtag::kRender, "a render target of %dx%d pixels cannot be made", widthPx, heightPx);
        return nullptr;
    }
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->width_ = widthPx;
    t->height_ = heightPx;
    t->generation_ = currentGLContextGeneration();
    t->texture_ = Texture::createRenderTarget(widthPx, heightPx);
    // The destructor gives this reference up, including when create() returns early with an
    // incomplete framebuffer.
    t->texture_->retain();
    TexParams p;
    p.minFilter = p.magFilter = TexFilter::Linear;
    t->texture_->setTexParameters(p);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &t->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture_->bind(), 0);
    const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Without the extension the target is still made, just with no depth or stencil buffer, even
    // if one was asked for.
    if (depthStencil && ext && std::strstr(ext, "GL_OES_packed_depth_stencil")) {
        glGenRenderbuffers(1, &t->depthStencil_);
        glBindRenderbuffer(GL_RENDERBUFFER, t->depthStencil_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, widthPx, heightPx);
        // One packed renderbuffer serves both attachment points, which OpenGL ES 2 exposes
        // separately.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depthStencil_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t->depthStencil_);
    }
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (!complete) {
        QE_LOGE(logtag::kRender, "the %dx%d framebuffer is incomplete", widthPx, heightPx);
        return nullptr;
    }
    return t;
}

RenderTarget::~RenderTarget() {
    // GL names mean something only in their own context; in a newer one the same numbers could
    // belong to other objects, so they are deleted only while the generation matches. The texture
    // reference is dropped either way.
    if (isAlive()) {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
    }
    if (texture_) texture_->release();
}

bool RenderTarget::isAlive() const { return generation_ == currentGLContextGeneration(); }

void RenderTarget::readRawPixels(std::vector<uint8_t>& rows) const {
    rows.resize(size_t(width_) * size_t(height_) * 4);
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Rows are packed without padding, matching the width * height * 4 bytes reserved above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

// Expects exactly width * height * 4 bytes and works in place. It must run once per read-back, as
// a second call would flip the rows back and divide the colours again.
void RenderTarget::straightPicture(std::vector<uint8_t>& rows, int width, int height) {
    // GL's rows run bottom-up; pictures on disk run top-down.
    size_t stride = size_t(width) * 4;
    std::vector<uint8_t> line(stride);
    // With height 5, rows 0 and 4 then 1 and 3 change places, and row 2 stays where it is.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &rows[size_t(top) * stride];
        uint8_t* b = &rows[size_t(bottom) * stride];
        std::memcpy(line.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, line.data(), stride);
    }
    unpremultiplyAlpha(rows);
}

void RenderTarget::readPixels(std::vector<uint8_t>& rgba) const {
    readRawPixels(rgba);
    straightPicture(rgba, width_, height_);
}

}  // namespace qe

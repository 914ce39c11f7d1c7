/*
 * Keeps the pointer to the one application object, set on construction and cleared on destruction,
 * and the surface attributes, which are static and so can be set or read without an object.
 */
#include "engine/scene/Application.h"

#include "engine/base/Assert.h"

namespace qe {

namespace {
Application* g_application = nullptr;
GLContextAttrs g_glContextAttrs;
}  // namespace

Application::Application() {
    QE_ASSERT(g_application == nullptr, "only one application object may exist");
    g_application = this;
}

Application::~Application() {
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

void Application::setGLContextAttrs(const GLContextAttrs& attrs) { g_glContextAttrs = attrs; }

GLContextAttrs Application::getGLContextAttrs() { return g_glContextAttrs; }

}  // namespace qe

// Stands first on the include path of the layers that must not use this library; see cmake/Layers.cmake.
#error "GL ES and EGL belong to engine/gfx (the GL device) and engine/platform (contexts and views): this layer draws through the renderer and its nodes"

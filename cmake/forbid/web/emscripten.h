// Stands first on the include path of the layers that must not use this library; see cmake/Layers.cmake.
#error "emscripten belongs to engine/platform and web/ (the browser entry point): this layer reaches the page through callbacks the entry point installs"

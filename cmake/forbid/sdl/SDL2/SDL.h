// Stands first on the include path of the layers that must not use this library; see cmake/Layers.cmake.
#error "SDL belongs to engine/platform (windows, input, the frame loop) and engine/audio (sound): this layer reaches them through the engine's interfaces"

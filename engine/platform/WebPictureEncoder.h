#pragma once
// The browser's picture encoder: a page worker draws the pixels on an OffscreenCanvas and has the
// browser encode the PNG there, off the main thread, where the build has no threads of its own; the
// page then writes the file into the game's file system and tells the save. Pages without
// OffscreenCanvas in workers keep the time-sliced pool.
// Only in the browser build: elsewhere this file compiles to nothing.
#ifdef __EMSCRIPTEN__
namespace qe {
// Installs the encoder for RenderTexture's saves when the page can encode in a worker; false (and
// nothing installed) when it cannot.
bool installWebPictureEncoder();
}  // namespace qe
#endif

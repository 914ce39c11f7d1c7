/*
 * Encodes saved pictures to PNG in a page worker. The installed encoder gives each save an id,
 * keeps its callback in pending() and posts a copy of the pixels. The worker's answer brings the
 * id back: the page writes the file under the path stored for it, then calls qe_picture_encoded,
 * which runs the callback with the result. Callback and path are both dropped once answered.
 */
#ifdef __EMSCRIPTEN__
#include "engine/platform/WebPictureEncoder.h"

#include <emscripten/emscripten.h>

#include <functional>
#include <map>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/nodes/RenderTexture.h"

namespace {

// The page's worker, made once from inline code: one message a picture, answered in order.
EM_JS(int, qe_picture_worker_start, (), {
    if (typeof Worker === 'undefined' || typeof OffscreenCanvas === 'undefined') return 0;
    var code = "onmessage = async function (e) {" +
        "  var m = e.data;" +
        "  try {" +
        "    var canvas = new OffscreenCanvas(m.width, m.height);" +
        "    canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(m.pixels), m.width, m.height), 0, 0);" +
        "    var png = await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer();" +
        "    postMessage({ id: m.id, png: png }, [png]);" +
        "  } catch (err) { postMessage({ id: m.id, error: String(err) }); }" +
        "};";
    try {
        var worker = new Worker(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
        worker.onmessage = function (e) {
            var ok = 0;
            if (e.data.png) {
                try {
                    // ok turns 1 only after the write returns, so an encoded picture that could
                    // not be stored still reports failure.
                    FS.writeFile(Module.qePicturePaths[e.data.id], new Uint8Array(e.data.png));
                    ok = 1;
                } catch (err) {
                    console.warn('WARNING: RENDER: the picture cannot be written: ' + err);
                }
            } else {
                console.warn('WARNING: RENDER: the page could not encode the picture: ' + e.data.error);
            }
            // Done on success and failure alike, so the table holds only the paths of pictures
            // still being encoded.
            delete Module.qePicturePaths[e.data.id];
            Module.qePicturesEncoded += ok;
            Module._qe_picture_encoded(e.data.id, ok);
        };
        Module.qePictureWorker = worker;
        Module.qePicturePaths = {};
        Module.qePicturesEncoded = 0;
        return 1;
    } catch (err) {
        return 0;
    }
});

// Copies the pixels out of the heap (the worker takes the copy) and sends them.
EM_JS(void, qe_picture_worker_send, (int id, const unsigned char* pixels, int width, int height, const char* path), {
    var copy = HEAPU8.slice(pixels, pixels + width * height * 4).buffer;
    Module.qePicturePaths[id] = UTF8ToString(path);
    Module.qePictureWorker.postMessage({ id: id, pixels: copy, width: width, height: height }, [copy]);
});

std::map<int, std::function<void(bool)>>& pending() {
    static std::map<int, std::function<void(bool)>> p;
    return p;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void qe_picture_encoded(int id, int ok) {
    auto it = pending().find(id);
    if (it == pending().end()) return;
    // Moved out and erased before the call, so the callback can start another save, which adds to
    // this same map.
    std::function<void(bool)> done = std::move(it->second);
    pending().erase(it);
    done(ok != 0);
}

namespace qe {

bool installWebPictureEncoder() {
    if (!qe_picture_worker_start()) {
        QE_LOGI(logtag::kRender, "no worker to encode pictures in; they are encoded between frames");
        return false;
    }
    RenderTexture::setPictureEncoder([](std::vector<uint8_t> rgba, int width, int height, const std::string& path,
                                        std::function<void(bool)> done) {
        static int next = 0;
        int id = ++next;
        // Stored before sending, because an answer whose id is not in the map is dropped without a
        // callback.
        pending()[id] = std::move(done);
        // The pixels are copied inside this call, so rgba may be destroyed when the lambda
        // returns. The copy takes width * height * 4 bytes: a 2x2 picture needs 16.
        qe_picture_worker_send(id, rgba.data(), width, height, path.c_str());
    });
    return true;
}

}  // namespace qe
#endif

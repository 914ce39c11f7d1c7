#pragma once
// A picture on the GPU. PNG files are decoded with their colours premultiplied by alpha (so every
// texture blends the same way). The size is known without a GL context: a file's header is read at
// load and the pixels are decoded and uploaded on first use, so logic-only runs never touch GL.
// A picture can also be decoded ahead on the decode pool (TextureCache::preload) and uploaded
// between frames; a bind before that decode is done waits for it instead of decoding twice.
// A texture is uploaded again if the GL context it lived in was replaced (tests make many contexts).
//
// Wrapping: repeat works only for power-of-two sizes (GL ES 2); asking for it on another size logs
// once and keeps clamping.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <memory>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/gfx/ImageIO.h"
#include "engine/gfx/OpacityMap.h"

namespace qe {

enum class TexFilter { Nearest, Linear };
enum class TexWrap { Clamp, Repeat };

struct TexParams {
    TexFilter minFilter = TexFilter::Linear;
    TexFilter magFilter = TexFilter::Linear;
    TexWrap wrapS = TexWrap::Clamp;
    TexWrap wrapT = TexWrap::Clamp;
};

// One piece of a page texture: the rectangle (x, y, w, h) of a picture file, copied to (pageX, pageY)
// of the page with `gutter` pixels of its surroundings around it (clamped at the picture's edges), so
// that filtering at the piece's border reads what it read in the picture. The picture's size is the
// one read from its header when its texture was made; a file that changed since fails the page.
struct PagePiece {
    std::string path;
    int pictureWidth = 0, pictureHeight = 0;
    int x = 0, y = 0, w = 0, h = 0;
    int pageX = 0, pageY = 0;
    // The picture also draws from its own texture (a sheet keeping its large frames): the page takes
    // the piece from that texture's decode instead of decoding the file a second time.
    bool fromOwnDecode = false;
};

class PageAssembly;

class Texture : public Ref {
    friend class TextureCache;

public:
    // Reads the header of a file found through the search paths; nullptr (one log line) when it is
    // missing or not a picture. Prefer TextureCache::addImage, which shares textures by path.
    static Texture* createWithFile(const std::string& fullPath);
    // Straight (not premultiplied) RGBA8 pixels, top row first; the texture keeps a copy.
    static Texture* createWithRGBA(const uint8_t* rgba, int widthPx, int heightPx);
    // A texture that a render target draws into: GL storage only, made in the current context.
    // Its rows are stored bottom-up (GL's order), so isFlippedRows() is true.
    static Texture* createRenderTarget(int widthPx, int heightPx);
    // A texture whose pixels are put together from pieces of picture files, decoded (on the decode
    // pool when preloaded) like a file's. Pictures drawn together in one page draw in one batch.
    static Texture* createPage(int widthPx, int heightPx, std::vector<PagePiece> pieces, int gutter);
    // From now on this whole picture draws from its place (x, y) on page (whose piece must hold it);
    // the renderer maps its texture coordinates there. Its own pixels are never uploaded then, unless
    // something binds it directly or its wrapping or filtering differs from the page's.
    // A picture made from memory (text) needs no piece: the page takes its pixels, with a gutter of
    // its edge pixels around them, whenever the page goes up and whenever they change. Placing it
    // again where it already is with the same size writes nothing.
    void placeOnPage(Texture* page, int x, int y);
    // Draws from its own pixels again (a picture from memory whose place on the page is gone).
    void takeOffPage();
    // Only the texels of this rectangle (pixels, origin top-left) will be drawn from this picture's
    // own texture: its next upload sends just them (a sheet whose small frames went on a page), and
    // the renderer maps its coordinates into them. A picture already on the GPU keeps all its texels
    // until it goes up again. Not for pictures made from memory, pages or render targets.
    void keepOnlyRegion(int x, int y, int w, int h);
    // Whether the texture on the GPU holds only part of the picture; its coordinates then map
    // through pageU0() and the rest, as a page's do.
    bool holdsPart() const { return holdsPart_; }
    // Whether its next upload will send only part of it.
    bool keepsPart() const { return keepW_ > 0 && keepH_ > 0 && (keepW_ != width_ || keepH_ != height_); }
    // The page it draws from, or nullptr.
    const Texture* getPage() const { return page_; }
    // Where its coordinates (0..1) land on the page, or in the part it holds:
    // u' = pageU0 + u * pageUScale, likewise v.
    float pageU0() const { return pageU0_; }
    float pageV0() const { return pageV0_; }
    float pageUScale() const { return pageUScale_; }
    float pageVScale() const { return pageVScale_; }
    bool isPage() const { return pagePieces_ != nullptr; }
    ~Texture() override;
    // Textures alive now (cached, in use or waiting for release): a long session must not collect them.
    static long getLiveCount();

    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSizeInPixels() const { return Size(float(width_), float(height_)); }
    bool isPowerOfTwo() const;
    const std::string& getPath() const { return path_; }
    bool isFlippedRows() const { return flippedRows_; }

    void setTexParameters(const TexParams& params);
    const TexParams& getTexParameters() const { return params_; }
    void setRepeat(bool repeat);
    void setLinear(bool linear);
    // Replaces the pixels (straight RGBA8, top row first); the size may change. For text and tests.
    // On a page, new pixels of the same size are written there; a new size takes it off the page.
    void updateRGBA(const uint8_t* rgba, int widthPx, int heightPx);

    // The GL name, uploading first if needed (context required); 0 if the pixels cannot be had.
    unsigned bind() const;
    // A number that changes (to one no texture had before) whenever sampling it may give other
    // colours: pixels uploaded or written, filtering or wrapping applied. Frames are compared by it.
    uint64_t contentStamp() const { return contentStamp_; }

    // Starts decoding a file's pixels on the shared decode pool; false when there is nothing to
    // decode (not from a file, already on the GPU of this context, already decoded or decoding).
    bool startDecode();
    // Whether a started decode has finished (its pixels wait for the upload). A page's is done once
    // the pictures that hand it their pieces have been decoded too.
    bool isDecodeDone() const;
    bool isDecodePending() const { return pending_ != nullptr; }
    // Whether the pixels are on the GPU of the current context.
    bool isUploaded() const;
    // Uploads the next rows of its decoded pixels (starting the upload if needed); true once the
    // whole picture is on the GPU. Memory-made pictures and render targets go up whole.
    bool uploadRows(int rows) const;
    // Whether an upload in bands has started and not finished.
    bool isUploadInProgress() const { return rowsUploaded_ >= 0 && isUploaded(); }
    // Whether its pixels could not be had (logged once); it draws nothing.
    bool hasFailed() const { return failed_; }
    // Whether every texel the rectangle touches (pixels, origin top-left) is opaque. Known once the
    // pixels have been decoded (false before, and for pieces narrower than OpacityMap::kMinRun).
    bool isOpaqueWithin(const Rect& texels) const;
    bool hasOpacityMap() const { return !opacity_.empty(); }

private:
    struct PendingDecode;
    QE_CREATED_AUTORELEASED;
    Texture();
    bool init() { return true; }  // each create() fills in its own source of pixels
    bool decode() const;
    bool adoptPending() const;
    // Decoded only to feed its page: feeds it, then lets the pixels go without an upload.
    void servePageOnly() const;
    bool completePage() const;
    void feedPage() const;
    void applyParams() const;
    std::string path_;
    int width_ = 0, height_ = 0;
    TexParams params_;
    bool flippedRows_ = false;
    bool keepPixels_ = false;  // made from memory: the pixels are the only source
    mutable bool failed_ = false;
    mutable std::vector<uint8_t> pixels_;  // made from memory: premultiplied, kept for re-uploads
    mutable DecodedImage decoded_;          // from the file: premultiplied, until uploaded
    mutable std::shared_ptr<PendingDecode> pending_;
    mutable OpacityMap opacity_;  // from the last decode; outlives the pixels
    std::shared_ptr<const std::vector<PagePiece>> pagePieces_;  // a page: what it is made of
    int pageGutter_ = 0;
    mutable std::shared_ptr<PageAssembly> assembly_;  // a page being put together
    mutable std::weak_ptr<PageAssembly> feeds_;       // the page this picture's next decode supplies
    Texture* page_ = nullptr;  // one reference held
    int pageX_ = 0, pageY_ = 0;  // where it sits on page_, in pixels
    // A page: the pictures from memory whose pixels it holds (each holds a reference to the page).
    std::vector<const Texture*> residents_;
    void writeResident(const Texture& picture) const;
    void writeResidents() const;
    bool acceptsWrites() const { return isUploaded() && rowsUploaded_ < 0 && !reupload_; }
    mutable float pageU0_ = 0, pageV0_ = 0, pageUScale_ = 1, pageVScale_ = 1;  // a part held: set at upload
    void stampContent() const;
    mutable uint64_t contentStamp_ = 0;
    mutable unsigned glName_ = 0;
    mutable unsigned glGeneration_ = 0;
    mutable int rowsUploaded_ = -1;  // rows on the GPU while an upload in bands is under way
    mutable bool rowsReleased_ = false;  // decoded_'s sent rows were given back to the system
    mutable bool forPageOnly_ = false;   // queued by its page alone: not uploaded after feeding it
    // The region of a file's picture to send on its next upload (all of it unless told otherwise),
    // and whether the texture on the GPU holds only such a region.
    int keepX_ = 0, keepY_ = 0, keepW_ = 0, keepH_ = 0;
    mutable bool holdsPart_ = false;
    void holdRegion() const;
    mutable bool reupload_ = false;  // the pixels changed since the last upload
    mutable bool paramsDirty_ = true;
    mutable bool reportedBadDecode_ = false;
    bool reportedNpotRepeat_ = false;
    bool droppedByCache_ = false;  // the cache let it go while something else held it
};

// Shares textures by full path. A missing file logs once (per name) and gives nullptr; the nodes
// that wanted it draw nothing.
class TextureCache {
public:
    static TextureCache& getInstance();
    Texture* addImage(const std::string& file);
    Texture* getTextureForKey(const std::string& file) const;
    // A 1x1 opaque white texture for flat colour.
    Texture* getWhiteTexture();
    // Drops the cache's references (textures still in use live on).
    void removeAllTextures();
    // Drops the cache's reference to one file's texture and any decode queued for it; it is freed
    // once nothing draws it. While a node still holds it, addImage of the same file takes it back
    // instead of reading (and later decoding) the file a second time.
    void removeTextureForKey(const std::string& file);

    // Loads the texture and, when a renderer is current, queues the decode of its pixels on the
    // decode pool (two pictures at a time are decoded or wait for their upload; the rest wait their
    // turn in order); uploadPreloaded then moves them to the GPU between frames. The texture, or
    // nullptr.
    Texture* preload(const std::string& file);
    // Uploads the preloaded pictures whose decode is done, oldest first, until budgetSeconds have
    // gone (at least one); with no decode workers it first decodes one queued picture here. After
    // the last upload of a burst the freed decode buffers go back to the system. Returns the uploads.
    unsigned uploadPreloaded(double budgetSeconds);
    // Whether the file's texture is ready to draw without decoding: on the GPU or decoded.
    bool isReady(const std::string& file) const;
    // Waits for the file's decode (or decodes it here, if its turn has not come) and uploads it now.
    void finishPreload(const std::string& file);
    // Spends up to `seconds` moving the preloads along: uploads what is decoded and, when nothing
    // is, waits for the oldest decode under way without doing its work here. A loop with a fixed
    // frame time runs its frames as fast as it can, so a frame that must see the decodes done would
    // otherwise wait for all of them at once; giving each frame before it the share a real frame's
    // wall time gives the workers spreads that wait over them.
    void advancePreloads(double seconds);
    // Preloaded textures not yet uploaded, decoding or waiting their turn.
    size_t pendingPreloads() const { return preloads_.size() + waiting_.size(); }

    ~TextureCache();

private:
    friend class Texture;
    TextureCache() = default;
    Texture* findFullPath(const std::string& fullPath) const;
    void forgetDropped(const Texture* t);
    void dropUploadedPreloads();
    void startWaitingDecodes();
    Texture* oldestDecoding() const;
    std::map<std::string, Texture*> byPath_;
    std::map<std::string, Texture*> dropped_;  // let go but still held elsewhere; no reference
    std::vector<Texture*> preloads_;  // decoding or decoded, one reference each, until uploaded
    std::vector<Texture*> waiting_;   // queued for a decode, one reference each
    Texture* white_ = nullptr;
};

// GL contexts in this process get a new number each time one is made, so textures know to upload
// again. A view (or a test) calls it right after making its context current.
void noteNewGLContext();
unsigned currentGLContextGeneration();

}  // namespace qe

#pragma once
// Puts a page texture's pixels together. A picture that is decoded for its own texture anyway (a
// sheet that keeps its large frames) hands its pieces over when that texture takes its decoded
// pixels, so no file is decoded twice; the pictures that live only on the page are decoded for it.
//
// Threads: compose() may run on one worker while the main thread feeds; they write disjoint pieces
// of the buffer (each piece owns its rectangle and gutter) and only the main thread touches the
// record of which pictures have been fed.
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/ImageIO.h"

namespace qe {

struct PagePiece;

// Reads a file by its full path and decodes it premultiplied, only if its header still gives the
// size read when its texture was made: a file changed on disk since is refused before decoding.
// Safe on any thread (it does not use the search paths, which belong to the main thread).
bool decodeFileOfSize(const std::string& fullPath, int width, int height, DecodedImage& out);

class PageAssembly {
public:
    // fedPaths: the pictures whose pieces will come from their own decode; the rest compose() decodes.
    PageAssembly(int width, int height, int gutter, std::shared_ptr<const std::vector<PagePiece>> pieces,
                 std::vector<std::string> fedPaths);
    // False when the page's buffer could not be had.
    bool valid() const { return static_cast<bool>(image_); }

    // Reads and decodes each picture that is not fed and copies its pieces. Any one thread.
    bool compose();
    // Copies the pieces of `path` from that picture's premultiplied pixels; main thread. False (and
    // the page is spoiled) when the picture is not the size its pieces were measured on.
    bool feed(const std::string& path, const DecodedImage& picture);
    // Decodes the file itself for a fed picture whose own decode will not come.
    bool feedFromFile(const std::string& path);
    bool isFed(const std::string& path) const;
    // The fed pictures still to come.
    std::vector<std::string> unfedPaths() const;
    bool allFed() const { return fedLeft_ == 0 && !spoiled_; }
    bool spoiled() const { return spoiled_; }
    // The finished pixels; the assembly is empty afterwards.
    DecodedImage take() { return std::move(image_); }

private:
    void copyPieces(const std::string& path, const DecodedImage& picture);
    int width_, height_, gutter_;
    std::shared_ptr<const std::vector<PagePiece>> pieces_;
    std::vector<std::string> fedPaths_;
    std::vector<bool> fed_;
    size_t fedLeft_ = 0;
    bool spoiled_ = false;
    DecodedImage image_;
};

}  // namespace qe

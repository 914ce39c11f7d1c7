#pragma once
// Packs pictures that are drawn together into one page texture, so a frame that shows them needs
// one batch where it needed one per picture: whole pictures (skeleton atlases, particle pictures)
// and the small frames of sprite sheets (the sheet keeps its large ones). The page is put together
// from the files when it is first decoded (on the decode pool when preloaded), with a gutter around
// each piece copied from its surroundings, so a piece filters at its borders as it did before.
#include <string>
#include <vector>

namespace qe {

class Texture;

struct PageRequest {
    // Pictures by file name, as the texture cache takes them.
    std::vector<std::string> pictures;
    // Sheets whose frames no longer than maxSide pixels on either side go on the page.
    struct SheetFrames {
        std::string plist;
        int maxSide = 0;
    };
    std::vector<SheetFrames> sheets;
    int maxWidth = 2048;
    int gutter = 2;
};

// Lays the pieces out in rows, makes the page and moves the pictures and frames on to it. Pictures
// that cannot be found, already sit on a page or are render targets are left where they are. The
// page (held by what sits on it), or nullptr when nothing went on it.
Texture* packPage(const PageRequest& request);

}  // namespace qe

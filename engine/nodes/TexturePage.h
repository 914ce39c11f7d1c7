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
    // Rows kept empty at the foot of the page, as wide as the page, for pictures made while the game
    // runs (the pictures of text labels), so they batch with the pictures packed above them.
    int spareRows = 0;
};

// Lays the pieces out in rows, makes the page and moves the pictures and frames on to it. Pictures
// that cannot be found, already sit on a page or are render targets are left where they are. The
// page (held by what sits on it), or nullptr when nothing went on it.
Texture* packPage(const PageRequest& request);

// Puts a picture made from memory on the spare rows of the latest page made with them, keeping its
// place while it still fits there. False when there is no such page or no room is left there (one
// log line each time the room fills up): the picture then draws from its own pixels, as before.
bool placeOnSpareRoom(Texture* picture);
// Gives the picture's room back and takes it off the page (a label whose picture goes).
void leaveSpareRoom(Texture* picture);
// Forgets the spare rows: pictures placed from now on draw from their own pixels (those on the page
// stay there until they change). For a process, or a test, that is done with its page.
void closeSpareRoom();

}  // namespace qe

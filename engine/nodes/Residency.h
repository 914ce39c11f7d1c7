#pragma once
// Which pictures are kept in memory. A scene names the pictures it draws and those of the scenes it
// may lead to; entering it loads all of them (sheet frames in the frame cache, pictures in the
// texture cache), starts decoding ahead on the decode pool whatever is not on the GPU yet, and lets
// go of what an earlier scene kept and this one does not. So texture memory follows what can be
// shown next, and no scene is entered before the decodes it needs could start.
//
// Without decode workers (no threads) nothing is let go: reading a picture again would then be a
// decode inside a frame. Only pictures named here are ever let go; others (a page, a picture loaded elsewhere) stay.
// Letting go never frees a texture a node still draws: the caches drop their references and the
// texture goes when its last sprite does (and is taken back if wanted again before that).
#include <set>
#include <string>
#include <vector>

namespace qe {

struct PictureSet {
    std::vector<std::string> sheets;    // sprite sheet plists
    std::vector<std::string> pictures;  // single pictures, as the texture cache takes them
};

class Residency {
public:
    static Residency& getInstance();
    // Keeps what `drawn` and `next` name and lets go of the rest of what it kept before. Decodes
    // are queued with what is drawn first.
    void enter(const PictureSet& drawn, const PictureSet& next);
    // Keeps these as well, letting go of nothing (an overlay that can lead to another scene, or a
    // scene built before it is entered).
    void keepAlso(const PictureSet& more);
    // Whether a sheet or picture (by the name it was given) is kept now.
    bool keeps(const std::string& name) const;
    // Whether every kept picture can be drawn without waiting for a decode.
    bool allReady() const;
    // Forgets what it keeps without letting anything go.
    void reset();

private:
    Residency() = default;
    void load(const PictureSet& set);
    std::set<std::string> sheets_;    // full paths
    std::set<std::string> pictures_;  // full paths
};

}  // namespace qe

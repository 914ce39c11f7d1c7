#pragma once
// The texture atlas of a skeleton: one page picture and named rectangles in it (format in
// docs/formats.md). The page texture is shared through the texture cache and held while the atlas
// lives; its pixels reach GL only when first drawn, so logic-only runs never need a context.
#include <string>
#include <vector>

namespace qe {

class Texture;

struct AtlasRegion {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;  // page pixels, origin top-left
};

class TextureAtlas {
public:
    TextureAtlas() = default;
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Parses atlas JSON text (no picture is loaded). Never throws: malformed text or a bad region logs
    // one line and is left out.
    static TextureAtlas fromJson(const std::string& text, const std::string& fileName);

    const std::string& fileName() const { return file_; }
    const std::string& pageName() const { return page_; }
    const std::vector<AtlasRegion>& regions() const { return regions_; }
    const AtlasRegion* findRegion(const std::string& name) const;

    // Loads the page picture: next to the atlas (atlasDir) first, then through the search paths.
    // Returns false (logged) when neither has it. Regions that do not lie inside the page are left
    // out then (logged once for the atlas, naming the first).
    bool loadPage(const std::string& atlasDir);
    // nullptr when the page could not be loaded.
    Texture* texture() const { return texture_; }

    TextureAtlas(TextureAtlas&& other) noexcept;
    TextureAtlas& operator=(TextureAtlas&& other) noexcept;

private:
    void leaveOutRegionsOffPage();
    std::string file_;
    std::string page_;
    std::vector<AtlasRegion> regions_;
    Texture* texture_ = nullptr;  // one reference held
};

}  // namespace qe

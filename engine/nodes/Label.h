#pragma once
// One or more lines of text in a TrueType font, rendered into a texture of its own. The content size
// is the size of the rendered text in points; the anchor is (0.5, 0.5). Glow and shadow are drawn
// behind the text inside the same texture, which reaches past the content size to hold them.
// Glyphs are rasterised at font size x content scale pixels, so text is crisp at every asset tier.
// The picture sits on the spare rows of the sprites' page when there is one with room (packPage), so
// labels batch with each other and with the sprites; otherwise it is a texture of its own.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Node.h"

namespace qe {

// The font reader and the text picture are the label's own business (internal/), out of the game's reach.
class FontFace;
struct Glyph;
struct TextEffects;
class Texture;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    // A missing font logs one line; the label then exists, is empty and draws nothing.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    // The font is found and readable, so its labels draw (a miss is logged, as createWithTTF would).
    static bool isFontUsable(const std::string& fontFile);
    // The same, and the font has a glyph for each of neededChars (UTF-8): without one, that character
    // would draw as the font's missing-glyph sign, so the font is refused (logged, naming the file and
    // the characters it lacks).
    static bool isFontUsable(const std::string& fontFile, const std::string& neededChars);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const;
    const std::string& getFontFile() const;
    void setTextColor(Color4B color);
    Color4B getTextColor() const;
    void enableGlow(Color4B color);
    // Offset in points (y up); blur in points, 0 for a sharp copy.
    void enableShadow(Color4B color, Size offset, int blur = 0);
    void disableEffects();
    void setAlignment(TextHAlignment h);
    void setAlignment(TextHAlignment h, TextVAlignment v);
    TextHAlignment getHorizontalAlignment() const;
    TextVAlignment getVerticalAlignment() const;
    // Wraps lines at width points (0: no wrapping); a height of 0 fits the text.
    void setDimensions(float width, float height);

    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    QE_CREATED_AUTORELEASED;
    Label();
    using Node::init;
    bool init(const std::string& text, const std::string& fontFile, float fontSize);

private:
    struct Placed {
        const Glyph* glyph;
        int x, y;  // pen on the baseline, pixels from the top-left of the text box
    };
    // Lays the text out again and resizes the node; the picture is redrawn at the next draw.
    void relayout();
    void layoutLine(const std::vector<uint32_t>& cps, size_t begin, size_t end, int lineIndex, float lineWidth);
    float measure(const std::vector<uint32_t>& cps, size_t begin, size_t end) const;
    size_t wrapEnd(const std::vector<uint32_t>& cps, size_t begin, size_t end, float maxWidth) const;
    int paddingPx() const;
    void rebuildImage();

    std::string text_, fontFile_;
    float fontSize_ = 12;
    FontFace* face_ = nullptr;
    std::unique_ptr<TextEffects> effects_;  // never null
    Size shadowOffset_;
    int shadowBlur_ = 0;
    TextHAlignment hAlign_ = TextHAlignment::Left;
    TextVAlignment vAlign_ = TextVAlignment::Top;
    Size dimensions_;

    // Layout, in pixels at the scale below.
    float layoutScale_ = 1;
    float pixelSize_ = 12;
    std::vector<Placed> placed_;
    int boxW_ = 0, boxH_ = 0, pad_ = 0;
    float lineHeight_ = 0, ascent_ = 0;
    int textHeight_ = 0;
    bool imageDirty_ = true;
    Texture* texture_ = nullptr;
};

}  // namespace qe

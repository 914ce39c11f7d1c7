#pragma once
// One or more lines of text in a TrueType font, rendered into a texture of its own. The content size
// is the size of the rendered text in points; the anchor is (0.5, 0.5). Glow and shadow are drawn
// behind the text inside the same texture.
#include <string>

#include "engine/scene/Node.h"

namespace qe {

class Texture;

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    // A missing font logs one line; the label then exists, is empty and draws nothing.
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(float size);
    float getFontSize() const;
    const std::string& getFontFile() const;
    void setTextColor(Color4B color);
    Color4B getTextColor() const;
    void enableGlow(Color4B color);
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
    Label();
};

}  // namespace qe

/*
 * Wraps an error message into lines, draws them once into a texture with the built-in font and
 * shows that texture as a sprite, so no font file is involved. createErrorScene feeds the result
 * of errorScreenLines to renderBuiltinText and adds the backdrop before the label, which puts the
 * text on top.
 */
#include "engine/nodes/ErrorScreen.h"

#include <algorithm>

#include "engine/gfx/Texture.h"
#include "engine/nodes/BuiltinFont.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace qe {

std::vector<std::string> errorScreenLines(const std::string& message, size_t columns, const std::string& heading) {
    std::vector<std::string> lines = {heading, ""};
    std::string line, word;
    // Moves the pending word onto the current line, or onto a new one when the word and its
    // joining space don't fit: with 10 columns, "the file" and "is" need 8 + 1 + 2 = 11, so "is"
    // starts a line.
    auto flushWord = [&] {
        // A word longer than a line (a long path) is cut into pieces that fit.
        while (word.size() > columns) {
            if (!line.empty()) lines.push_back(line), line.clear();
            lines.push_back(word.substr(0, columns));
            word.erase(0, columns);
        }
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > columns) lines.push_back(line), line.clear();
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (char c : message) {
        if (c == ' ' || c == '\n') {
            flushWord();
            // The last word is already flushed, so an empty line here means nothing followed the
            // previous break; blank lines in the message are dropped.
            if (c == '\n' && !line.empty()) lines.push_back(line), line.clear();
        } else {
            word += c;
        }
    }
    flushWord();
    if (!line.empty()) lines.push_back(line);
    lines.push_back("");
    lines.push_back("Close the window to quit.");
    return lines;
}

Scene* createErrorScene(const std::string& message, const std::string& heading) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    scene->setName("ErrorScene");
    Size visible = director->getVisibleSize();
    Vec2 origin = director->getVisibleOrigin();
    Vec2 centre(origin.x + visible.width / 2, origin.y + visible.height / 2);

    Sprite* backdrop = Sprite::createWithTexture(TextureCache::getInstance().getWhiteTexture());
    backdrop->setColor(Color3B(24, 26, 32));
    backdrop->setScale(visible.width + 2, visible.height + 2);
    backdrop->setPosition(centre);
    scene->addChild(backdrop);

    int w = 0, h = 0;
    std::vector<uint8_t> px = renderBuiltinText(errorScreenLines(message, 56, heading), 1, 0xf0f0f0ffu, w, h);
    Texture* text = Texture::createWithRGBA(px.data(), w, h);
    text->setLinear(false);  // whole pixels of the bitmap font stay sharp when scaled up
    Sprite* label = Sprite::createWithTexture(text);
    Size size = label->getContentSize();
    // The smaller ratio keeps the letters' proportions and both limits: a 448 x 140 label in a 960
    // x 640 view gets min(864 / 448, 512 / 140), about 1.93.
    float fit = std::min(visible.width * 0.9f / size.width, visible.height * 0.8f / size.height);
    label->setScale(fit);
    label->setPosition(centre);
    scene->addChild(label);
    return scene;
}

}  // namespace qe

#pragma once
// The UI tree of a scene as the player sees it, for tests and tools: every visible node that takes
// touches or shows text, with its rectangle in design points (y up, the coordinates of touches, so
// tapping a rectangle's centre presses it).
//
// capture walks the tree in drawing order. Buttons (kind "button"), scroll views ("scroll"), UI texts
// ("text") and labels ("label") are found by type (a button by its touch area); the labels inside a button or a UI text belong to
// it and are not listed apart. A node hidden, or under a hidden ancestor, is not listed. A node that
// a scroll view clips lists only its visible part, with clipped set; one clipped away entirely is not
// listed. A node that knows more about itself than its type (a game's pillow, the lines of its arena)
// implements UiTreeSource and adds its own entries and sections.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Geometry.h"

namespace qe {
class Node;
}

namespace qe::ui {

struct UiNode {
    std::string name;  // the node's name, else (buttons) the name of its normal picture
    std::string kind;
    std::string text;
    Rect rect;
    bool enabled = true;
    bool clipped = false;
};

class UiTree;

class UiTreeSource {
public:
    virtual ~UiTreeSource() = default;
    // Called when the walk reaches this node (visible, in the tree), before its children.
    virtual void describeUi(UiTree& tree) const = 0;
};

class UiTree {
public:
    // The tree under root; visible is the visible rectangle in design points.
    static UiTree capture(const Node* root, Rect visible);

    // Adds a node; its rect is cut to the scroll view clipping the walk at this point, if any.
    void add(UiNode node);
    // A named section of the JSON beside "nodes" (a game's arena, for example).
    void setSection(const std::string& key, nlohmann::json value) { sections_[key] = std::move(value); }

    const std::vector<UiNode>& nodes() const { return nodes_; }
    Rect visible() const { return visible_; }
    // Whether r lies in the visible rectangle (touching its edge counts as inside).
    bool inside(const Rect& r) const;

    // {"frame", "scene", "screen": [W, H] pixels, "visible": [x, y, w, h], "nodes": [...], sections}.
    nlohmann::json toJson(unsigned frame, const std::string& scene, Size screenPixels) const;

    // The world rectangle (axis-aligned bounds) of a node's content rectangle.
    static Rect worldRect(const Node* node);
    // The bounding box in world points of a rectangle in the node's own points.
    static Rect worldRect(const Node* node, const Rect& local);

private:
    void walk(const Node* node);

    Rect visible_;
    std::vector<UiNode> nodes_;
    std::map<std::string, nlohmann::json> sections_;
    std::vector<Rect> clips_;  // the scroll views around the walk's current node, innermost last
};

}  // namespace qe::ui

/*
 * Flattens the visible part of a node tree into a list of entries with rectangles in world points,
 * then writes it as JSON. walk() descends from the root and hands what it recognises to add(),
 * which drops or cuts entries against the innermost scroll viewport. The clips_ stack holds
 * viewports already cut by the ones around them, so looking at its last element is enough, and
 * each push is undone before walk() returns.
 */
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <cmath>

#include "engine/nodes/Label.h"
#include "engine/scene/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace qe::ui {

namespace {

// Rounding of the transforms must not push a node that touches the edge outside.
constexpr float kEdgeSlack = 0.5f;

// Rectangles that merely touch do not intersect: 0..100 and 100..200 give x0 = x1 = 100. Empty
// ones never do, and out is then left alone.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
    float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return false;
    out = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

bool within(const Rect& inner, const Rect& outer) {
    return inner.minX() >= outer.minX() - kEdgeSlack && inner.minY() >= outer.minY() - kEdgeSlack &&
           inner.maxX() <= outer.maxX() + kEdgeSlack && inner.maxY() <= outer.maxY() + kEdgeSlack;
}

// Three decimals are plenty for points and keep the file readable.
double tidy(float v) { return std::round(double(v) * 1000.0) / 1000.0; }

nlohmann::json rectJson(const Rect& r) {
    return {tidy(r.origin.x), tidy(r.origin.y), tidy(r.size.width), tidy(r.size.height)};
}

}  // namespace

Rect UiTree::worldRect(const Node* node) {
    Size s = node->getContentSize();
    return worldRect(node, Rect(0, 0, s.width, s.height));
}

// All four corners are transformed because rotation can make any of them the extreme. The result
// is the upright box around them: a 100 by 100 square turned by 45 degrees gives about 141 by 141.
Rect UiTree::worldRect(const Node* node, const Rect& local) {
    Affine t = node->getNodeToWorldTransform();
    float x0l = local.minX(), y0l = local.minY(), x1l = local.maxX(), y1l = local.maxY();
    Vec2 c[4] = {t.apply({x0l, y0l}), t.apply({x1l, y0l}), t.apply({x0l, y1l}), t.apply({x1l, y1l})};
    float x0 = c[0].x, x1 = x0, y0 = c[0].y, y1 = y0;
    for (const Vec2& p : c) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// A null root gives a tree without nodes that still knows its visible rectangle.
UiTree UiTree::capture(const Node* root, Rect visible) {
    UiTree tree;
    tree.visible_ = visible;
    if (root) tree.walk(root);
    return tree;
}

// An entry outside the viewport is dropped. With a clip of 0..100, one spanning 80..120 is cut to
// 80..100 and marked, while one ending at 100.4 is within the slack and stays whole.
void UiTree::add(UiNode node) {
    if (!clips_.empty()) {
        Rect shown;
        if (!intersect(node.rect, clips_.back(), shown)) return;
        if (!within(node.rect, clips_.back())) {
            node.clipped = true;
            node.rect = shown;
        }
    }
    nodes_.push_back(std::move(node));
}

bool UiTree::inside(const Rect& r) const { return within(r, visible_); }

void UiTree::walk(const Node* node) {
    // A hidden node takes its whole subtree with it.
    if (!node->isVisible()) return;
    // This does not end the walk: the node is still listed or descended into below.
    if (auto* source = dynamic_cast<const UiTreeSource*>(node)) source->describeUi(*this);

    auto* scroll = dynamic_cast<const ScrollView*>(node);
    if (auto* button = dynamic_cast<const Button*>(node)) {
        // A button is listed by its touch area, which may be larger than its picture.
        add({button->getName().empty() ? button->getNormalFrameName() : button->getName(), "button",
             button->getTitleText(), worldRect(button, button->getTouchRect()), button->isEnabled(), false});
        // Labels directly under a button are skipped, since the title is already in the button's
        // entry; other children are listed in their own right.
        for (const Node* child : node->getChildren())
            if (!dynamic_cast<const Label*>(child)) walk(child);
        return;
    }
    if (auto* text = dynamic_cast<const Text*>(node)) {
        add({text->getName(), "text", text->getString(), worldRect(text), text->isEnabled(), false});
        // Its children are not walked, or the label inside would list the same string again.
        return;
    }
    if (auto* label = dynamic_cast<const Label*>(node)) {
        if (!label->getString().empty()) add({label->getName(), "label", label->getString(), worldRect(label), true, false});
        return;
    }
    if (scroll) {
        Rect view = worldRect(scroll);
        // Added before its own clip is pushed, so the viewport is cut only by the scroll views
        // around it.
        add({scroll->getName(), "scroll", "", view, true, false});
        Rect clip = view;
        // A viewport wholly hidden by an outer one can show nothing, so its children are skipped;
        // nothing was pushed yet, so nothing needs popping.
        if (!clips_.empty() && !intersect(view, clips_.back(), clip)) return;
        clips_.push_back(clip);
        for (const Node* child : node->getChildren()) walk(child);
        clips_.pop_back();
        return;
    }
    for (const Node* child : node->getChildren()) walk(child);
}

nlohmann::json UiTree::toJson(unsigned frame, const std::string& scene, Size screenPixels) const {
    nlohmann::json nodes = nlohmann::json::array();
    for (const UiNode& n : nodes_) {
        // "inside" is judged on the rectangle after clipping, against the visible area and not the
        // viewport.
        nodes.push_back({{"name", n.name},
                         {"kind", n.kind},
                         {"text", n.text},
                         {"rect", rectJson(n.rect)},
                         {"enabled", n.enabled},
                         {"inside", inside(n.rect)},
                         {"clipped", n.clipped}});
    }
    nlohmann::json out = {{"frame", frame},
                          {"scene", scene},
                          {"screen", {int(std::lround(screenPixels.width)), int(std::lround(screenPixels.height))}},
                          {"visible", rectJson(visible_)},
                          {"nodes", nodes}};
    // Sections go in last, so one named like a key above replaces it.
    for (const auto& [key, value] : sections_) out[key] = value;
    return out;
}

}  // namespace qe::ui

#include "engine/ui/LayoutLoader.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace qe::ui {

namespace {

using Json = nlohmann::json;

const char* const kSub = "LAYOUT";

// --- checking: the whole file is checked before anything is built ---

struct Checker {
    std::string error, where;

    bool fail(const std::string& what, const std::string& at) {
        error = what;
        where = at;
        return false;
    }
    bool isPair(const Json& v) const {
        return v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number();
    }
    bool optPair(const Json& w, const char* key, const std::string& at, bool nonNegative = false) {
        if (!w.contains(key)) return true;
        const Json& v = w[key];
        if (!isPair(v)) return fail(std::string("'") + key + "' is not a pair of numbers", at);
        if (nonNegative && (v[0].get<double>() < 0 || v[1].get<double>() < 0))
            return fail(std::string("'") + key + "' is negative", at);
        return true;
    }
    bool optKind(const Json& w, const char* key, bool (Json::*is)() const noexcept, const char* kind,
                 const std::string& at) {
        if (!w.contains(key) || (w[key].*is)()) return true;
        return fail(std::string("'") + key + "' is not " + kind, at);
    }
    bool needString(const Json& w, const char* key, const std::string& at) {
        if (w.contains(key) && w[key].is_string()) return true;
        return fail(std::string("'") + key + "' is missing or not a string", at);
    }
    bool checkColor(const Json& w, const std::string& at) {
        if (!w.contains("color")) return true;
        const Json& c = w["color"];
        bool ok = c.is_array() && c.size() == 3;
        for (size_t i = 0; ok && i < 3; ++i) ok = c[i].is_number_integer() && c[i] >= 0 && c[i] <= 255;
        return ok || fail("'color' is not three integers 0..255", at);
    }
    bool checkCommon(const Json& w, const std::string& at) {
        if (!optKind(w, "name", &Json::is_string, "a string", at)) return false;
        if (!optPair(w, "position", at) || !optPair(w, "anchor", at) || !optPair(w, "size", at, true)) return false;
        if (w.contains("scale") && !w["scale"].is_number() && !isPair(w["scale"]))
            return fail("'scale' is not a number or a pair of numbers", at);
        return optKind(w, "rotation", &Json::is_number, "a number", at) &&
               optKind(w, "visible", &Json::is_boolean, "true or false", at) &&
               optKind(w, "z", &Json::is_number_integer, "an integer", at) &&
               optKind(w, "tag", &Json::is_number_integer, "an integer", at) &&
               optKind(w, "children", &Json::is_array, "an array", at);
    }
    bool checkType(const std::string& type, const Json& w, const std::string& at) {
        if (type == "Node") return true;
        if (type == "Sprite") return needString(w, "frame", at);
        if (type == "Button")
            return needString(w, "normal", at) && optKind(w, "pressed", &Json::is_string, "a string", at) &&
                   optKind(w, "disabled", &Json::is_string, "a string", at) &&
                   optKind(w, "enabled", &Json::is_boolean, "true or false", at);
        if (type == "Text") {
            if (!optKind(w, "text", &Json::is_string, "a string", at) || !needString(w, "font", at)) return false;
            if (w.contains("fontSize") && !(w["fontSize"].is_number() && w["fontSize"].get<double>() > 0))
                return fail("'fontSize' is not a positive number", at);
            return checkColor(w, at);
        }
        if (type == "ScrollView") {
            if (!optPair(w, "innerSize", at, true)) return false;
            if (!w.contains("direction")) return true;
            const Json& d = w["direction"];
            bool ok = d.is_string() && (d == "vertical" || d == "horizontal" || d == "both" || d == "none");
            return ok || fail("'direction' is not vertical, horizontal, both or none", at);
        }
        return fail("unknown type '" + type + "'", at);
    }
    bool check(const Json& w, const std::string& at) {
        if (!w.is_object()) return fail("a widget is not an object", at);
        if (!w.contains("type") || !w["type"].is_string()) return fail("'type' is missing or not a string", at);
        if (!checkCommon(w, at) || !checkType(w["type"].get<std::string>(), w, at)) return false;
        if (!w.contains("children")) return true;
        const Json& children = w["children"];
        for (size_t i = 0; i < children.size(); ++i)
            if (!check(children[i], at + ".children[" + std::to_string(i) + "]")) return false;
        return true;
    }
};

// --- building, from a checked file ---

Vec2 pair(const Json& v) { return Vec2(v[0].get<float>(), v[1].get<float>()); }

Vec2 pairOr(const Json& w, const char* key, Vec2 fallback) { return w.contains(key) ? pair(w[key]) : fallback; }

std::string stringOr(const Json& w, const char* key, const std::string& fallback) {
    return w.contains(key) ? w[key].get<std::string>() : fallback;
}

Node* build(const Json& w);

Node* makeWidget(const std::string& type, const Json& w) {
    if (type == "Sprite") return Sprite::createWithSpriteFrameName(w["frame"].get<std::string>());
    if (type == "Button") {
        std::string normal = w["normal"].get<std::string>();
        Button* b = Button::create(normal, stringOr(w, "pressed", normal), stringOr(w, "disabled", normal));
        if (w.contains("enabled")) b->setEnabled(w["enabled"].get<bool>());
        return b;
    }
    if (type == "Text") {
        Text* t = Text::create(stringOr(w, "text", ""), w["font"].get<std::string>(),
                               w.contains("fontSize") ? w["fontSize"].get<float>() : 12.0f);
        if (w.contains("color")) {
            const Json& c = w["color"];
            t->setTextColor(Color4B(c[0].get<uint8_t>(), c[1].get<uint8_t>(), c[2].get<uint8_t>(), 255));
        }
        return t;
    }
    if (type == "ScrollView") {
        ScrollView* s = ScrollView::create();
        std::string d = stringOr(w, "direction", "vertical");
        s->setDirection(d == "horizontal" ? ScrollView::Direction::Horizontal
                        : d == "both"     ? ScrollView::Direction::Both
                        : d == "none"     ? ScrollView::Direction::None
                                          : ScrollView::Direction::Vertical);
        return s;
    }
    return Node::create();
}

void place(Node* n, const std::string& type, const Json& w) {
    bool corner = type == "Node" || type == "ScrollView";
    n->setAnchorPoint(pairOr(w, "anchor", corner ? Vec2(0, 0) : Vec2(0.5f, 0.5f)));
    if (corner && w.contains("size")) {
        Vec2 s = pair(w["size"]);
        n->setContentSize(Size(s.x, s.y));
    }
    n->setPosition(pairOr(w, "position", Vec2(0, 0)));
    if (w.contains("scale")) {
        const Json& s = w["scale"];
        if (s.is_number())
            n->setScale(s.get<float>());
        else
            n->setScale(s[0].get<float>(), s[1].get<float>());
    }
    if (w.contains("rotation")) n->setRotation(w["rotation"].get<float>());
    if (w.contains("visible")) n->setVisible(w["visible"].get<bool>());
    if (w.contains("tag")) n->setTag(w["tag"].get<int>());
    if (w.contains("name")) n->setName(w["name"].get<std::string>());
}

Node* build(const Json& w) {
    std::string type = w["type"].get<std::string>();
    Node* n = makeWidget(type, w);
    place(n, type, w);
    Node* parent = n;
    if (auto* scroll = dynamic_cast<ScrollView*>(n)) {
        Vec2 view(scroll->getContentSize().width, scroll->getContentSize().height);
        Vec2 inner = pairOr(w, "innerSize", view);
        scroll->setInnerContainerSize(Size(inner.x, inner.y));
        parent = scroll->getInnerContainer();
    }
    if (w.contains("children"))
        for (const Json& c : w["children"]) {
            Node* child = build(c);
            parent->addChild(child, c.contains("z") ? c["z"].get<int>() : 0);
        }
    return n;
}

}  // namespace

Node* loadLayoutFromString(const std::string& text, const std::string& source) {
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        log(LogLevel::Warning, kSub, "%s: not valid JSON", source.c_str());
        return nullptr;
    }
    Checker checker;
    if (!checker.check(root, "root")) {
        log(LogLevel::Warning, kSub, "%s: %s, at %s", source.c_str(), checker.error.c_str(), checker.where.c_str());
        return nullptr;
    }
    return build(root);
}

Node* loadLayout(const std::string& file) {
    std::string path = FileUtils::getInstance().findFullPath(file);
    std::string text = path.empty() ? std::string() : FileUtils::getInstance().getStringFromFile(path);
    if (path.empty() || text.empty()) {
        log(LogLevel::Warning, kSub, "%s: missing or empty", file.c_str());
        return nullptr;
    }
    return loadLayoutFromString(text, file);
}

}  // namespace qe::ui

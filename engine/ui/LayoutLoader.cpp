/*
 * Turns layout JSON into a node tree in stages, each relying on the one before. The text passes a
 * nesting count, then a parse that does not throw, then a Checker that walks the parsed widgets
 * parent first and stops at the first broken rule; build() runs only after all three. The building
 * functions read values without testing their types, so a key they read needs a matching rule in
 * Checker. Defaults for absent keys live in the building half, while the checker merely lets those
 * keys be absent.
 */
#include "engine/ui/LayoutLoader.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <nlohmann/json.hpp>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Numbers.h"
#include "engine/nodes/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace qe::ui {

namespace {

using Json = nlohmann::json;

// Widgets nested deeper than this are refused; the JSON text itself is measured before it is parsed,
// so a file nested thousands deep costs nothing.
constexpr int kMaxDepth = 64;
// Text sizes beyond this are typos: a glyph that large would need a picture bigger than any texture.
constexpr double kMaxFontSize = 512;

// The deepest nesting of arrays and objects in JSON text (strings skipped); stops counting past limit.
int jsonDepth(const std::string& text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false;
    // The loop ends as soon as the limit is passed, so the result is the true depth or limit + 1.
    // For example {"a":[1]} gives 2.
    for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and later brackets are still counted correctly.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // Stray closers can take depth below zero. That does no harm here, since the parser
            // refuses such text.
            --depth;
        }
    }
    return deepest;
}

// --- checking: the whole file is checked before anything is built ---

struct Checker {
    // Both are filled by fail() and mean something only after check() returned false.
    std::string error, where;
    // The child indices from the root down to the widget being checked; its name for a log line
    // is spelled out only when something is wrong.
    std::vector<size_t> path;

    // A path of {2, 0} reads root.children[2].children[0]; an empty path is the root itself.
    std::string at() const {
        std::string s = "root";
        for (size_t i : path) s += ".children[" + std::to_string(i) + "]";
        return s;
    }
    // The place is spelled out right here because check() pops path while it unwinds. Returning
    // false lets a rule end with "return fail(...)".
    bool fail(const std::string& what) {
        error = what;
        where = at();
        return false;
    }
    // The builder narrows these values to float, so being a JSON number is not enough: the value
    // must pass fitsFloat too.
    static bool isNumber(const Json& v) { return v.is_number() && fitsFloat(v.get<double>()); }
    static bool isPair(const Json& v) { return v.is_array() && v.size() == 2 && isNumber(v[0]) && isNumber(v[1]); }
    // An absent key passes. A key holding null counts as present and fails, here and in the other
    // optional checks.
    bool optPair(const Json& w, const char* key, bool nonNegative = false) {
        if (!w.contains(key)) return true;
        const Json& v = w[key];
        if (!isPair(v)) return fail(std::string("'") + key + "' is not a pair of numbers");
        if (nonNegative && (v[0].get<double>() < 0 || v[1].get<double>() < 0))
            return fail(std::string("'") + key + "' is negative");
        return true;
    }
    bool optKind(const Json& w, const char* key, bool (*is)(const Json&), const char* kind) {
        if (!w.contains(key) || is(w[key])) return true;
        return fail(std::string("'") + key + "' is not " + kind);
    }
    static bool isString(const Json& v) { return v.is_string(); }
    static bool isBool(const Json& v) { return v.is_boolean(); }
    static bool isArray(const Json& v) { return v.is_array(); }
    // A number written as 3.0 is a floating-point value to the parser and is refused; the range is
    // tested because z and tag are read as int.
    static bool isInt(const Json& v) {
        int out = 0;
        return v.is_number_integer() && toIntChecked(v.get<double>(), out);
    }
    // Only presence and type are tested; an empty string passes.
    bool needString(const Json& w, const char* key) {
        if (w.contains(key) && w[key].is_string()) return true;
        return fail(std::string("'") + key + "' is missing or not a string");
    }
    bool checkColor(const Json& w) {
        if (!w.contains("color")) return true;
        const Json& c = w["color"];
        bool ok = c.is_array() && c.size() == 3;
        // The integer test comes before the comparisons and the loop stops at the first bad entry.
        // The 0..255 range keeps the later uint8_t reads from wrapping: 256 would become 0.
        for (size_t i = 0; ok && i < 3; ++i) ok = c[i].is_number_integer() && c[i] >= 0 && c[i] <= 255;
        return ok || fail("'color' is not three integers 0..255");
    }
    // These keys are checked for each widget type, even where the builder does not use them: a
    // negative 'size' on a Sprite refuses the file although place() reads sizes for Node and
    // ScrollView only.
    bool checkCommon(const Json& w) {
        if (!optKind(w, "name", isString, "a string")) return false;
        if (!optPair(w, "position") || !optPair(w, "anchor") || !optPair(w, "size", true)) return false;
        if (w.contains("scale") && !isNumber(w["scale"]) && !isPair(w["scale"]))
            return fail("'scale' is not a number or a pair of numbers");
        return optKind(w, "rotation", isNumber, "a number") && optKind(w, "visible", isBool, "true or false") &&
               optKind(w, "z", isInt, "an integer") && optKind(w, "tag", isInt, "an integer") &&
               optKind(w, "children", isArray, "an array");
    }
    // A new type needs a branch here and one in makeWidget. Unknown types stop here, so makeWidget
    // never has to report one.
    bool checkType(const std::string& type, const Json& w) {
        if (type == "Node") return true;
        if (type == "Sprite") return needString(w, "frame");
        if (type == "Button")
            return needString(w, "normal") && optKind(w, "pressed", isString, "a string") &&
                   optKind(w, "disabled", isString, "a string") && optKind(w, "enabled", isBool, "true or false");
        if (type == "Text") {
            if (!optKind(w, "text", isString, "a string") || !needString(w, "font")) return false;
            if (w.contains("fontSize") &&
                !(isNumber(w["fontSize"]) && w["fontSize"].get<double>() > 0 &&
                  w["fontSize"].get<double>() <= kMaxFontSize))
                return fail("'fontSize' is not a number above 0 and at most 512");
            return checkColor(w);
        }
        if (type == "ScrollView") {
            if (!optPair(w, "innerSize", true)) return false;
            if (!w.contains("direction")) return true;
            const Json& d = w["direction"];
            bool ok = d.is_string() && (d == "vertical" || d == "horizontal" || d == "both" || d == "none");
            return ok || fail("'direction' is not vertical, horizontal, both or none");
        }
        return fail("unknown type '" + type + "'");
    }
    // The root is checked with an empty path, so levels 0 to 63 pass and the 65th nested widget is
    // refused, which also bounds the recursion of build(). Each lookup is guarded by contains()
    // because operator[] on a const JSON object must not be given a missing key.
    bool check(const Json& w) {
        if (path.size() >= size_t(kMaxDepth)) return fail("widgets nested deeper than 64 levels");
        if (!w.is_object()) return fail("a widget is not an object");
        if (!w.contains("type") || !w["type"].is_string()) return fail("'type' is missing or not a string");
        if (!checkCommon(w) || !checkType(w["type"].get<std::string>(), w)) return false;
        if (!w.contains("children")) return true;
        const Json& children = w["children"];
        for (size_t i = 0; i < children.size(); ++i) {
            // The index is popped on failure too, keeping path balanced; the place of the error
            // has been stored by then.
            path.push_back(i);
            bool ok = check(children[i]);
            path.pop_back();
            if (!ok) return false;
        }
        return true;
    }
};

// --- building, from a checked file ---

Vec2 pair(const Json& v) { return Vec2(v[0].get<float>(), v[1].get<float>()); }

// The fallback covers an absent key only; a present one is taken as a checked pair.
Vec2 pairOr(const Json& w, const char* key, Vec2 fallback) { return w.contains(key) ? pair(w[key]) : fallback; }

std::string stringOr(const Json& w, const char* key, const std::string& fallback) {
    return w.contains(key) ? w[key].get<std::string>() : fallback;
}

Node* build(const Json& w);

// Sets only what belongs to one type; placement, name and children are left to place() and
// build().
Node* makeWidget(const std::string& type, const Json& w) {
    if (type == "Sprite") return Sprite::createWithSpriteFrameName(w["frame"].get<std::string>());
    if (type == "Button") {
        std::string normal = w["normal"].get<std::string>();
        // Absent pressed and disabled names fall back to the normal picture.
        Button* b = Button::create(normal, stringOr(w, "pressed", normal), stringOr(w, "disabled", normal));
        if (w.contains("enabled")) b->setEnabled(w["enabled"].get<bool>());
        return b;
    }
    if (type == "Text") {
        Text* t = Text::create(stringOr(w, "text", ""), w["font"].get<std::string>(),
                               w.contains("fontSize") ? w["fontSize"].get<float>() : 12.0f);
        // Without 'color' the text keeps the colour it was created with; a given one is always
        // opaque.
        if (w.contains("color")) {
            const Json& c = w["color"];
            t->setTextColor(Color4B(c[0].get<uint8_t>(), c[1].get<uint8_t>(), c[2].get<uint8_t>(), 255));
        }
        return t;
    }
    if (type == "ScrollView") {
        ScrollView* s = ScrollView::create();
        std::string d = stringOr(w, "direction", "vertical");
        // The final Vertical serves an absent key as well as "vertical", since the checker refused
        // other words.
        s->setDirection(d == "horizontal" ? ScrollView::Direction::Horizontal
                        : d == "both"     ? ScrollView::Direction::Both
                        : d == "none"     ? ScrollView::Direction::None
                                          : ScrollView::Direction::Vertical);
        return s;
    }
    return Node::create();
}

// Node and ScrollView hang from their lower-left corner by default, the rest from their centre: at
// position [100, 50] a Sprite is centred on that point, while a Node starts there. Sprites,
// buttons and texts keep the size they were created with.
void place(Node* n, const std::string& type, const Json& w) {
    bool corner = type == "Node" || type == "ScrollView";
    n->setAnchorPoint(pairOr(w, "anchor", corner ? Vec2(0, 0) : Vec2(0.5f, 0.5f)));
    if (corner && w.contains("size")) {
        Vec2 s = pair(w["size"]);
        n->setContentSize(Size(s.x, s.y));
    }
    n->setPosition(pairOr(w, "position", Vec2(0, 0)));
    // One number scales both axes alike; a pair gives x and y separately.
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

// place() must run before the scroll view part, which takes the viewport's size as the default for
// the container: size [400, 300] without 'innerSize' gives a 400 by 300 container with nothing to
// scroll. Children of a scroll view go into that container, so their positions count from its
// corner and they move with it.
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
            // z is an argument of addChild, so it is read from the child here and not in place();
            // the root's z has no effect.
            parent->addChild(child, c.contains("z") ? c["z"].get<int>() : 0);
        }
    return n;
}

}  // namespace

// The limit below is 130. Sixty-four nested widgets open 1 + 63 * 2 = 127 brackets and a pair in
// the innermost makes 128. The count sees brackets, not widgets, so deep values under keys the
// checker does not know are refused too.
Node* loadLayoutFromString(const std::string& text, const std::string& source) {
    // A widget is an object inside a "children" array: two JSON levels per widget, and a few more
    // for its own pairs and colours.
    if (jsonDepth(text, 2 * kMaxDepth + 2) > 2 * kMaxDepth + 2) {
        log(LogLevel::Warning, logtag::kLayout, "%s: nested deeper than 64 widgets", source.c_str());
        return nullptr;
    }
    // The false turns exceptions off; bad text yields a discarded value, which has to be tested
    // before use.
    Json root = Json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        log(LogLevel::Warning, logtag::kLayout, "%s: not valid JSON", source.c_str());
        return nullptr;
    }
    Checker checker;
    if (!checker.check(root)) {
        log(LogLevel::Warning, logtag::kLayout, "%s: %s, at %s", source.c_str(), checker.error.c_str(), checker.where.c_str());
        return nullptr;
    }
    return build(root);
}

Node* loadLayout(const std::string& file) {
    std::string path = FileUtils::getInstance().findFullPath(file);
    // An unfound file is not read at all and takes the same exit as an empty one. The read is
    // given the layout limit.
    std::string text = path.empty() ? std::string() : FileUtils::getInstance().getStringFromFile(path, readlimit::kLayout);
    if (path.empty() || text.empty()) {
        log(LogLevel::Warning, logtag::kLayout, "%s: missing or empty", file.c_str());
        return nullptr;
    }
    // The name passed on is the one the caller asked for, not the path found, so log lines show it
    // as written.
    return loadLayoutFromString(text, file);
}

}  // namespace qe::ui

/*
 * Implements the property list value: a tree whose leaves hold text and whose containers hold
 * further values. The three factories build values, and the accessors convert the text anew on
 * each call, so one leaf can be read as several types. Accessors don't report a mismatch; they
 * fall back to zero, false or a shared empty object. Copies of a container share its contents
 * through a shared_ptr.
 */
#include "engine/base/Plist.h"

#include <cstdlib>
#include <cstring>
#include <limits>


namespace qe {
namespace {

// Static, so the reference handed out for an absent member stays valid after the lookup.
const PlistValue& nullValue() {
    static const PlistValue v;
    return v;
}

const PlistValue::Dict& emptyDict() {
    static const PlistValue::Dict d;
    return d;
}

const PlistValue::Array& emptyArray() {
    static const PlistValue::Array a;
    return a;
}

// Reads "{a,b}" starting at p; returns the position after '}' or nullptr.
const char* parsePair(const char* p, float& a, float& b) {
    while (*p == ' ') ++p;
    if (*p != '{') return nullptr;
    char* end = nullptr;
    // strtof skips blanks before the number and leaves end where it stopped; end still at the
    // start means there was no number.
    a = std::strtof(p + 1, &end);
    if (end == p + 1) return nullptr;
    p = end;
    while (*p == ' ') ++p;
    if (*p != ',') return nullptr;
    const char* start = p + 1;
    b = std::strtof(start, &end);
    if (end == start) return nullptr;
    p = end;
    while (*p == ' ') ++p;
    // Returning the position lets asRect go on behind the first pair.
    return *p == '}' ? p + 1 : nullptr;
}

}  // namespace

PlistValue PlistValue::leaf(Type type, std::string text) {
    PlistValue v;
    v.type_ = type;
    v.text_ = std::move(text);
    return v;
}

PlistValue PlistValue::dict(Dict d) {
    PlistValue v;
    v.type_ = Type::Dict;
    v.dict_ = std::make_shared<Dict>(std::move(d));
    return v;
}

PlistValue PlistValue::array(Array a) {
    PlistValue v;
    v.type_ = Type::Array;
    v.array_ = std::make_shared<Array>(std::move(a));
    return v;
}

bool PlistValue::isLeaf() const { return type_ != Type::Null && type_ != Type::Dict && type_ != Type::Array; }

int PlistValue::asInt() const {
    if (!isLeaf()) return 0;
    // The text of a boolean is a word, which strtol would read as 0.
    if (type_ == Type::Boolean) return text_ == "true" ? 1 : 0;
    // Beyond the int range the value saturates, as strtol does for long.
    long v = std::strtol(text_.c_str(), nullptr, 10);
    // Matters where long is wider than int: "3000000000" becomes 2147483647. With a 32-bit long,
    // strtol has already clamped it.
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double PlistValue::asDouble() const {
    if (!isLeaf()) return 0;
    if (type_ == Type::Boolean) return text_ == "true" ? 1 : 0;
    return std::strtod(text_.c_str(), nullptr);
}

float PlistValue::asFloat() const { return static_cast<float>(asDouble()); }

// The words count for any leaf type, so a string "true" is true. Other text goes by its leading
// integer: "2" is true, "0.5" and "yes" are false.
bool PlistValue::asBool() const {
    if (!isLeaf()) return false;
    if (text_ == "true") return true;
    if (text_ == "false") return false;
    return std::strtol(text_.c_str(), nullptr, 10) != 0;
}

Vec2 PlistValue::asPoint() const {
    float x = 0, y = 0;
    if (!isLeaf()) return {};
    const char* end = parsePair(text_.c_str(), x, y);
    // x may already be set when the second number fails, so a malformed pair gives a fresh zero
    // point. Text after the closing brace is ignored.
    return end ? Vec2(x, y) : Vec2();
}

Size PlistValue::asSize() const {
    Vec2 p = asPoint();
    return {p.x, p.y};
}

Rect PlistValue::asRect() const {
    if (!isLeaf()) return {};
    const char* p = text_.c_str();
    while (*p == ' ') ++p;
    if (*p != '{') return {};
    float x, y, w, h;
    // With "{{1,2},{30,40}}", p + 1 skips the outer brace; this call reads 1 and 2 and stops at
    // the comma, the next reads 30 and 40 and stops at the outer closing brace.
    p = parsePair(p + 1, x, y);
    if (!p) return {};
    while (*p == ' ') ++p;
    if (*p != ',') return {};
    p = parsePair(p + 1, w, h);
    if (!p) return {};
    while (*p == ' ') ++p;
    return *p == '}' ? Rect(x, y, w, h) : Rect();
}

const PlistValue::Dict& PlistValue::asDict() const { return dict_ ? *dict_ : emptyDict(); }

const PlistValue::Array& PlistValue::asArray() const { return array_ ? *array_ : emptyArray(); }

// Since a miss gives a null value that can itself be indexed, lookups chain: v["a"]["b"] is null
// when "a" is absent. A found reference lives as long as the dictionary.
const PlistValue& PlistValue::operator[](const std::string& key) const {
    if (!dict_) return nullValue();
    auto it = dict_->find(key);
    return it == dict_->end() ? nullValue() : it->second;
}

bool PlistValue::has(const std::string& key) const { return dict_ && dict_->count(key) != 0; }

size_t PlistValue::size() const {
    if (dict_) return dict_->size();
    if (array_) return array_->size();
    return 0;
}

}  // namespace qe

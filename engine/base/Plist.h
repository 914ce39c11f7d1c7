#pragma once
// XML property lists as a tree of values. Every leaf keeps the text it was written with, so a reader
// may take "12" as an integer or a float, and "{1,2}" as a point, whatever tag it came in.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

class PlistValue {
public:
    enum class Type { Null, String, Integer, Real, Boolean, Dict, Array };
    using Dict = std::map<std::string, PlistValue>;
    using Array = std::vector<PlistValue>;

    PlistValue() = default;
    static PlistValue leaf(Type type, std::string text);
    static PlistValue dict(Dict d);
    static PlistValue array(Array a);

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    bool isDict() const { return type_ == Type::Dict; }
    bool isArray() const { return type_ == Type::Array; }
    bool isLeaf() const;  // a string, number or boolean

    // Leaf conversions from the text (C rules: leading digits for integers, saturating at the int
    // range; strtod for floats, which may give inf or nan: readers check them; "true"/"false" and
    // non-zero integers for booleans). Containers and null give 0 / "" / false.
    const std::string& asString() const { return text_; }
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    // "{x,y}" as a point; (0, 0) when malformed.
    Vec2 asPoint() const;
    // "{w,h}" as a size and "{{x,y},{w,h}}" as a rectangle; zero when malformed.
    Size asSize() const;
    Rect asRect() const;

    const Dict& asDict() const;    // empty for a non-dictionary
    const Array& asArray() const;  // empty for a non-array
    // Dictionary member, or a shared null value when absent or this is no dictionary.
    const PlistValue& operator[](const std::string& key) const;
    bool has(const std::string& key) const;
    size_t size() const;  // entries of a container, 0 for a leaf

private:
    Type type_ = Type::Null;
    std::string text_;
    std::shared_ptr<Dict> dict_;
    std::shared_ptr<Array> array_;
};

enum class PlistStatus { Ok, Missing, Malformed };

struct PlistResult {
    PlistStatus status = PlistStatus::Missing;
    PlistValue root;  // null unless Ok; an empty file gives Ok with an empty dictionary
    bool ok() const { return status == PlistStatus::Ok; }
};

// Loads through the search paths. A missing or malformed file logs one line and gives no root.
// An empty file (no bytes, only blanks, or an empty root) is Ok with an empty dictionary, so a caller
// can tell a missing file from an empty one. The root is the element inside <plist> (or a bare
// <dict>/<array>); <date> and <data> leaves are strings, an unknown leaf tag is a string with a warning.
// Containers nested deeper than 64 levels make the file malformed.
PlistResult loadPlist(const std::string& name);
PlistResult parsePlist(const std::string& xml, const std::string& nameForLog);

}  // namespace qe

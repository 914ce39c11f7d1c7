#pragma once
// Checked reads of JSON fields for the skeleton and atlas loaders: a missing field takes its default
// quietly, a field of the wrong kind (or a number beyond the float range) logs one line and takes
// its default.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/base/Geometry.h"

namespace qe {
namespace jsonread {

// The JSON object of text; discarded when text is no JSON object, with why saying what the parser
// found wrong (where, and what: a number beyond the double range is one).
nlohmann::json parseObject(const std::string& text, std::string& why);

// `where` names the object in log lines, e.g. "bone 'head'".
float number(const nlohmann::json& obj, const char* key, float fallback, const std::string& file,
             const std::string& where);
std::string text(const nlohmann::json& obj, const char* key, const std::string& fallback,
                 const std::string& file, const std::string& where);
// The object at key, or nullptr when absent or of another kind (logged then).
const nlohmann::json* object(const nlohmann::json& obj, const char* key, const std::string& file,
                             const std::string& where);
const nlohmann::json* array(const nlohmann::json& obj, const char* key, const std::string& file,
                            const std::string& where);
// "rrggbbaa" hex; false when malformed.
bool parseColor(const std::string& hex, Color4F& out);

}  // namespace jsonread
}  // namespace qe

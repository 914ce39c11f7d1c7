/*
 * Reads values out of JSON objects leniently: a missing key gives the caller's fallback or a null
 * pointer, and a value of the wrong kind does the same after a warning that names the file, the
 * place and the key. parseObject supplies the root for these readers and reports failure through
 * why instead of logging. parseColor stands apart: it takes a plain string and leaves reporting to
 * its caller.
 */
#include "internal/JsonRead.h"

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {
namespace jsonread {

namespace {
void wrongKind(const std::string& file, const std::string& where, const char* key, const char* kind) {
    log(LogLevel::Warning, logtag::kSkeleton, "%s: %s: '%s' is not %s; default used", file.c_str(), where.c_str(),
        key, kind);
}
}  // namespace

// On failure the result is a discarded value, for which is_object is false, and why holds the
// reason; on success why is empty.
nlohmann::json parseObject(const std::string& text, std::string& why) {
    why.clear();
    try {
        nlohmann::json root = nlohmann::json::parse(text);
        if (root.is_object()) return root;
        why = "the top level is not an object";
    } catch (const nlohmann::json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 3, ..." without the bracketed id.
        why = e.what();
        size_t close = why.find("] ");
        if (why.rfind("[json.exception", 0) == 0 && close != std::string::npos) why.erase(0, close + 2);
    }
    return nlohmann::json(nlohmann::json::value_t::discarded);
}

float number(const nlohmann::json& obj, const char* key, float fallback, const std::string& file,
             const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    // Unlike in the other readers, an explicit null does not count as missing here: it gets the
    // warning, then the fallback.
    if (!it->is_number()) {
        wrongKind(file, where, key, "a number");
        return fallback;
    }
    // A double beyond the float range becomes infinite.
    float v = it->get<float>();
    if (!std::isfinite(v)) {
        wrongKind(file, where, key, "a finite number");
        return fallback;
    }
    return v;
}

std::string text(const nlohmann::json& obj, const char* key, const std::string& fallback,
                 const std::string& file, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_string()) {
        wrongKind(file, where, key, "a string");
        return fallback;
    }
    return it->get<std::string>();
}

// The pointer leads into obj, so it is valid just as long as obj lives unchanged; the same goes
// for array.
const nlohmann::json* object(const nlohmann::json& obj, const char* key, const std::string& file,
                             const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!it->is_object()) {
        wrongKind(file, where, key, "an object");
        return nullptr;
    }
    return &*it;
}

const nlohmann::json* array(const nlohmann::json& obj, const char* key, const std::string& file,
                            const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!it->is_array()) {
        wrongKind(file, where, key, "an array");
        return nullptr;
    }
    return &*it;
}

// Takes two hex digits for each component, in the order of the Color4F arguments, and leaves out
// untouched on failure. ff800040 gives 1, 128/255 = 0.502, 0 and 64/255 = 0.251; ff8000 is refused
// for its length.
bool parseColor(const std::string& hex, Color4F& out) {
    if (hex.size() != 8) return false;
    float c[4];
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = hex[i * 2 + k];
            int d = (ch >= '0' && ch <= '9')   ? ch - '0'
                    : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
                    : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                               : -1;
            if (d < 0) return false;
            v = v * 16 + d;
        }
        c[i] = v / 255.0f;
    }
    out = Color4F(c[0], c[1], c[2], c[3]);
    return true;
}

}  // namespace jsonread
}  // namespace qe

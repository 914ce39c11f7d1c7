/*
 * Splits a request target into a decoded path and query pairs, and looks up headers and
 * parameters. parseTarget cuts at the separators first and decodes each piece afterwards, so an
 * encoded separator stays part of the text. It returns false at the first malformed piece, when
 * out may be partly filled.
 */
#include "server/api/Http.h"

#include <algorithm>
#include <cctype>

namespace records {
namespace {

std::string lower(std::string s) {
    // The lambda takes an unsigned char because tolower is undefined for negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; '+' is a space in the query only.
bool decode(const std::string& in, bool plusIsSpace, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c == '%') {
            // Both digits must be present: "%4" is refused, while "%41" gives 4 * 16 + 1 = 65, the
            // letter A.
            if (i + 2 >= in.size()) return false;
            const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            c = char(hi * 16 + lo);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            c = ' ';
        }
        // Tested after decoding, so "%00" is refused like a raw zero byte, which would cut the
        // text short wherever it is used as a C string.
        if (c == '\0') return false;
        out += c;
    }
    return true;
}

}  // namespace

std::string Request::header(const std::string& name) const {
    // Compares exactly, unlike Response::header, so name must have the letter case in which the
    // headers are stored.
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return "";
}

void Response::setHeader(const std::string& name, const std::string& value) {
    // Replaces a header whose name differs only in case, so repeated calls do not add a second
    // one.
    for (auto& [key, existing] : headers)
        if (lower(key) == lower(name)) {
            existing = value;
            return;
        }
    headers.emplace_back(name, value);
}

std::string Response::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return "";
}

const std::string* Target::param(const std::string& key) const {
    const std::string* found = nullptr;
    // The last duplicate wins: "limit=5&limit=9" gives 9. The pointer leads into query and is
    // valid only while the Target lives unchanged.
    for (const auto& [k, v] : query)
        if (k == key) found = &v;
    return found;
}

bool parseTarget(const std::string& target, Target& out) {
    out = Target{};
    if (target.empty() || target[0] != '/') return false;
    const size_t q = target.find('?');
    if (!decode(target.substr(0, q), false, out.path)) return false;
    if (q == std::string::npos) return true;
    const std::string query = target.substr(q + 1);
    size_t at = 0;
    while (at <= query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(at, end - at);
        // Skips the empty pieces of "a=1&&b=2" or a trailing '&'.
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            std::string key, value;
            if (!decode(pair.substr(0, eq), true, key)) return false;
            // Only the first '=' splits, so "a=b=c" has the value "b=c"; a key without '=' gets an
            // empty value.
            if (eq != std::string::npos && !decode(pair.substr(eq + 1), true, value)) return false;
            out.query.emplace_back(std::move(key), std::move(value));
        }
        at = end + 1;
    }
    return true;
}

}  // namespace records

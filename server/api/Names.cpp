/*
 * Makes up display names for new players and decides whether a name someone typed may be used.
 * Generation depends on nothing but a 64-bit seed and two word tables, and its result does not
 * pass through the checks. Checking normalises the text, trims it, then walks it one code point at
 * a time through two filters, and leaves at the first failure with an error code and a sentence.
 * Nothing is kept between calls.
 */
#include "server/api/Names.h"

#include <utf8proc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "server/api/Errors.h"
#include "server/api/Limits.h"

namespace records::names {
namespace {

// Names built from these tables reach the store without check(), so new entries must keep its
// rules: the longest today, such as "Springy Zumbit 9099", takes 19 of the 24 characters. Adding
// or reordering entries changes which name a seed gives.
const char* const kWords[] = {"Bouncy", "Brave", "Sleepy", "Swift", "Fluffy", "Lucky", "Nutty", "Jolly",
                              "Plucky", "Dizzy", "Springy", "Cosy", "Daring", "Giddy", "Hasty", "Merry"};
const char* const kThings[] = {"Zumbit", "Fox", "Pillow", "Nut", "Cannon", "Burrow", "Ledge", "Acorn",
                               "Arc", "Bounce", "Tumble", "Hazel"};
// check() spells these marks out again in its refusal message, so the two must change together.
const char kAllowedMarks[] = "-_.'!?&()";

Checked refuse(const char* code, std::string message) {
    Checked c;
    c.code = code;
    c.message = std::move(message);
    return c;
}

std::string codepointName(utf8proc_int32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(cp));
    return text;
}

// Control, format (zero-width, bidi controls, soft hyphen...), line and paragraph separators,
// surrogates, private use and unassigned code points, and the default-ignorable ones (e.g. the
// Hangul filler) that show nothing.
bool invisible(utf8proc_int32_t cp, utf8proc_category_t cat) {
    switch (cat) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_CN:
        return true;
    default:
        break;
    }
    if (cat == UTF8PROC_CATEGORY_ZS && cp != ' ') return true;  // no-break, ideographic, ... spaces
    return utf8proc_get_property(cp)->ignorable;
}

bool allowed(utf8proc_int32_t cp, utf8proc_category_t cat, bool first) {
    switch (cat) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
        return true;
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
        return !first;  // a combining mark belongs to the character before it
    default:
        break;
    }
    if (cp == ' ') return true;
    for (const char* m = kAllowedMarks; *m; ++m)
        if (cp == utf8proc_int32_t(*m)) return true;
    return false;
}

}  // namespace

std::string generate(uint64_t seed) {
    const size_t words = sizeof kWords / sizeof *kWords, things = sizeof kThings / sizeof *kThings;
    // Multiplying by an odd constant, wrapping at 64 bits, spreads nearby seeds apart, and each
    // pick below starts from a different bit. Seed 0 stays 0 and gives "Bouncy Zumbit 100";
    // numbers run from 100 to 9099. Different seeds can give the same name.
    const uint64_t mixed = seed * 0x9E3779B97F4A7C15ull;
    const char* word = kWords[(mixed >> 8) % words];
    const char* thing = kThings[(mixed >> 24) % things];
    const unsigned number = unsigned((mixed >> 40) % 9000) + 100;
    return std::string(word) + " " + thing + " " + std::to_string(number);
}

Checked check(const std::string& utf8) {
    if (utf8.empty()) return refuse(errors::kNameLength, "The name is empty.");
    if (utf8.find('\0') != std::string::npos)
        return refuse(errors::kNameInvisible, "The name has a control or invisible character (U+0000).");
    utf8proc_uint8_t* normal = nullptr;
    const utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                                                 utf8proc_ssize_t(utf8.size()), &normal,
                                                 utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) return refuse(errors::kBadJson, "The name is not valid UTF-8.");
    // The library allocates the result with malloc and leaves freeing it to the caller; taking
    // ownership before the copy below frees it even if that copy throws.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(normal, &std::free);
    std::string text(reinterpret_cast<const char*>(normal), size_t(length));

    // Outer spaces go; the rest is checked character by character.
    const size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    // For "  Al " begin is 2 and end is 3, which leaves "Al".
    text = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    if (text.empty()) return refuse(errors::kNameLength, "The name is empty.");

    int count = 0;
    utf8proc_int32_t previous = 0;
    const auto* at = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = utf8proc_ssize_t(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(at, left, &cp);
        if (n <= 0) return refuse(errors::kBadJson, "The name is not valid UTF-8.");
        const utf8proc_category_t cat = utf8proc_category(cp);
        // This test must come before allowed(): the Hangul filler counts as a letter there and
        // would pass.
        if (invisible(cp, cat))
            return refuse(errors::kNameInvisible,
                          "The name has a control or invisible character (" + codepointName(cp) + ").");
        if (!allowed(cp, cat, count == 0))
            return refuse(errors::kNameCharacter, "The name has a character that is not a letter, digit, space "
                                                  "or one of - _ . ' ! ? & ( ) (" + codepointName(cp) + ").");
        if (cp == ' ' && previous == ' ')
            return refuse(errors::kNameCharacter, "The name has two spaces in a row.");
        previous = cp;
        ++count;
        at += n;
        left -= n;
    }
    // Counted after composing, so an e followed by a combining acute is one character, while a
    // mark with no composed form counts separately. Testing after the loop means a forbidden
    // character is reported ahead of excess length.
    if (count > limits::kNameMaxChars)
        return refuse(errors::kNameLength, "The name is longer than " + std::to_string(limits::kNameMaxChars) +
                                               " characters.");
    Checked ok;
    ok.ok = true;
    ok.name = std::move(text);
    return ok;
}

}  // namespace records::names

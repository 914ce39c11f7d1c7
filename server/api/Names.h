#pragma once
// Display names: generated ones for new players, and the rules a chosen one must meet.
#include <cstdint>
#include <string>

namespace records::names {

// A playful name from the game's own words with a number, e.g. "Bouncy Zumbit 417"; seed picks it.
std::string generate(uint64_t seed);

struct Checked {
    bool ok = false;
    std::string name;     // normalised (NFC, outer spaces trimmed) when ok
    std::string code;     // an error code of Errors.h when not
    std::string message;  // a sentence saying why
};
// NFC, then 1-24 characters: letters (with their combining marks), digits, single spaces between
// words and the marks - _ . ' ! ? & ( ); control, invisible (zero-width, bidi controls), other
// white space and every other character are refused, with the reason.
Checked check(const std::string& utf8);

}  // namespace records::names

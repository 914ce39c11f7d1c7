// The XML property-list reader, on any text, walked through every value it gives.
#include "engine/base/Plist.h"
#include "fuzz_support.h"

namespace {
void walk(const qe::PlistValue& v, int depth) {
    if (depth > 200) __builtin_trap();  // the reader's own depth limit must hold
    (void)v.asInt(), (void)v.asFloat(), (void)v.asBool(), (void)v.asPoint(), (void)v.asRect();
    if (v.isDict())
        for (const auto& [key, child] : v.asDict()) walk(child, depth + 1);
    if (v.isArray())
        for (const auto& child : v.asArray()) walk(child, depth + 1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::resourceDir();
    qe::PlistResult r = qe::parsePlist(fuzz::text(data, size), "fuzz.plist");
    if (r.ok()) walk(r.root, 0);
    return 0;
}

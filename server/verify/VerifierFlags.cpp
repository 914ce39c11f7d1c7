/*
 * Matches a command-line flag to the VerifierOptions field it sets through one table, which also
 * holds the allowed range, so a new flag needs a row there and a line in the usage text.
 * setVerifierFlag checks one value at a time; verifierOptionsProblem compares two of them, so it
 * belongs after the last flag is set.
 */
#include "server/verify/VerifierFlags.h"

namespace records {
namespace {

struct Flag {
    const char* name;
    int VerifierOptions::*field;
    int lo, hi;
};

const Flag kFlags[] = {
    {"--verify-cpu", &VerifierOptions::cpuSeconds, 1, 3600},
    {"--verify-wall", &VerifierOptions::wallSeconds, 1, 3600},
    {"--verify-memory", &VerifierOptions::memoryMiB, 64, 65536},
    {"--verify-lease", &VerifierOptions::leaseSeconds, 2, 86400},
};

const Flag* find(const std::string& flag) {
    for (const Flag& f : kFlags)
        if (flag == f.name) return &f;
    return nullptr;
}

}  // namespace

const char kVerifierFlagsUsage[] =
    "  --verify-cpu S          CPU seconds one playback may use (default 20)\n"
    "  --verify-wall S         seconds one playback may take (default 60)\n"
    "  --verify-memory MIB     address space of one playback (default 768)\n"
    "  --verify-lease S        a claimed run is claimed again after this if no verdict came (default 120)\n";

bool isVerifierFlag(const std::string& flag) { return find(flag) != nullptr; }

bool setVerifierFlag(const std::string& flag, const std::string& value, VerifierOptions& options, std::string& error) {
    const Flag* f = find(flag);
    if (!f) {
        error = "unknown option " + flag;
        return false;
    }
    // Six digits at most keep stol from overflowing and still cover the largest limit, 86400.
    // Other input, a sign or a space included, becomes -1, which lies below the lowest limit in
    // the table.
    const bool digits = !value.empty() && value.size() <= 6 && value.find_first_not_of("0123456789") == std::string::npos;
    const long n = digits ? std::stol(value) : -1;
    if (n < f->lo || n > f->hi) {
        error = flag + " takes a whole number from " + std::to_string(f->lo) + " to " + std::to_string(f->hi);
        return false;
    }
    options.*(f->field) = int(n);
    return true;
}

std::string verifierOptionsProblem(const VerifierOptions& options) {
    // Equal values are refused as well: 60 and 60 fail, 61 and 60 pass.
    if (options.leaseSeconds <= options.wallSeconds)
        return "--verify-lease must be longer than --verify-wall: a run still playing would be claimed again";
    return "";
}

}  // namespace records

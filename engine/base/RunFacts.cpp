/*
 * Keeps one process-wide map from section to key to number; setting a key again replaces its
 * number.
 */
#include "engine/base/RunFacts.h"

namespace qe {
namespace {

std::map<std::string, std::map<std::string, long long>>& facts() {
    // Built on first use, whatever the order of static initialisation.
    static std::map<std::string, std::map<std::string, long long>> all;
    return all;
}

}  // namespace

void setRunFact(const std::string& section, const std::string& key, long long value) { facts()[section][key] = value; }

const std::map<std::string, std::map<std::string, long long>>& runFacts() { return facts(); }

void clearRunFacts() { facts().clear(); }

}  // namespace qe

#pragma once
// Whole numbers the game states about a run for the headless runner's report, by section:
// setRunFact("replay", "score", 12) comes out in the report as "replay": {"score": 12}.
#include <map>
#include <string>

namespace qe {

void setRunFact(const std::string& section, const std::string& key, long long value);
const std::map<std::string, std::map<std::string, long long>>& runFacts();
void clearRunFacts();

}  // namespace qe

#pragma once
// Fills a records database with players and verified runs for the load benchmark, straight through
// the store's schema in one transaction (the store's own calls would take an hour for a million
// runs), and builds the board rows from the runs as finishRun would have left them.
#include <cstdint>
#include <string>

namespace records::bench {

struct SeedPlan {
    int players = 100000;
    int runs = 1000000;
    int tokenPlayers = 1000; // the first players get tokens the clients know (seedToken)
    int64_t now = 0;         // runs are spread over the two weeks before
};

// Seeds an empty database (openStore has made its schema); a database seeded before with the same
// plan is left as it is. Returns false with why when the database holds something else.
bool seedDatabase(const std::string& database, const SeedPlan& plan, std::string& why);

// The bearer token of the n-th seeded player (0-based, below tokenPlayers).
std::string seedToken(int n);

} // namespace records::bench

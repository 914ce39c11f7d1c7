#pragma once
// The load: many clients at once against a running records service on 127.0.0.1, each a thread with
// a connection per request (as phones behind many addresses would come), reading boards and
// submitting runs for a fixed time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace records::bench {

struct LoadPlan {
    int port = 0;
    int clients = 200;
    double seconds = 20;
    int tokenPlayers = 1000;  // seeded players whose tokens read around=me
    std::string runFile;      // a real replay; each submission is a copy with a header line of its own
    uint32_t seed = 1;
    int aroundPercent = 20;   // of requests: around=me reads
    int submitPercent = 20;   // of requests: submissions; the rest read the top of a board
    double perClientRate = 0; // requests a second per client, spaced evenly; 0: each as soon as the last is answered
};

struct LoadResult {
    std::vector<double> boardMs;    // top-of-board reads
    std::vector<double> aroundMs;   // around=me reads
    std::vector<double> submitMs;
    std::map<std::string, int64_t> errors; // by what went wrong ("status 503", "connection"...)
    double wallSeconds = 0;
};

LoadResult runLoad(const LoadPlan& plan);

// The q-th quantile (0..1) of values (sorted in place); 0 for none.
double quantile(std::vector<double>& values, double q);

} // namespace records::bench

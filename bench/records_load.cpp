// The records service under load, on loopback only: seeds the database (once per database) with
// 100,000 players and 1,000,000 verified runs, starts the real service with its rate limit raised,
// lets 200 clients read boards and submit runs for a fixed time, and reports board read and
// submission latencies, errors, and how many seconds of play a verifier checks per second of CPU.
//   records_load --database /tmp/load.sqlite [--seconds 20] [--clients 200]
//   records_load --database postgresql://postgres@127.0.0.1:PORT/records
// bench/records_load.sh runs it on both backends.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "bench/records_load/LoadClients.h"
#include "bench/records_load/PlaybackCpu.h"
#include "bench/records_load/Seed.h"
#include "engine/base/Recording.h"
#include "tests/server/records_process.h"

namespace {

// main() copies these over the defaults of SeedPlan and LoadPlan, so a default changed only there
// has no effect on this program. The database has no default, and parse() refuses to go on without
// one.
struct Options {
    std::string database;
    double seconds = 20;
    int clients = 200;
    int players = 100000;
    int runs = 1000000;
    int verifiers = 2;
    int playbacks = 5;
    // Shares of one draw from 0 to 99 per request; what the two leave over goes to reads of the
    // top of a board, 60 of 100 with these defaults.
    int aroundPercent = 20;
    int submitPercent = 20;
    double rate = 0;
    std::string game = QM_GAME_BINARY;
    std::string resources = QM_RESOURCES;
    std::string replay = std::string(QM_TEST_DATA) + "/replay_golden.qmr";
};

// Ends bad flags, a failed seed and a service that did not start alike, with exit status 2.
// Callers rely on it not coming back: the code after each call assumes success.
[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "records_load: %s\n"
                 "usage: records_load --database FILE|postgresql://... [--seconds S] [--clients N]\n"
                 "       [--players N] [--runs N] [--verifiers N] [--playbacks N] [--game PATH]\n"
                 "       [--resources DIR] [--replay FILE] [--around-percent P] [--submit-percent P]\n"
                 "       [--rate REQUESTS_PER_SECOND_PER_CLIENT (0: back to back)]\n",
                 why);
    std::exit(2);
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Flags come in pairs, and the value is looked for before the flag's name is checked: a
        // lone --help reports a missing value, not an unknown flag.
        if (i + 1 >= argc) usage(("no value after " + flag).c_str());
        const char* v = argv[++i];
        if (flag == "--database") o.database = v;
        else if (flag == "--seconds") o.seconds = std::atof(v);
        else if (flag == "--clients") o.clients = std::atoi(v);
        else if (flag == "--players") o.players = std::atoi(v);
        else if (flag == "--runs") o.runs = std::atoi(v);
        else if (flag == "--verifiers") o.verifiers = std::atoi(v);
        else if (flag == "--playbacks") o.playbacks = std::atoi(v);
        else if (flag == "--around-percent") o.aroundPercent = std::atoi(v);
        else if (flag == "--submit-percent") o.submitPercent = std::atoi(v);
        else if (flag == "--rate") o.rate = std::atof(v);
        else if (flag == "--game") o.game = v;
        else if (flag == "--resources") o.resources = v;
        else if (flag == "--replay") o.replay = v;
        else usage(("unknown flag " + flag).c_str());
    }
    if (o.database.empty()) usage("--database is needed");
    // Bounded: the load stops on its own, whatever it is given.
    if (o.seconds <= 0 || o.seconds > 600) usage("--seconds is from 0 to 600");
    if (o.clients < 1 || o.clients > 1000) usage("--clients is from 1 to 1000");
    // The sum is bounded because work() takes both shares from the same range of 0 to 99: with 70
    // and 40, submissions would get only the 30 numbers left.
    if (o.aroundPercent < 0 || o.submitPercent < 0 || o.aroundPercent + o.submitPercent > 100 || o.rate < 0)
        usage("--around-percent and --submit-percent add up to at most 100; --rate is not negative");
    if (o.players < 1 || o.runs < 0 || o.playbacks < 1) usage("--players, --runs and --playbacks are positive");
    return o;
}

// quantile() sorts ms in place, which is why the list comes by non-const reference and why
// ms.back() below is the maximum. An empty list prints zeros. The rate uses the seconds passed in:
// 12000 reads in 20 s print as 600.0/s.
void printLatencies(const char* what, std::vector<double>& ms, double seconds) {
    const size_t n = ms.size();
    const double p50 = records::bench::quantile(ms, 0.50), p99 = records::bench::quantile(ms, 0.99);
    std::printf("  %-14s %8zu  (%7.1f/s)  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, n,
                double(n) / seconds, p50, p99, ms.empty() ? 0.0 : ms.back());
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Options o = parse(argc, argv);
    const bool postgres = o.database.rfind("postgres", 0) == 0;
    std::printf("records_load: %s, %d players, %d runs, %d clients for %.0f s, %s; %d%% around=me, %d%% submissions\n",
                postgres ? "PostgreSQL" : "SQLite", o.players, o.runs, o.clients, o.seconds,
                o.rate > 0 ? (std::to_string(o.rate) + " requests/s each").c_str() : "back to back",
                o.aroundPercent, o.submitPercent);

    records::bench::SeedPlan seed;
    seed.players = o.players;
    seed.runs = o.runs;
    seed.now = std::time(nullptr);
    const auto seedStart = std::chrono::steady_clock::now();
    std::string why;
    try {
        // A refusal comes back as false with why filled in. An exception from opening the store
        // reaches the catch below, since Seed.cpp calls openStore() outside its own try blocks.
        if (!records::bench::seedDatabase(o.database, seed, why)) usage(("cannot seed: " + why).c_str());
    } catch (const std::exception& e) {
        usage((std::string("cannot seed: ") + e.what()).c_str());
    }
    std::printf("  seeded (or found seeded) in %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - seedStart).count());

    // Before the service starts: the children timed are the playbacks alone.
    const auto cpu = records::bench::timePlayback(o.replay, o.game, o.resources, o.playbacks);
    if (!cpu.ok) usage(cpu.why.c_str());

    // A request turned away by the limit would count as an error and leave no latency, so the
    // limit must stay far above what the clients send.
    records_test::RecordsProcess service({"--rate-limit", "1000000", "--verifiers", std::to_string(o.verifiers),
                                          "--game", o.game, "--resources", o.resources},
                                         o.database);
    if (!service.listening()) usage(("the service did not start:\n" + service.log()).c_str());

    records::bench::LoadPlan plan;
    plan.port = service.port();
    plan.clients = o.clients;
    plan.seconds = o.seconds;
    // seedWith() stops at the same smaller number when it hands out tokens. With --players 50 the
    // clients must draw from 50 tokens, not 1000, as the others would belong to nobody.
    plan.tokenPlayers = std::min(seed.tokenPlayers, o.players);
    plan.aroundPercent = o.aroundPercent;
    plan.submitPercent = o.submitPercent;
    plan.perClientRate = o.rate;
    // timePlayback() returned ok for this same path, which it does only after decoding it. The
    // lambda runs at once and leaves the encoded bytes in the plan.
    plan.runFile = [&] {
        const auto r = qe::readRecordingFile(o.replay);
        return qe::encodeRecording(r.recording);
    }();
    auto result = records::bench::runLoad(plan);
    service.stop();

    int64_t errors = 0;
    for (const auto& [what, n] : result.errors) errors += n;
    std::printf("  requests in %.1f s:\n", result.wallSeconds);
    printLatencies("board (top)", result.boardMs, result.wallSeconds);
    printLatencies("board (around)", result.aroundMs, result.wallSeconds);
    // The p99 of both kinds together cannot be worked out from their two p99 values, so the raw
    // times are joined and sorted anew.
    std::vector<double> reads = result.boardMs;
    reads.insert(reads.end(), result.aroundMs.begin(), result.aroundMs.end());
    printLatencies("board (all)", reads, result.wallSeconds);
    printLatencies("submission", result.submitMs, result.wallSeconds);
    std::printf("  errors: %lld\n", static_cast<long long>(errors));
    for (const auto& [what, n] : result.errors) std::printf("    %s: %lld\n", what.c_str(), static_cast<long long>(n));
    // playbacks is at least 1 here, since parse() demands it and timePlayback() succeeded. Five
    // playbacks of 120 s in 0.5 s of CPU make 1200 s of play per second of CPU.
    std::printf("  verification: %d playbacks of %.1f s of play in %.3f s of CPU (%.2f s wall): %.0f s of play per s of CPU\n",
                cpu.playbacks, cpu.playSeconds / cpu.playbacks, cpu.cpuSeconds, cpu.wallSeconds,
                cpu.cpuSeconds > 0 ? cpu.playSeconds / cpu.cpuSeconds : 0.0);
    std::printf("  targets: board p99 under 20 ms: %s; errors 0: %s; at least 1000 s of play per s of CPU: %s\n",
                records::bench::quantile(reads, 0.99) < 20 ? "met" : "MISSED", errors == 0 ? "met" : "MISSED",
                cpu.cpuSeconds > 0 && cpu.playSeconds / cpu.cpuSeconds >= 1000 ? "met" : "MISSED");
    // Missed targets and request errors show only in the printed text; the exit status says that
    // the bench ran to its end.
    return 0;
}

/*
 * Drives the service with one thread per client and gathers what they measured. runLoad() decodes
 * the run once, lets all clients register, joins those threads, and only then starts the timed
 * phase, in which each client draws its next request at random until a common deadline. The plan
 * and the decoded run are shared and only read. Each client writes to its own LoadResult, so no
 * locks are needed; the results are merged after the last join.
 */
#include "bench/records_load/LoadClients.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

#include "bench/records_load/Seed.h"
#include "engine/base/Recording.h"

namespace records::bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Holds references to the plan and the decoded run, so both must outlive the client; runLoad()
// keeps them until its threads are joined.
struct Client {
    const LoadPlan& plan;
    const qe::Recording& run;
    int index;
    LoadResult out;
    std::string token;

    // The socket opens with the first request, not here, so the measured times include connecting.
    // The timeouts turn a service that hangs into a counted error instead of a thread that never
    // ends.
    httplib::Client connect() const {
        httplib::Client c("127.0.0.1", plan.port);
        c.set_keep_alive(false);
        c.set_connection_timeout(10, 0);
        c.set_read_timeout(10, 0);
        c.set_write_timeout(10, 0);
        return c;
    }

    // Callers keep a latency only when this returns true: a 503 adds one to "status 503" and its
    // time is dropped, so quick refusals cannot improve the percentiles.
    bool expect(const httplib::Result& r, int status) {
        if (!r) {
            ++out.errors["connection: " + httplib::to_string(r.error())];
            return false;
        }
        if (r->status != status) {
            ++out.errors["status " + std::to_string(r->status)];
            return false;
        }
        return true;
    }

    void registerPlayer() {
        auto c = connect();
        auto r = c.Post("/v1/players", "", "application/json");
        if (expect(r, 201)) {
            try {
                token = nlohmann::json::parse(r->body).at("token").get<std::string>();
            } catch (const std::exception&) {
                ++out.errors["registration answer"];
            }
        }
    }

    void readBoard(std::mt19937& rng) {
        static const char* const boards[] = {"score", "dead"};
        static const char* const windows[] = {"day", "week", "all"};
        const std::string path = std::string("/v1/boards/") + boards[rng() % 2] + "?window=" + windows[rng() % 3] +
                                 "&limit=" + (rng() % 4 == 0 ? "100" : "10");
        auto c = connect();
        const auto start = Clock::now();
        auto r = c.Get(path);
        const double ms = msSince(start);
        if (expect(r, 200)) out.boardMs.push_back(ms);
    }

    void readAround(std::mt19937& rng) {
        auto c = connect();
        // Reads as one of the seeded players, not as the client's own. The token is hashed before
        // the clock starts, and max() keeps the modulo from dividing by zero.
        c.set_bearer_token_auth(seedToken(int(rng() % uint32_t(std::max(plan.tokenPlayers, 1)))));
        const std::string path = std::string("/v1/boards/") + (rng() % 2 ? "score" : "dead") + "?window=all&around=me";
        const auto start = Clock::now();
        auto r = c.Get(path);
        const double ms = msSince(start);
        if (expect(r, 200)) out.aroundMs.push_back(ms);
    }

    void submit(int64_t serial, const std::string& nonce) {
        qe::Recording copy = run;
        // Makes the bytes of each submission differ: the nonce tells launches apart, the index
        // clients, the serial one client's runs. Copying and encoding stay outside the measured
        // time.
        copy.set("bench", nonce + "-" + std::to_string(index) + "-" + std::to_string(serial));
        const std::string body = qe::encodeRecording(copy);
        auto c = connect();
        c.set_bearer_token_auth(token);
        const auto start = Clock::now();
        auto r = c.Post("/v1/runs", body, "application/octet-stream");
        const double ms = msSince(start);
        if (expect(r, 202)) out.submitMs.push_back(ms);
    }

    void work(Clock::time_point until, const std::string& nonce) {
        std::mt19937 rng(plan.seed * 7919u + uint32_t(index));
        int64_t serial = 0;
        // Paced clients start at scattered moments so they do not all knock at once.
        const auto gap = plan.perClientRate > 0
                             ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / plan.perClientRate))
                             : Clock::duration::zero();
        auto next = Clock::now() + (gap.count() > 0 ? gap * int(rng() % 1000) / 1000 : gap);
        while (Clock::now() < until) {
            if (gap.count() > 0) {
                std::this_thread::sleep_until(next);
                // Counted from the schedule, not from now: after a slow answer the next sleep
                // returns at once, and the client catches up to its rate.
                next += gap;
            }
            // With shares of 20 and 20, picks 0 to 19 read around a player, 20 to 39 submit and 40
            // to 99 read the top.
            const int pick = int(rng() % 100);
            if (pick < plan.aroundPercent) readAround(rng);
            else if (pick < plan.aroundPercent + plan.submitPercent) {
                if (!token.empty()) submit(serial++, nonce);
            } else readBoard(rng);
        }
    }
};

} // namespace

double quantile(std::vector<double>& values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest position: for five values, q 0.5 gives 0.5 * 4 + 0.5 = 2.5, cut to
    // index 2, the middle one.
    const size_t at = std::min(values.size() - 1, size_t(q * double(values.size() - 1) + 0.5));
    return values[at];
}

LoadResult runLoad(const LoadPlan& plan) {
    const auto decoded = qe::decodeRecording(plan.runFile);
    LoadResult total;
    if (!decoded.ok) {
        ++total.errors["the run to submit does not decode: " + decoded.error];
        return total;
    }
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < plan.clients; ++i) clients.push_back(std::make_unique<Client>(Client{plan, decoded.recording, i, {}, {}}));

    // Every client has its player before the clock starts.
    std::vector<std::thread> threads;
    // The threads hold references to elements of clients, so that vector must not grow while they
    // run.
    for (auto& c : clients) threads.emplace_back([&c] { c->registerPlayer(); });
    for (auto& t : threads) t.join();
    threads.clear();

    const std::string nonce = std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
    const auto start = Clock::now();
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(plan.seconds));
    for (auto& c : clients) threads.emplace_back([&c, until, &nonce] { c->work(until, nonce); });
    for (auto& t : threads) t.join();
    // Taken after the joins, so it includes requests that were under way at the deadline and can
    // exceed plan.seconds.
    total.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    for (auto& c : clients) {
        auto& o = c->out;
        total.boardMs.insert(total.boardMs.end(), o.boardMs.begin(), o.boardMs.end());
        total.aroundMs.insert(total.aroundMs.end(), o.aroundMs.begin(), o.aroundMs.end());
        total.submitMs.insert(total.submitMs.end(), o.submitMs.begin(), o.submitMs.end());
        for (const auto& [what, n] : o.errors) total.errors[what] += n;
    }
    return total;
}

} // namespace records::bench

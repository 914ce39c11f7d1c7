#pragma once
// The records service's HTTP API under /v1 as one function from a request to its answer: routing,
// rate limits, cross-origin rules, authentication and the endpoints (Players.cpp, Runs.cpp,
// Boards.cpp). The HTTP server (HttpServer.h) and the fuzz target both call handle(). Thread-safe:
// each call borrows a store of its own from a pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/api/Http.h"
#include "server/api/Limits.h"
#include "server/api/RateLimit.h"
#include "server/store/Store.h"

namespace records {

struct ApiOptions {
    std::vector<std::string> allowOrigins;  // origins whose pages may call the API; none by default
    double requestsPerSecond = limits::kDefaultRequestsPerSecond;
    // The service's clock, seconds since the epoch (the wall clock when empty).
    std::function<int64_t()> now;
};

class Api {
public:
    using StoreOpener = std::function<std::unique_ptr<Store>()>;
    Api(ApiOptions options, StoreOpener openStore);
    ~Api();

    Response handle(const Request& request);

    // Opens stores until count are waiting in the pool (done before privileges are dropped).
    void warmStores(int count);

private:
    class StoreLease;
    Response route(const Request& request, const Target& target);
    Response preflight(const Request& request, const std::vector<std::string>& methods);
    bool originAllowed(const std::string& origin) const;
    void addCors(const Request& request, Response& response) const;
    int64_t now() const;

    ApiOptions options_;
    StoreOpener openStore_;
    RateLimiter byAddress_, byToken_;
    std::mutex poolMutex_;
    std::vector<std::unique_ptr<Store>> pool_;
};

}  // namespace records

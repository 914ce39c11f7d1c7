/*
 * Takes one request through size checks, parsing and rate limits in handle, then through path and
 * method matching in route, which borrows a store and calls the endpoint. Refusals and caught
 * exceptions become JSON error answers, and addCors sees the result whichever way it arose.
 * Concurrent calls share the store pool, guarded by poolMutex_, and the two rate limiters. A lease
 * returns its store to the pool when the call ends, unless a StoreError marked it broken.
 */
#include "server/api/Api.h"

#include <ctime>
#include <exception>
#include <optional>

#include "engine/base/Log.h"
#include "server/api/Endpoints.h"
#include "server/api/Errors.h"
#include "server/api/Tokens.h"

namespace records {
namespace {

enum class Route { Players, Me, Runs, RunById, ScoreBoard, DeadBoard, None };

// Writes runId only for RunById: "/v1/runs/abc" gives "abc", while "/v1/runs/" and "/v1/runs/a/b"
// match nothing. The path arrives already decoded, so an encoded slash in the id counts as a
// slash.
Route match(const std::string& path, std::string& runId) {
    if (path == "/v1/players") return Route::Players;
    if (path == "/v1/players/me") return Route::Me;
    if (path == "/v1/runs") return Route::Runs;
    if (path == "/v1/boards/score") return Route::ScoreBoard;
    if (path == "/v1/boards/dead") return Route::DeadBoard;
    static const std::string kRunPrefix = "/v1/runs/";
    if (path.size() > kRunPrefix.size() && path.compare(0, kRunPrefix.size(), kRunPrefix) == 0 &&
        path.find('/', kRunPrefix.size()) == std::string::npos) {
        runId = path.substr(kRunPrefix.size());
        return Route::RunById;
    }
    return Route::None;
}

// The one list behind the 405 check, the Allow header and the preflight answer. OPTIONS is left
// out because route answers it before checking methods.
std::vector<std::string> methodsOf(Route route) {
    switch (route) {
    case Route::Players: return {"POST"};
    case Route::Me: return {"PUT"};
    case Route::Runs: return {"POST"};
    case Route::RunById:
    case Route::ScoreBoard:
    case Route::DeadBoard: return {"GET", "HEAD"};
    case Route::None: break;
    }
    return {};
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
    return out;
}

// Each header counts 4 bytes beyond its name and value: a 4-byte name with an 11-byte value adds
// 19.
size_t headerBytes(const Request& r) {
    size_t n = 0;
    for (const auto& [k, v] : r.headers) n += k.size() + v.size() + 4;
    return n;
}

}  // namespace

// Empty both for a missing token, which costs no query, and for one the store does not know. The
// store is asked by hash and does not see the token itself.
std::optional<Player> Call::player() const {
    const std::string token = tokens::fromAuthorization(request.header("authorization"));
    if (token.empty()) return std::nullopt;
    return store.playerByTokenHash(tokens::sha256Hex(token));
}

Response json(int status, const std::string& body) {
    Response r;
    r.status = status;
    r.setHeader("Content-Type", "application/json");
    r.body = body;
    return r;
}

Response unauthorized(const std::string& message) {
    Response r = errors::response(401, errors::kUnauthorized, message);
    r.setHeader("WWW-Authenticate", "Bearer");
    return r;
}

// A store borrowed from the pool for one call, given back after it unless the database failed.
class Api::StoreLease {
public:
    // The lock covers only the pop. Opening a new store happens outside it, so a slow connection
    // does not hold up other calls.
    explicit StoreLease(Api& api) : api_(api) {
        {
            std::lock_guard<std::mutex> lock(api_.poolMutex_);
            if (!api_.pool_.empty()) {
                store_ = std::move(api_.pool_.back());
                api_.pool_.pop_back();
            }
        }
        if (!store_) store_ = api_.openStore_();
    }
    ~StoreLease() {
        // A broken store stays in store_ and is destroyed with the lease; the next call that finds
        // the pool empty opens a fresh one.
        if (!store_ || broken) return;
        std::lock_guard<std::mutex> lock(api_.poolMutex_);
        api_.pool_.push_back(std::move(store_));
    }
    Store& operator*() { return *store_; }
    bool broken = false;  // a connection that failed is not reused

private:
    Api& api_;
    std::unique_ptr<Store> store_;
};

Api::Api(ApiOptions options, StoreOpener openStore)
    : options_(std::move(options)), openStore_(std::move(openStore)),
      byAddress_(options_.requestsPerSecond, limits::kBurstSeconds, limits::kRateKeys),
      byToken_(options_.requestsPerSecond, limits::kBurstSeconds, limits::kRateKeys) {}

Api::~Api() = default;

// Stores out on lease do not count. The lock is held while opening, so leases wait until this is
// done.
void Api::warmStores(int count) {
    std::lock_guard<std::mutex> lock(poolMutex_);
    while (int(pool_.size()) < count) pool_.push_back(openStore_());
}

int64_t Api::now() const { return options_.now ? options_.now() : int64_t(std::time(nullptr)); }

// An exact, case-sensitive comparison: the same host with another port is another origin and needs
// its own entry.
bool Api::originAllowed(const std::string& origin) const {
    for (const std::string& o : options_.allowOrigins)
        if (o == origin) return true;
    return false;
}

void Api::addCors(const Request& request, Response& response) const {
    const std::string origin = request.header("origin");
    if (origin.empty() || !originAllowed(origin)) return;
    response.setHeader("Access-Control-Allow-Origin", origin);
    // Tells caches that the answer depends on Origin, so one origin's copy is not served to
    // another.
    response.setHeader("Vary", "Origin");
    // Browsers hide this header from a page's script unless it is named here.
    response.setHeader("Access-Control-Expose-Headers", "Retry-After");
}

// Does not set Access-Control-Allow-Origin itself: handle passes the answer through addCors, which
// adds it for an allowed origin.
Response Api::preflight(const Request& request, const std::vector<std::string>& methods) {
    const std::string origin = request.header("origin");
    Response r;
    r.status = 204;
    r.setHeader("Allow", joined(methods) + ", OPTIONS");
    if (origin.empty()) return r;  // a plain OPTIONS: what the path allows
    if (!originAllowed(origin))
        return errors::response(403, errors::kOriginNotAllowed, "Pages of this origin may not call the service.");
    r.setHeader("Access-Control-Allow-Methods", joined(methods));
    r.setHeader("Access-Control-Allow-Headers", "Authorization, Content-Type");
    r.setHeader("Access-Control-Max-Age", std::to_string(limits::kCorsMaxAgeSeconds));
    return r;
}

Response Api::handle(const Request& request) {
    Response r;
    Target target;
    if (request.target.size() > limits::kTargetBytes) {
        r = errors::response(414, errors::kBadRequest, "The request's path and query are too long.");
    } else if (request.headers.size() > limits::kHeaderCount || headerBytes(request) > limits::kHeaderBytes) {
        // The count is tested first, so headerBytes adds up only a list of bounded length.
        r = errors::response(431, errors::kHeadersTooLarge, "The request's headers are too large.");
    } else if (!parseTarget(request.target, target)) {
        r = errors::response(400, errors::kBadRequest, "The request's path or query is malformed.");
    } else {
        // One bucket per address and one per token: many players behind one address share its
        // bucket, and a token cannot be spread over many addresses.
        const std::string auth = request.header("authorization");
        int wait = byAddress_.take(request.peer);
        // Tried only once the address has passed, so a request refused for its address takes
        // nothing from the token's bucket. Hashing gives keys of one fixed length and keeps the
        // header's text out of the limiter.
        if (!wait && !auth.empty()) wait = byToken_.take(tokens::sha256Hex(auth));
        // Zero means go ahead; any other value is sent as the seconds to wait.
        if (wait) {
            r = errors::response(429, errors::kRateLimited, "Too many requests; try again later.");
            r.setHeader("Retry-After", std::to_string(wait));
        } else {
            r = route(request, target);
        }
    }
    // Runs for errors as well, so a page of an allowed origin can read the status and Retry-After
    // of a refusal.
    addCors(request, r);
    if (r.status >= 500) QE_LOGW("RECORDS", "%s %s answered %d", request.method.c_str(), target.path.c_str(), r.status);
    return r;
}

Response Api::route(const Request& request, const Target& target) {
    std::string runId;
    const Route route = match(target.path, runId);
    const std::vector<std::string> methods = methodsOf(route);
    if (route == Route::None) return errors::response(404, errors::kNotFound, "There is nothing at this path.");
    // Answered before a store is borrowed, so a preflight needs no database.
    if (request.method == "OPTIONS") return preflight(request, methods);
    bool allowed = false;
    for (const std::string& m : methods) allowed = allowed || m == request.method;
    if (!allowed) {
        Response r = errors::response(405, errors::kMethodNotAllowed, "This path does not take that method.");
        r.setHeader("Allow", joined(methods) + ", OPTIONS");
        return r;
    }
    // Declared outside the try so that the lease still exists in the catch block, where it can be
    // marked broken before its destructor decides whether to pool the store.
    std::optional<StoreLease> store;
    try {
        store.emplace(*this);
        // The first star opens the optional, the second the lease. The clock is read once, so the
        // whole call works with a single time. Call mostly holds references and must not outlive
        // this function.
        const Call call{request, target, **store, now(), runId};
        switch (route) {
        case Route::Players: return createPlayer(call);
        case Route::Me: return renamePlayer(call);
        case Route::Runs: return submitRun(call);
        case Route::RunById: return runStatus(call);
        case Route::ScoreBoard: return readBoard(call, Board::Score);
        case Route::DeadBoard: return readBoard(call, Board::Dead);
        case Route::None: break;
        }
    } catch (const StoreError& e) {
        // The optional is empty when opening the store was itself what failed.
        if (store) store->broken = true;
        QE_LOGE("RECORDS", "database: %s", e.what());
        Response r = errors::response(503, errors::kUnavailable, "The service cannot reach its database; try again.");
        r.setHeader("Retry-After", "1");
        return r;
    } catch (const std::exception& e) {
        // The lease is not marked here, so its store goes back to the pool. The exception's text
        // goes to the log and the client gets a fixed sentence.
        QE_LOGE("RECORDS", "%s %s failed: %s", request.method.c_str(), target.path.c_str(), e.what());
        return errors::response(500, errors::kInternal, "The service failed to answer this request.");
    }
    return errors::response(404, errors::kNotFound, "There is nothing at this path.");
}

}  // namespace records

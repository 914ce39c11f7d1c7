/*
 * Gives each store test an empty database of its own, in SQLite or PostgreSQL, and builds the runs
 * it submits. A test asks backendAtHand() first, then makes a FreshDatabase and opens a store on
 * its url; the store should be closed before the FreshDatabase goes, since that removes the data.
 */
#include "tests/server/store_backends.h"

#include <pqxx/pqxx>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace records::testing {
namespace {

std::string serverUrl() {
    const char* url = std::getenv("QM_RECORDS_DATABASE");
    if (!url) return {};
    const std::string s = url;
    // rfind with position 0 matches only at the start. A value that is not a PostgreSQL URL counts
    // as no server, so the postgres tests are skipped.
    return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0 ? s : std::string();
}

// The same server and credentials with another database name.
std::string withDatabase(const std::string& url, const std::string& name) {
    const size_t hostStart = url.find("://") + 3;
    const size_t query = url.find('?', hostStart);
    const size_t slash = url.find('/', hostStart);
    const size_t pathEnd = query == std::string::npos ? url.size() : query;
    const size_t nameStart = slash == std::string::npos || slash > pathEnd ? pathEnd : slash;
    return url.substr(0, nameStart) + "/" + name + url.substr(pathEnd);
}

} // namespace

// These strings also end up in the test names, where GoogleTest takes only letters, digits and
// underscores.
std::vector<std::string> storeBackends() { return {"sqlite", "postgres"}; }

bool backendAtHand(const std::string& backend) { return backend != "postgres" || !serverUrl().empty(); }

FreshDatabase::FreshDatabase(const std::string& backend) {
    static std::atomic<int> serial{0};
    // The process id separates test programs running side by side, the counter the databases
    // within one: 4711_0, then 4711_1.
    const std::string tag = std::to_string(getpid()) + "_" + std::to_string(serial++);
    if (backend == "postgres") {
        pgName_ = "store_test_" + tag;
        pqxx::connection admin(serverUrl());
        // CREATE DATABASE is not allowed inside a transaction block.
        pqxx::nontransaction(admin).exec("CREATE DATABASE " + pgName_);
        url_ = withDatabase(serverUrl(), pgName_);
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "qm_store_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = pattern;
    url_ = folder_ + "/records.sqlite";
}

FreshDatabase::~FreshDatabase() {
    if (!pgName_.empty()) {
        // A destructor must not throw, so a failed drop is passed over and the database stays on
        // the server.
        try {
            pqxx::connection admin(serverUrl());
            pqxx::nontransaction(admin).exec("DROP DATABASE IF EXISTS " + pgName_ + " WITH (FORCE)");
        } catch (const std::exception&) {
        }
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

NewRun newRun(int64_t playerId, const std::string& tag, int64_t acceptedAt, int score, int endFrame) {
    NewRun run;
    run.playerId = playerId;
    // Two runs with the same tag get the same hash.
    run.runHash = "hash-" + tag;
    // Bytes a text column would mangle: the file must come back exactly.
    run.file = "replay " + tag;
    // Appended by itself because a zero byte inside a literal would end the string there.
    run.file.push_back('\0');
    run.file += "\xff\x01 bytes";
    run.acceptedAt = acceptedAt;
    run.claimedScore = score;
    run.claimedEndFrame = endFrame;
    return run;
}

} // namespace records::testing

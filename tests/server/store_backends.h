#pragma once
// The store tests run on every backend at hand: always a real SQLite file, and a real PostgreSQL
// when QM_RECORDS_DATABASE names one (the PostgreSQL stage of scripts/test.sh sets it). Each test
// gets a database of its own: a file in a fresh folder, or a new database on the server dropped after.
#include <memory>
#include <string>
#include <vector>

#include "server/store/Store.h"

namespace records::testing {

// "sqlite" and "postgres"; a test on "postgres" is skipped when the environment names no server.
std::vector<std::string> storeBackends();
bool backendAtHand(const std::string& backend);

class FreshDatabase {
public:
    explicit FreshDatabase(const std::string& backend);
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const std::string& url() const { return url_; }
    bool postgres() const { return !pgName_.empty(); }
    std::unique_ptr<Store> open() const { return openStore(url_); }

private:
    std::string folder_;
    std::string pgName_;
    std::string url_;
};

// A submitted run with a distinct hash per tag.
NewRun newRun(int64_t playerId, const std::string& tag, int64_t acceptedAt, int score, int endFrame = 600);

} // namespace records::testing

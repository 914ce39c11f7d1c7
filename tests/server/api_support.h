#pragma once
// What the API tests share: players registered through the real service, JSON answers, and the
// store opened beside a running service for the tests that set up boards.
#include <httplib.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "server/store/Store.h"
#include "tests/server/e2e_support.h"
#include "tests/server/records_process.h"

namespace apitest {

// The real service on a database of its own: a fresh SQLite file, or a new database made on the
// PostgreSQL server of QM_RECORDS_DATABASE, for tests whose runs no other test's verifiers may take.
struct OwnService {
    explicit OwnService(std::vector<std::string> args);
    records_test::TempFolder folder;
    e2etest::PrivateDatabase database;
    records_test::RecordsProcess process;
};

struct NewPlayer {
    long long id = 0;
    std::string name, token;
};

// POST /v1/players (the test fails when it is not 201).
NewPlayer registerPlayer(httplib::Client& client);
httplib::Headers bearer(const std::string& token);
// The body as JSON (null when it is not JSON).
nlohmann::json body(const httplib::Result& result);
// "" when result is status with {"error": code, "message": a sentence}, else what differs.
std::string errorMismatch(const httplib::Result& result, int status, const std::string& code);

// Submits bytes as a run; the id of the 202, or -1.
long long submit(httplib::Client& client, const std::string& token, const std::string& bytes);
// GET /v1/runs/{id} as JSON.
nlohmann::json runStatus(httplib::Client& client, long long id);
// GET /v1/boards/{board}?query as JSON entries.
nlohmann::json board(httplib::Client& client, const std::string& board, const std::string& query = "");

// A verdict given straight to the store (the verifiers are off in the API tests): for tests about
// how the API reads boards, never about verification. The database must be the test's own (no other
// verifier takes its runs).
void verify(records::Store& store, long long runId, int score, int endFrame);

// The golden replay with a header value changed (so that it is a run of its own).
std::string variant(const std::string& key, const std::string& value);

}  // namespace apitest

namespace apitest {

// One exchange over a raw connection to 127.0.0.1:port: writes request (then feed, if given, which
// may keep writing until it returns), reads until the service closes or timeout passes.
struct RawAnswer {
    int status = 0;            // 0 when no status line came
    std::string head, body;    // of the first answer (its Content-Length long)
    std::string after;         // whatever came after the first answer
    bool closed = false;       // the service closed the connection within the timeout
};
RawAnswer rawExchange(int port, const std::string& request, std::chrono::seconds timeout,
                      const std::function<void(int fd)>& feed = {}, const std::string& from = "");
// from: the local address to send from (another loopback address, e.g. "127.0.0.2"), "" for any.
// "" when answer is status with the error code and a sentence, else what differs.
std::string rawErrorMismatch(const RawAnswer& answer, int status, const std::string& code);

}  // namespace apitest

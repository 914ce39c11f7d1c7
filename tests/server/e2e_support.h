#pragma once
// What the end-to-end tests do to the real service as a client would: register, submit, wait for a
// verdict, read the boards; and a stand-alone verifier process (--verify-only) to kill.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/server/records_process.h"

namespace e2etest {

struct Registered {
    long long id = 0;
    std::string name, token;
};
Registered registerPlayer(const records_test::RecordsProcess& service);

struct Submitted {
    int status = -1;     // the HTTP status, -1 when no answer came
    long long id = 0;    // on 202
    std::string error;   // the error code otherwise
};
Submitted submit(const records_test::RecordsProcess& service, const std::string& token, const std::string& file);

// GET /v1/runs/{id} once: its body ({} when no answer came).
nlohmann::json runState(const records_test::RecordsProcess& service, long long id);
// GET /v1/runs/{id} until it is no longer pending (or the time is up): its body.
nlohmann::json waitForVerdict(const records_test::RecordsProcess& service, long long id,
                              std::chrono::seconds timeout = std::chrono::seconds(60));

// The board's entries (window all, the top 100), or the player's own entry alone (around=me).
nlohmann::json board(const records_test::RecordsProcess& service, const char* which, const std::string& window = "all");
// The player's value on a board, 0 when not on it.
long long ownValue(const records_test::RecordsProcess& service, const char* which, const std::string& token);

// A database of the test's own, so that what it checks is all there is: an SQLite file in folder, or,
// when the tests run against a PostgreSQL server (QM_RECORDS_DATABASE), a new database made on that
// server for this test alone and dropped after (other tests' verifiers share the common one and
// would take this test's runs).
class PrivateDatabase {
public:
    explicit PrivateDatabase(const records_test::TempFolder& folder);
    ~PrivateDatabase();
    PrivateDatabase(const PrivateDatabase&) = delete;
    PrivateDatabase& operator=(const PrivateDatabase&) = delete;
    const std::string& url() const { return url_; }

private:
    std::string server_, name_, url_;
};

// The running (not zombie) children of process pid.
std::vector<pid_t> childrenOf(pid_t pid);

// quillmoor-records --verify-only on database, with a short lease so a killed one's run comes back soon.
class VerifierProcess {
public:
    VerifierProcess(const std::string& database, const std::string& logPath, std::vector<std::string> extra = {});
    ~VerifierProcess();
    pid_t pid() const { return pid_; }
    // The processes it started that are running now (its playbacks).
    std::vector<pid_t> children() const;
    void kill9();
    void stop();

private:
    pid_t pid_ = -1;
};

}  // namespace e2etest

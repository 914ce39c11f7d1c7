/*
 * Drives the records service over HTTP from the tests and gives them a database and a verifier
 * process of their own. A test registers a player, submits a run file with the token it got back,
 * polls the run by its id until a verdict appears, then reads the boards. The HTTP helpers take a
 * new client for each request and turn a missing answer into a default value that the caller can
 * check. A PrivateDatabase has to outlive the processes given its url, because its destructor
 * drops the database it made on the server.
 */
#include "tests/server/e2e_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <pqxx/pqxx>

namespace e2etest {

namespace {

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

}  // namespace

Registered registerPlayer(const records_test::RecordsProcess& service) {
    Registered r;
    auto res = service.client()->Post("/v1/players", "", "application/json");
    // The ASSERT_ macros need a function returning void, so this records the failure and the next
    // line returns an empty Registered.
    EXPECT_TRUE(res) << "no answer to POST /v1/players";
    if (!res) return r;
    EXPECT_EQ(res->status, 201) << res->body;
    // With exceptions off, malformed JSON parses to a discarded value, which is_object() rejects
    // below.
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    if (!body.is_object()) return r;
    r.id = body.value("id", 0LL);
    r.name = body.value("name", "");
    r.token = body.value("token", "");
    return r;
}

Submitted submit(const records_test::RecordsProcess& service, const std::string& token, const std::string& file) {
    Submitted s;
    auto res = service.client()->Post("/v1/runs", bearer(token), file, "application/octet-stream");
    if (!res) return s;
    s.status = res->status;
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    if (!body.is_object()) return s;
    // The status is kept even when the body is not JSON. A refused run leaves id at 0.
    if (s.status == 202) s.id = body.value("id", 0LL);
    s.error = body.value("error", "");
    return s;
}

nlohmann::json runState(const records_test::RecordsProcess& service, long long id) {
    auto res = service.client()->Get("/v1/runs/" + std::to_string(id));
    if (!res || res->status != 200) return nlohmann::json::object();
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    return body.is_object() ? body : nlohmann::json::object();
}

// Asks at least once, even with a zero timeout. When the time is up it returns the last state
// seen, which may still be pending or {}, so callers must check the status themselves.
nlohmann::json waitForVerdict(const records_test::RecordsProcess& service, long long id, std::chrono::seconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    nlohmann::json last;
    do {
        last = runState(service, id);
        // A failed request gives {} without a status, which counts as not decided yet, so polling
        // goes on.
        if (last.contains("status") && last["status"] != "pending") return last;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < until);
    return last;
}

nlohmann::json board(const records_test::RecordsProcess& service, const char* which, const std::string& window) {
    auto res = service.client()->Get(std::string("/v1/boards/") + which + "?window=" + window + "&limit=100");
    EXPECT_TRUE(res && res->status == 200) << which;
    if (!res) return nlohmann::json::array();
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    return body.is_object() ? body["entries"] : nlohmann::json::array();
}

// Returns -1 when no answer came or the entry has no value, which keeps a failed request apart
// from the 0 of a player not on the board.
long long ownValue(const records_test::RecordsProcess& service, const char* which, const std::string& token) {
    auto res = service.client()->Get(std::string("/v1/boards/") + which + "?window=all&around=me&limit=1", bearer(token));
    EXPECT_TRUE(res && res->status == 200) << which;
    if (!res) return -1;
    nlohmann::json body = nlohmann::json::parse(res->body, nullptr, false);
    if (!body.is_object() || body["entries"].empty()) return 0;
    return body["entries"][0].value("value", -1LL);
}

PrivateDatabase::PrivateDatabase(const records_test::TempFolder& folder) {
    // In the SQLite case name_ stays empty, which tells the destructor there is nothing to drop:
    // the file goes with folder.
    if (!records_test::sharedDatabase()) {
        url_ = folder.file("records.db");
        return;
    }
    server_ = std::getenv("QM_RECORDS_DATABASE");
    // A random name keeps test programs that share the server out of each other's databases.
    std::mt19937_64 gen(std::random_device{}());
    name_ = "qm_test_" + std::to_string(gen() % 1000000000000ULL);
    pqxx::connection c(server_);
    // PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside a transaction block, hence
    // nontransaction.
    pqxx::nontransaction w(c);
    w.exec("CREATE DATABASE " + name_);
    // postgresql://user@host:port/records -> the same server, the new database.
    const size_t slash = server_.find('/', server_.find("://") + 3);
    url_ = server_.substr(0, slash) + "/" + name_;
}

PrivateDatabase::~PrivateDatabase() {
    if (name_.empty()) return;
    // An exception leaving a destructor would end the whole test program, so a failed drop is
    // reported as a test failure instead.
    try {
        pqxx::connection c(server_);
        pqxx::nontransaction w(c);
        // FORCE ends sessions still open on the database; without it one connected process would
        // make the drop fail.
        w.exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        ADD_FAILURE() << "cannot drop the test's database " << name_ << ": " << e.what();
    }
}

VerifierProcess::VerifierProcess(const std::string& database, const std::string& logPath, std::vector<std::string> extra) {
    std::vector<std::string> args = {QM_RECORDS_BINARY, "--verify-only", "--database", database, "--verifiers", "2",
                                     "--verify-wall", "5", "--verify-lease", "6"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The pointers are taken only once args is complete, because growing the vector could move the
    // strings. They are also ready before fork(), so the child need not allocate.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        // O_APPEND lets verifiers started one after another share a log without overwriting it.
        int out = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test program.
        _exit(127);
    }
}

VerifierProcess::~VerifierProcess() { stop(); }

// Take this list before kill9() or stop(): both set pid_ to -1, which is no process's parent.
std::vector<pid_t> VerifierProcess::children() const { return childrenOf(pid_); }

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // pid (comm) state ppid ...: the name may hold spaces and parentheses, so read after the last ')'.
        const size_t close = stat.rfind(')');
        // A process can vanish between the listing and the read, which leaves stat empty.
        if (close == std::string::npos) continue;
        // For "812 (a (b) c) S 40 ..." this leaves " S 40 ...", so state is S and ppid is 40.
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long ppid = 0;
        if (rest >> state >> ppid && ppid == parent && state != "Z") pids.push_back(pid_t(std::stol(name)));
    }
    return pids;
}

void VerifierProcess::kill9() {
    // The guard matters: kill() with 0 or -1 would signal a whole group of processes or every one
    // it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void VerifierProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // waitpid gives 0 while the child still runs, so this waits about 10 s (1000 times 10 ms) for
    // SIGTERM to work before kill9().
    for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill9();
}

}  // namespace e2etest

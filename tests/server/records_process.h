#pragma once
// The real records service (QM_RECORDS_BINARY) as a child process on 127.0.0.1, for the server tests.
// It listens on a free port (--listen 127.0.0.1:0) with a database of its own: a fresh SQLite file in
// a temporary folder, or, when QM_RECORDS_DATABASE is set (a postgresql:// URL), that database, which
// other tests share: tests then use fresh players and compare boards with what was there before.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Client;
}

namespace records_test {

// A temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The database a new service uses: QM_RECORDS_DATABASE when set, else an SQLite file in folder.
std::string testDatabase(const TempFolder& folder);
// True when the tests run against a shared database (PostgreSQL) rather than a fresh file.
bool sharedDatabase();

class RecordsProcess {
public:
    // Starts the service with --listen 127.0.0.1:0 --database DB and extraArgs, and waits (up to 30 s)
    // for its listening line. database "" means testDatabase() in a folder of its own.
    explicit RecordsProcess(std::vector<std::string> extraArgs = {}, std::string database = "");
    ~RecordsProcess();  // SIGTERM, then SIGKILL after 10 s
    RecordsProcess(const RecordsProcess&) = delete;
    RecordsProcess& operator=(const RecordsProcess&) = delete;

    bool listening() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& database() const { return database_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // A client of this service with short timeouts (10 s), keep-alive off.
    std::unique_ptr<httplib::Client> client() const;

    // Everything the service wrote to standard error so far.
    std::string log() const;
    // Waits until the log holds text, up to timeout; false when it did not.
    bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) const;

    // SIGTERM and wait; the exit status (-1 when it did not exit normally, e.g. killed).
    int stop();
    // SIGKILL and wait.
    void kill9();
    bool running() const { return pid_ > 0; }

private:
    void reap(int signal, std::chrono::seconds grace);
    std::unique_ptr<TempFolder> folder_;
    std::string database_;
    pid_t pid_ = -1;
    int port_ = 0;
    int exitStatus_ = -1;
    int errFd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string log_;
};

struct Outcome {
    int status = -1;  // exit status, -1 when it did not exit normally or within the timeout
    std::string output;  // standard output and error, as they came
};
// Runs quillmoor-records with args to its end (killed after timeout).
Outcome runRecords(const std::vector<std::string>& args, std::chrono::seconds timeout = std::chrono::seconds(30));

}  // namespace records_test

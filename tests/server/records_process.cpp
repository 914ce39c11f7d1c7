/*
 * Runs the records binary as a child process and captures its output, either as a service that
 * stays up or as one command run to its end. Both ways start in spawn(). RecordsProcess leaves the
 * pipe to a thread that appends to log_ under mutex_ and signals changed_; the constructor finds
 * the port in that log, and waitForLog() waits on it. runRecords() reads its pipe itself. The
 * reader thread stops at the end of the output, so the destructor ends the process first, then
 * joins the thread, then closes the descriptor.
 */
#include "tests/server/records_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <httplib.h>
#include <regex>
#include <stdexcept>

namespace records_test {
namespace {

#ifdef QM_RECORDS_BINARY
const char* const kBinary = QM_RECORDS_BINARY;
#else
const char* const kBinary = "";
#endif

// fork and exec the service with its standard output and error into one pipe; returns the pid.
pid_t spawn(const std::vector<std::string>& args, int& readFd) {
    int fds[2];
    // O_CLOEXEC keeps other children the tests start from inheriting the pipe: a stray copy of the
    // writing end would hold back EOF. The dup2 copies on 1 and 2 don't carry the flag, so they
    // survive execv.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("records test: pipe failed");
    std::vector<char*> argv;
    std::string binary = kBinary;
    argv.push_back(binary.data());
    // execv wants pointers to non-const characters, so the arguments are copied.
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held the writing end, a read would never see EOF. Closing it before the
    // check covers a failed fork too.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        throw std::runtime_error("records test: fork failed");
    }
    readFd = fds[0];
    return pid;
}

// Reads everything from fd into out until EOF or until deadline; true on EOF.
bool drain(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        // A poll that ran out or was interrupted goes round again, and the time left is worked out
        // afresh.
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read error counts as the end, like EOF.
        if (n <= 0) return true;
        out.append(buffer, size_t(n));
    }
}

}  // namespace

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-records-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so path_ is copied only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("records test: mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool sharedDatabase() {
    const char* shared = std::getenv("QM_RECORDS_DATABASE");
    // A variable that is set but empty counts as not set.
    return shared && *shared;
}

std::string testDatabase(const TempFolder& folder) {
    if (sharedDatabase()) return std::getenv("QM_RECORDS_DATABASE");
    return folder.file("records.db");
}

// folder_ is declared before database_ and so is built first, which testDatabase(*folder_) relies
// on.
RecordsProcess::RecordsProcess(std::vector<std::string> extraArgs, std::string database)
    : folder_(std::make_unique<TempFolder>()), database_(database.empty() ? testDatabase(*folder_) : database) {
    // Port 0 lets the system pick a free port; the real one is read from the log below.
    std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--database", database_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    pid_ = spawn(args, errFd_);
    reader_ = std::thread([this] {
        char buffer[4096];
        for (;;) {
            // The blocking read happens outside the lock, so log() and waitForLog() are not held
            // up by a quiet service.
            const ssize_t n = read(errFd_, buffer, sizeof buffer);
            if (n <= 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            log_.append(buffer, size_t(n));
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // This line lets the constructor stop waiting as soon as a service dies at startup,
        // instead of after the full 30 s.
        log_ += "\n[records test: the service's output ended]\n";
        changed_.notify_all();
    });
    static const std::regex listening("records: listening on 127\\.0\\.0\\.1:([0-9]+)");
    std::unique_lock<std::mutex> lock(mutex_);
    std::smatch match;
    changed_.wait_for(lock, std::chrono::seconds(30), [&] {
        return std::regex_search(log_, match, listening) ||
               log_.find("[records test: the service's output ended]") != std::string::npos;
    });
    if (std::regex_search(log_, match, listening)) port_ = std::stoi(match[1].str());
}

RecordsProcess::~RecordsProcess() {
    if (pid_ > 0) reap(SIGTERM, std::chrono::seconds(10));
    if (reader_.joinable()) reader_.join();
    if (errFd_ >= 0) close(errFd_);
}

// port_ is 0 again after stop() or kill9(), so take a client only while listening() is true.
std::unique_ptr<httplib::Client> RecordsProcess::client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
    c->set_connection_timeout(std::chrono::seconds(10));
    c->set_read_timeout(std::chrono::seconds(10));
    c->set_write_timeout(std::chrono::seconds(10));
    c->set_keep_alive(false);
    return c;
}

std::string RecordsProcess::log() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

bool RecordsProcess::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // The whole log is searched, so text written before the call matches at once.
    return changed_.wait_for(lock, timeout, [&] { return log_.find(text) != std::string::npos; });
}

// Needs pid_ > 0, which its callers check, since kill() treats other values as groups of
// processes.
void RecordsProcess::reap(int signal, std::chrono::seconds grace) {
    kill(pid_, signal);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A process ended by a signal gives -1. The value outlives the process, so a later stop() can
    // still return it.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // running() goes by pid_ alone: it stays true until the process is reaped here, even if the
    // service has exited by itself.
    pid_ = -1;
    port_ = 0;
}

int RecordsProcess::stop() {
    if (pid_ > 0) reap(SIGTERM, std::chrono::seconds(10));
    return exitStatus_;
}

void RecordsProcess::kill9() {
    if (pid_ > 0) reap(SIGKILL, std::chrono::seconds(10));
}

Outcome runRecords(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    Outcome outcome;
    int fd = -1;
    const pid_t pid = spawn(args, fd);
    // The output is read before waiting, because a child that fills the pipe would block on its
    // write and never exit.
    const bool ended = drain(fd, outcome.output, std::chrono::steady_clock::now() + timeout);
    close(fd);
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A timeout gives -1 whatever waitpid reports.
    outcome.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace records_test

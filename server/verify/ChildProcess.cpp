#include "server/verify/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace records {
namespace {

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void failInChild(int reportFd) {
    int e = errno;
    ssize_t ignored = write(reportFd, &e, sizeof e);
    (void)ignored;
    _exit(127);
}

void limit(int resource, rlim_t soft, rlim_t hard) {
    struct rlimit r;
    r.rlim_cur = soft;
    r.rlim_max = hard;
    setrlimit(resource, &r);
}

[[noreturn]] void becomeChild(char* const* argv, char* const* envp, const char* dir, const char* output,
                              const ChildLimits& limits, int reportFd, pid_t parent) {
    setpgid(0, 0);
    // A verifier killed on the way takes its playback with it (even one killed before this line).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    // Signals the service blocks or ignores are the child's own business again.
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);

    if (chdir(dir) != 0) failInChild(reportFd);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0) failInChild(reportFd);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) failInChild(reportFd);
    // Nothing of the service (its sockets, its database) reaches the child but the exec report.
    if (dup2(reportFd, 3) < 0) failInChild(reportFd);
    reportFd = 3;
    fcntl(reportFd, F_SETFD, FD_CLOEXEC);
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
#endif
        for (int fd = 4; fd < 1024; ++fd) close(fd);

    // Past the soft CPU limit the kernel sends SIGXCPU, a second later SIGKILL.
    limit(RLIMIT_CPU, rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 1);
    if (limits.memoryMiB > 0) limit(RLIMIT_AS, rlim_t(limits.memoryMiB) << 20, rlim_t(limits.memoryMiB) << 20);
    limit(RLIMIT_FSIZE, rlim_t(limits.fileMiB) << 20, rlim_t(limits.fileMiB) << 20);
    limit(RLIMIT_CORE, 0, 0);
    execve(argv[0], argv, envp);
    failInChild(reportFd);
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (const std::string& s : strings) p.push_back(const_cast<char*>(s.c_str()));
    p.push_back(nullptr);
    return p;
}

// True once the child has ended; it is left unreaped so that its process group cannot be reused.
bool ended(pid_t pid) {
    siginfo_t info;
    std::memset(&info, 0, sizeof info);
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

ChildResult reap(pid_t pid, ChildResult::Ended why) {
    // Whatever the child started in its group goes with it.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ChildResult r;
    r.ended = why;
    if (why != ChildResult::Ended::Exited) return r;
    if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    } else {
        r.ended = ChildResult::Ended::Signalled;
        r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    return r;
}

}  // namespace

ChildResult runBounded(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       const std::string& dir, const std::string& outputPath, const ChildLimits& limits,
                       const std::atomic<bool>* stop, int graceMillis) {
    ChildResult result;
    if (argv.empty()) {
        result.error = "no program to run";
        return result;
    }
    std::vector<char*> args = pointers(argv), envp = pointers(env);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        result.error = std::string("cannot fork: ") + std::strerror(errno);
        close(report[0]);
        close(report[1]);
        return result;
    }
    if (pid == 0) {
        close(report[0]);
        becomeChild(args.data(), envp.data(), dir.c_str(), outputPath.c_str(), limits, report[1], parent);
    }
    setpgid(pid, pid);  // as the child does itself: whichever runs first
    close(report[1]);
    int childErrno = 0;
    ssize_t got;
    do {
        got = read(report[0], &childErrno, sizeof childErrno);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof childErrno)) {
        ChildResult r = reap(pid, ChildResult::Ended::NotStarted);
        r.error = "cannot run " + argv[0] + ": " + std::strerror(childErrno);
        return r;
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.wallSeconds);
    Clock::time_point stopAt = Clock::time_point::max();
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        if (ended(pid)) return reap(pid, ChildResult::Ended::Exited);
        Clock::time_point now = Clock::now();
        if (now >= deadline) return reap(pid, ChildResult::Ended::TimedOut);
        if (stop && stop->load() && stopAt == Clock::time_point::max())
            stopAt = now + std::chrono::milliseconds(graceMillis);
        if (now >= stopAt) return reap(pid, ChildResult::Ended::Stopped);
        std::this_thread::sleep_for(nap);
        nap = std::min(nap * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace records

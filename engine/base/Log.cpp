/*
 * Formats levelled messages and hands each finished line to standard error, then to the log file,
 * an active watch and a sink where these are set. log wraps its arguments for vlog, which does all
 * the work. The settings live in one shared state, changed under the same mutex that keeps the
 * output of two threads from mixing. Watches form a stack through that state.
 */
#include "engine/base/Log.h"

#include <cstdio>
#include <mutex>

namespace qe {
namespace {

struct LogState {
    std::recursive_mutex mutex;  // recursive: a sink may log itself
    LogLevel level = LogLevel::Info;
    FILE* file = nullptr;
    std::function<void(LogLevel, const std::string&)> sink;
    LogWatch* watch = nullptr;
    // Runs at program exit, as the state is a function-local static, and closes a file still open.
    ~LogState() {
        if (file) std::fclose(file);
    }
    LogState() = default;
    LogState(const LogState&) = delete;  // one owner of the file
    LogState& operator=(const LogState&) = delete;
};

// Built on the first call, so code that logs while other statics are being constructed finds it
// ready.
LogState& state() {
    static LogState s;
    return s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}

}  // namespace

void vlog(LogLevel level, const char* subsystem, const char* fmt, va_list args) {
    LogState& s = state();
    // A line dropped here reaches neither watch nor sink: at level Error, a LogWatch sees no
    // warnings.
    if (static_cast<int>(level) < static_cast<int>(s.level)) return;
    char stackBuf[512];
    va_list copy;
    // The long-message path formats a second time, and a va_list can't be read twice, so the first
    // pass consumes a copy.
    va_copy(copy, args);
    int n = std::vsnprintf(stackBuf, sizeof stackBuf, fmt, copy);
    va_end(copy);
    std::string message;
    if (n < 0) {
        message = fmt;
    } else if (static_cast<size_t>(n) < sizeof stackBuf) {
        message.assign(stackBuf, static_cast<size_t>(n));
    } else {
        // vsnprintf returned the full length without the terminator. A 600-character message needs
        // 601 bytes here, and the last resize drops the zero again; 511 characters still fit the
        // stack buffer.
        message.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&message[0], message.size(), fmt, args);
        message.resize(static_cast<size_t>(n));
    }
    std::string line = std::string(levelName(level)) + ": " + (subsystem ? subsystem : "") + ": " + message;

    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (s.file) {
        std::fprintf(s.file, "%s\n", line.c_str());
        // Flushing after each line hands it to the system, so it survives a crash of the process.
        std::fflush(s.file);
    }
    if (s.watch && level >= LogLevel::Warning && s.watch->first_.empty()) s.watch->first_ = message;
    // Called with the mutex held, after the line has been written, so other threads wait until the
    // sink returns.
    if (s.sink) s.sink(level, line);
}

LogWatch::LogWatch() {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    outer_ = state().watch;
    state().watch = this;
}

// Watches must end in the reverse order of their creation, as scoped objects do; otherwise this
// would reinstate the wrong one.
LogWatch::~LogWatch() {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().watch = outer_;
}

void log(LogLevel level, const char* subsystem, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vlog(level, subsystem, fmt, args);
    va_end(args);
}

void setLogLevel(LogLevel level) {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().level = level;
}

bool setLogFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    // The old file is closed before the new one is opened, so after a failed open no log file is
    // active.
    if (s.file) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    if (path.empty()) return true;
    s.file = std::fopen(path.c_str(), "a");
    return s.file != nullptr;
}

void setLogSink(std::function<void(LogLevel, const std::string& line)> sink) {
    std::lock_guard<std::recursive_mutex> lock(state().mutex);
    state().sink = std::move(sink);
}

}  // namespace qe

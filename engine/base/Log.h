#pragma once
// Levelled log to standard error and, when opened, to a file. Lines name their subsystem:
//   qe::log(qe::LogLevel::Warning, qe::logtag::kTexture, "cannot decode %s", name)
// prints "WARNING: TEXTURE: cannot decode x.png". The subsystem names are in LogTags.h.
#include <cstdarg>
#include <functional>
#include <string>

namespace qe {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

void log(LogLevel level, const char* subsystem, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void vlog(LogLevel level, const char* subsystem, const char* fmt, va_list args);

// Lines below this level are dropped (default Info).
void setLogLevel(LogLevel level);
// Also writes every line to this file (appending); an empty path closes it. Returns false if it can't open.
bool setLogFile(const std::string& path);
// Tests may observe every formatted line ("LEVEL: SUBSYSTEM: message"); nullptr removes the sink.
void setLogSink(std::function<void(LogLevel, const std::string& line)> sink);

// While alive, keeps the first warning or error logged (its message, without level and subsystem), so
// a caller that saw a load fail can say why in the words of the reader that refused it. Watches nest;
// the innermost one sees the lines.
class LogWatch {
public:
    LogWatch();
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;
    const std::string& firstProblem() const { return first_; }

private:
    friend void vlog(LogLevel, const char*, const char*, va_list);
    LogWatch* outer_ = nullptr;
    std::string first_;
};

}  // namespace qe

#define QE_LOGD(sub, ...) ::qe::log(::qe::LogLevel::Debug, sub, __VA_ARGS__)
#define QE_LOGI(sub, ...) ::qe::log(::qe::LogLevel::Info, sub, __VA_ARGS__)
#define QE_LOGW(sub, ...) ::qe::log(::qe::LogLevel::Warning, sub, __VA_ARGS__)
#define QE_LOGE(sub, ...) ::qe::log(::qe::LogLevel::Error, sub, __VA_ARGS__)

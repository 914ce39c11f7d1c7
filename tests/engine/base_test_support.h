#pragma once
// Helpers for the base-layer tests: a log capture and a temporary directory that cleans up.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace basetest {

// Collects every log line while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { qe::setLogSink(nullptr); }
    int countContaining(const std::string& text) const {
        int n = 0;
        for (const std::string& l : lines) n += l.find(text) != std::string::npos;
        return n;
    }
};

// Drops lines below errors while alive (a test whose expected warnings would only fill the output),
// and gives later tests in the same process the usual level back.
struct QuietLog {
    QuietLog() { qe::setLogLevel(qe::LogLevel::Error); }
    ~QuietLog() { qe::setLogLevel(qe::LogLevel::Info); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;
};

struct TempDir {
    std::string path;  // ends with '/'
    TempDir() {
        char tmpl[] = "/tmp/qm-base-XXXXXX";
        char* made = mkdtemp(tmpl);
        path = std::string(made ? made : "/tmp") + "/";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string write(const std::string& rel, const std::string& content) const {
        std::string full = path + rel;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary files of whole-file writes ("<name>.XXXXXX.part") left in folder.
inline int partFilesIn(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        n += name.size() >= 5 && name.compare(name.size() - 5, 5, ".part") == 0;
    }
    return n;
}

}  // namespace basetest

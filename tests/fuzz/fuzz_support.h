#pragma once
// What every fuzz target shares: a quiet log and a private resource folder, made once per process,
// into which a target writes the input as the file its reader opens.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace fuzz {

// The folder is the resource root and the only search path; it goes at exit.
inline const std::string& resourceDir() {
    static const std::string dir = [] {
        // QM_FUZZ_LOG=1 shows every line, to see what a reader made of a crasher.
        qe::setLogLevel(std::getenv("QM_FUZZ_LOG") ? qe::LogLevel::Debug : qe::LogLevel::Error);
        // In memory where there is a tmpfs: the save store syncs every commit.
        std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = base + "/qm-fuzz-XXXXXX";
        std::string d = mkdtemp(tmpl.data());
        qe::FileUtils::getInstance().setResourceRoot(d);
        qe::FileUtils::getInstance().clearSearchPaths();
        static struct Remover {
            std::string path;
            ~Remover() { std::system(("rm -rf '" + path + "'").c_str()); }
        } remover{d};
        return d;
    }();
    return dir;
}

// Writes the input as resourceDir()/name and returns the full path.
inline std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = resourceDir() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), long(size));
    return path;
}

inline std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz

/*
 * Starts the game binary as a child process, collects its exit status and output, and reads or
 * writes the files around a run. The run helpers lead to the longest spawnGame, which forks and
 * execs; waitForGame then reaps the child and loads the output files it left in the TempDir. That
 * folder must therefore outlive the wait, and the tag given at the start must be given again at
 * the wait. The save store helpers open and close their own SQLite connection on each call.
 */
#include "runner_process.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace e2e {

TempDir::TempDir(const std::string& tag) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("qm_" + tag + "_XXXXXX")).string();
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : pattern;
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

RunResult runGame(const std::vector<std::string>& args, const TempDir& dir) {
    return runGame(args, dir, {}, dir.path().string());
}

RunResult runGame(const std::vector<std::string>& args, const TempDir& dir, const EnvChanges& env,
                  const std::string& cwd) {
    return waitForGame(GameProcess{spawnGame(args, dir, env, cwd, "")}, dir, "");
}

GameProcess startGame(const std::vector<std::string>& args, const TempDir& dir, const std::string& tag) {
    return GameProcess{spawnGame(args, dir, {}, dir.path().string(), tag)};
}

RunResult waitForGame(GameProcess game, const TempDir& dir, const std::string& tag) {
    RunResult r;
    int status = 0;
    // A failed fork gives -1, which waitpid would take as "any child", hence the pid check. A
    // child killed by a signal fails WIFEXITED and leaves the status at -1.
    if (game.pid > 0 && waitpid(game.pid, &status, 0) == game.pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = readFile(dir.file(".stdout" + tag));
    r.err = readFile(dir.file(".stderr" + tag));
    return r;
}

int spawnGame(const std::vector<std::string>& args, const TempDir& dir) {
    return spawnGame(args, dir, {}, dir.path().string(), "");
}

int spawnGame(const std::vector<std::string>& args, const TempDir& dir, const EnvChanges& env,
              const std::string& cwd, const std::string& tag) {
    const std::string outPath = dir.file(".stdout" + tag), errPath = dir.file(".stderr" + tag);
    pid_t pid = fork();
    if (pid == 0) {
        // Opened before chdir, so a relative path still means the caller's directory. O_TRUNC
        // drops the output of an earlier run with the same folder and tag.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // _exit skips the exit handlers and stdio buffers copied from the test process; 127 marks
        // a child that never became the game.
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        // The game never writes into the real home (a desktop share saves to ~/Pictures).
        setenv("HOME", dir.path().c_str(), 1);
        unsetenv("XDG_PICTURES_DIR");
        unsetenv("XDG_CONFIG_HOME");
        // Applied last, so a caller's entry can override HOME or the unset XDG names.
        for (const auto& [name, value] : env) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        std::string binary = QM_GAME_BINARY;
        argv.push_back(binary.data());
        // execv wants mutable char pointers; the copy is complete before any are taken, so they
        // stay valid.
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

std::string readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

long storedValue(const std::string& db, const char* key) {
    sqlite3* h = nullptr;
    long value = -1;
    // Read-only mode does not create a missing store, so looking leaves the folder unchanged.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT value FROM kv WHERE key = ?", -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            if (sqlite3_step(st) == SQLITE_ROW) value = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return value;
}

// SQLite creates the file but not its folder, which must exist already. A key listed twice keeps
// its last value.
void writeStoredValues(const std::string& db, const std::vector<std::pair<std::string, long>>& values) {
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) == SQLITE_OK &&
        sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr,
                     nullptr, nullptr) == SQLITE_OK) {
        for (const auto& [key, value] : values) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(h, "INSERT OR REPLACE INTO kv(key, value) VALUES(?, ?)", -1, &st, nullptr) ==
                SQLITE_OK) {
                sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, value);
                sqlite3_step(st);
            }
            // Each statement is finalized before the close, which would otherwise refuse with
            // SQLITE_BUSY.
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(h);
}

std::vector<std::string> reportedScenes(const std::string& reportPath) {
    // With exceptions off, a missing or malformed report parses to a discarded value, which
    // is_object rejects.
    nlohmann::json j = nlohmann::json::parse(readFile(reportPath), nullptr, false);
    std::vector<std::string> names;
    if (!j.is_object() || !j["scenes"].is_array()) return names;
    for (const auto& s : j["scenes"]) names.push_back(s.get<std::string>());
    return names;
}

}  // namespace e2e

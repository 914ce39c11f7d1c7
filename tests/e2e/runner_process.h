#pragma once
// Runs the real game binary as a child process in a fresh temporary folder, with its standard
// output and error captured, for the end-to-end tests.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

struct RunResult {
    int status = -1;     // exit status, or -1 when the child did not exit normally
    std::string out, err;
};

// A temporary folder removed when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& tag);
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// QM_GAME_BINARY with args, working directory dir, which is also its HOME.
RunResult runGame(const std::vector<std::string>& args, const TempDir& dir);
// Changes to the environment of a run: each name set to its value, or unset with nullopt.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
// The same with env applied after the usual set-up, working in cwd (its output still kept in dir).
RunResult runGame(const std::vector<std::string>& args, const TempDir& dir, const EnvChanges& env,
                  const std::string& cwd);
// The same, started and left running: its process id (its output goes to dir's .stdout and .stderr).
int spawnGame(const std::vector<std::string>& args, const TempDir& dir);
// With env and cwd as runGame takes them, and its output kept under tag (".stdout" + tag).
int spawnGame(const std::vector<std::string>& args, const TempDir& dir, const EnvChanges& env,
              const std::string& cwd, const std::string& tag);
// The same, without waiting: several copies at once, each with its output kept under its own tag.
struct GameProcess {
    int pid = -1;
};
GameProcess startGame(const std::vector<std::string>& args, const TempDir& dir, const std::string& tag);
RunResult waitForGame(GameProcess game, const TempDir& dir, const std::string& tag);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
// The integer under key in the save store at db (opened read-only), or -1 when it is absent.
long storedValue(const std::string& db, const char* key);
// Writes the values into the save store at db (made with the game's table when it is new).
void writeStoredValues(const std::string& db, const std::vector<std::pair<std::string, long>>& values);
// The scene names of a --report file, in the order entered; empty when it cannot be read.
std::vector<std::string> reportedScenes(const std::string& reportPath);

}  // namespace e2e

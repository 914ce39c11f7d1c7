// Start-up from a cold process, and the memory of a whole loop. Each iteration runs the real game
// binary headless in a fresh writable folder and reads its --report:
//   BM_ColdStartToFirstMenuFrame: the whole process until the first menu frame (63 frames) as wall
//     time; the counters give the loading frame (the longest update of the 62 frames before the
//     menu) and the longest draw.
//   BM_FullLoopPeakMemory: autoplay through menu, run, result, menu, shop and back (3600 frames),
//     drawn offscreen; the counter is the peak resident memory.
// The binary is QM_GAME_BINARY from the environment, else the build's own quillmoor beside bench/.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string gameBinary() {
    if (const char* env = std::getenv("QM_GAME_BINARY")) return env;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmoor").string();
}

// Runs the binary with args in a fresh folder; the parsed report, or a discarded value on failure.
nlohmann::json runReport(std::vector<std::string> args, double* wallMs) {
    fs::path dir = fs::temp_directory_path() / ("qm-bench-startup-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string report = (dir / "r.json").string();
    std::vector<std::string> all = {gameBinary(), "--headless", "--writable-dir", (dir / "data").string(),
                                    "--resources", QM_RESOURCES, "--report", report, "--log",
                                    (dir / "log.txt").string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
    *wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&io);
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    fs::remove_all(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return nlohmann::json::value_t::discarded;
    return nlohmann::json::parse(text.str(), nullptr, false);
}

void BM_ColdStartToFirstMenuFrame(benchmark::State& state, bool render) {
    double loadingMs = 0, drawMs = 0, startMs = 0;
    for (auto _ : state) {
        double wall = 0, ignored = 0;
        std::vector<std::string> flags = {"--frame-size", "2272x1536"};
        if (!render) flags.push_back("--no-render");
        // The 62 frames of the loading scene alone: its longest update is the loading frame.
        std::vector<std::string> loading = flags;
        loading.insert(loading.end(), {"--frames", "62"});
        nlohmann::json beforeMenu = runReport(loading, &ignored);
        std::vector<std::string> toMenu = flags;
        toMenu.insert(toMenu.end(), {"--frames", "63"});
        nlohmann::json withMenu = runReport(toMenu, &wall);
        if (beforeMenu.is_discarded() || withMenu.is_discarded() || withMenu["scenes"].size() != 2) {
            state.SkipWithError("the game binary did not reach the menu");
            return;
        }
        loadingMs = beforeMenu["update_ms"]["max"].get<double>();
        drawMs = withMenu["draw_ms"]["max"].get<double>();
        startMs = wall;
        state.SetIterationTime(wall / 1000.0);
    }
    state.counters["loading_frame_ms"] = loadingMs;
    state.counters["longest_draw_ms"] = drawMs;
    state.counters["start_to_menu_ms"] = startMs;
}
BENCHMARK_CAPTURE(BM_ColdStartToFirstMenuFrame, logic_only, false)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ColdStartToFirstMenuFrame, drawn, true)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FullLoopPeakMemory(benchmark::State& state, const char* frameSize) {
    double peak = 0;
    for (auto _ : state) {
        double wall = 0;
        nlohmann::json r = runReport({"--frame-size", frameSize, "--autoplay", "--seed", "3", "--frames", "3600"}, &wall);
        if (r.is_discarded()) {
            state.SkipWithError("the game binary failed");
            return;
        }
        bool shopped = false;
        for (const auto& s : r["scenes"]) shopped = shopped || s == "ShopScene";
        if (!shopped) {
            state.SkipWithError("the loop did not reach the shop");
            return;
        }
        peak = r["peak_rss_mb"].get<double>();
        state.SetIterationTime(wall / 1000.0);
    }
    state.counters["peak_rss_mb"] = peak;
}
BENCHMARK_CAPTURE(BM_FullLoopPeakMemory, HDR, "2272x1536")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FullLoopPeakMemory, SD, "568x384")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

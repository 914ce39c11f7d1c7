// Start-up from a cold process, and whole drawn loops. Each run starts the real game binary headless
// in a fresh writable folder and reads its --report:
//   BM_StartUpHdr: exec to the end of the first menu frame (frame 63) at the full tier, drawn and
//     logic-only (the report's clock at the end of the last frame, so the teardown at exit is left
//     out; the whole process's wall time is given beside it), and, in this process, decoding and
//     uploading every picture of the tier on the decode pool; each figure the median of 5 runs. The
//     counters give the three figures, the longest drawn frame after the first, and the drawn start
//     over the sum of the other two.
//   BM_DrawnLoop: autoplay through menu, run, result, menu, shop and a second run (3600 frames;
//     seed 9's first run ends early enough for the whole loop), drawn offscreen; the longest frame
//     after the first, draw calls per frame, and the peak resident memory beside that of a bare SDL
//     offscreen GL context of the same size (this program run again with QM_BENCH_BARE_CONTEXT set),
//     measured in the same benchmark run.
// The binary is QM_GAME_BINARY from the environment, else the build's own quillmoor beside bench/.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/gfx/DecodePool.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Texture.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/RunReport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}


// Run as the bare context (QM_BENCH_BARE_CONTEXT=WxH, QM_BENCH_BARE_OUT=file): an SDL offscreen GL ES
// context with a target of that size and one tiny texture drawn, then its peak resident memory.
struct BareContextMode {
    BareContextMode() {
        const char* size = std::getenv("QM_BENCH_BARE_CONTEXT");
        const char* out = std::getenv("QM_BENCH_BARE_OUT");
        if (!size || !out) return;
        int w = 0, h = 0;
        if (std::sscanf(size, "%dx%d", &w, &h) != 2) std::_Exit(2);
        double rss = 0;
        {
            auto context = qe::GLContext::createOffscreen();
            if (!context) std::_Exit(3);
            auto target = qe::RenderTarget::create(w, h, true);
            qe::Renderer renderer;
            const uint8_t px[4] = {255, 255, 255, 255};
            qe::Texture* tiny = qe::Texture::createWithRGBA(px, 1, 1);
            renderer.beginFrame();
            renderer.setDefaultTarget(target ? target->framebuffer() : 0, w, h);
            renderer.clear(0, 0, 0, 1);
            renderer.pushProjection(qe::Rect(0, 0, float(w), float(h)));
            qe::Quad q;
            q.br.x = q.tr.x = 1;
            q.tl.y = q.tr.y = 1;
            renderer.drawQuad(tiny, q);
            renderer.flush();
            renderer.popProjection();
            glFinish();
            rss = qe::peakResidentMegabytes();
            qe::AutoreleasePool::instance().drain();
        }
        std::ofstream(out) << rss << "\n";
        std::_Exit(0);
    }
} bareContextMode;

std::string selfBinary() { return fs::read_symlink("/proc/self/exe").string(); }

std::string gameBinary() {
    if (const char* env = std::getenv("QM_GAME_BINARY")) return env;
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmoor").string();
}

// Runs a program with args (stderr to /dev/null) and extra environment; its exit status. wallMs: from
// the spawn to the exit; startClockMs: the spawn on the steady clock.
int run(const std::vector<std::string>& args, const std::vector<std::string>& env, double* wallMs,
        double* startClockMs = nullptr) {
    std::vector<std::string> argStore = args;
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    auto start = Clock::now();
    if (startClockMs) *startClockMs = std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), envp.data()) == 0) waitpid(pid, &status, 0);
    if (wallMs) *wallMs = msSince(start);
    posix_spawn_file_actions_destroy(&io);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Scratch {
    fs::path dir;
    Scratch() {
        dir = fs::temp_directory_path() / ("qm-bench-startup-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
};

// Runs the game with args in a fresh folder; the parsed report, or a discarded value on failure.
// wallMs: from the spawn to the exit; framesMs: from the spawn to the end of the run's last frame,
// which leaves out the teardown at exit (the report's clock and ours are the machine's monotonic one).
nlohmann::json runGameReport(std::vector<std::string> args, double* wallMs, double* framesMs = nullptr) {
    Scratch scratch;
    std::string report = (scratch.dir / "r.json").string();
    std::vector<std::string> all = {gameBinary(), "--headless", "--writable-dir", (scratch.dir / "data").string(),
                                    "--resources", QM_RESOURCES, "--report", report};
    all.insert(all.end(), args.begin(), args.end());
    double startClockMs = 0;
    if (run(all, {}, wallMs, &startClockMs) != 0) return nlohmann::json::value_t::discarded;
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json r = nlohmann::json::parse(text.str(), nullptr, false);
    if (framesMs) {
        if (r.is_discarded() || !r.contains("frames_end_clock_ms")) return nlohmann::json::value_t::discarded;
        *framesMs = r["frames_end_clock_ms"].get<double>() - startClockMs;
    }
    return r;
}

// The peak resident memory of a bare offscreen context of this size, or a negative value.
double bareContextRssMb(const std::string& size) {
    Scratch scratch;
    std::string out = (scratch.dir / "bare.txt").string();
    if (run({selfBinary()}, {"QM_BENCH_BARE_CONTEXT=" + size, "QM_BENCH_BARE_OUT=" + out}, nullptr) != 0) return -1;
    double rss = -1;
    std::ifstream(out) >> rss;
    return rss;
}

// Every picture of the full tier, decoded on the pool and uploaded, in a fresh context; milliseconds.
double decodeAndUploadHdrMs() {
    auto context = qe::GLContext::createOffscreen();
    if (!context) return -1;
    double ms = 0;
    {
        qe::Renderer renderer;
        qe::Renderer::setCurrent(&renderer);
        std::vector<std::string> pictures;
        for (const char* folder : {"HDR", "HDR/atlas", "particles"})
            for (const auto& e : fs::directory_iterator(fs::path(QM_RESOURCES) / folder))
                if (e.path().extension() == ".png") pictures.push_back(e.path().string());
        std::sort(pictures.begin(), pictures.end());
        qe::TextureCache& cache = qe::TextureCache::getInstance();
        auto start = Clock::now();
        for (const std::string& p : pictures) cache.preload(p);
        for (const std::string& p : pictures) cache.finishPreload(p);
        glFinish();
        ms = msSince(start);
        cache.removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        qe::Renderer::setCurrent(nullptr);
    }
    return ms;
}

void BM_StartUpHdr(benchmark::State& state) {
    qe::setLogLevel(qe::LogLevel::Error);
    const std::vector<std::string> toMenu = {"--frame-size", "2272x1536", "--frames", "63"};
    std::vector<double> drawn, logicOnly, decodeUpload, longest, first, drawnWall, logicWall;
    for (auto _ : state) {
        for (int i = 0; i < 5; ++i) {
            double wall = 0, toMenuMs = 0;
            nlohmann::json r = runGameReport(toMenu, &wall, &toMenuMs);
            if (r.is_discarded() || r["scenes"].size() != 2) {
                state.SkipWithError("the drawn game did not reach the menu");
                return;
            }
            drawn.push_back(toMenuMs);
            drawnWall.push_back(wall);
            longest.push_back(r["longest_frame"]["after_first_ms"].get<double>());
            first.push_back(r["frame_ms"]["max"].get<double>());
            std::vector<std::string> logic = toMenu;
            logic.push_back("--no-render");
            if (runGameReport(logic, &wall, &toMenuMs).is_discarded()) {
                state.SkipWithError("the logic-only game failed");
                return;
            }
            logicOnly.push_back(toMenuMs);
            logicWall.push_back(wall);
            double ms = decodeAndUploadHdrMs();
            if (ms < 0) {
                state.SkipWithError("no offscreen GL context on this machine");
                return;
            }
            decodeUpload.push_back(ms);
        }
        state.SetIterationTime(median(drawn) / 1000.0);
    }
    double budget = median(logicOnly) + median(decodeUpload);
    state.counters["drawn_start_to_menu_ms"] = median(drawn);
    state.counters["longest_frame_after_first_ms"] = median(longest);
    state.counters["longest_frame_ms"] = median(first);
    state.counters["logic_only_start_ms"] = median(logicOnly);
    state.counters["decode_upload_ms"] = median(decodeUpload);
    state.counters["drawn_over_logic_plus_decode"] = budget > 0 ? median(drawn) / budget : 0;
    // Spawn to exit, teardown included, for comparison with the figures above.
    state.counters["drawn_process_wall_ms"] = median(drawnWall);
    state.counters["logic_only_process_wall_ms"] = median(logicWall);
    state.counters["decode_workers"] = static_cast<double>(qe::DecodePool::defaultWorkerCount());
}
BENCHMARK(BM_StartUpHdr)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DrawnLoop(benchmark::State& state, const char* frameSize) {
    qe::setLogLevel(qe::LogLevel::Error);
    nlohmann::json r;
    double bare = -1;
    for (auto _ : state) {
        double wall = 0;
        r = runGameReport({"--frame-size", frameSize, "--autoplay", "--seed", "9", "--frames", "3600"}, &wall);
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
        bare = bareContextRssMb(frameSize);
        state.SetIterationTime(wall / 1000.0);
    }
    double peak = r["peak_rss_mb"].get<double>();
    state.counters["peak_rss_mb"] = peak;
    state.counters["bare_context_rss_mb"] = bare;
    state.counters["rss_above_bare_mb"] = bare >= 0 ? peak - bare : -1;
    state.counters["longest_frame_after_first_ms"] = r["longest_frame"]["after_first_ms"].get<double>();
    state.counters["longest_present_ms"] = r["present_ms"]["max"].get<double>();
    state.counters["draw_calls_mean"] = r["draw_calls"]["mean"].get<double>();
    state.counters["draw_calls_max"] = r["draw_calls"]["max"].get<double>();
}
BENCHMARK_CAPTURE(BM_DrawnLoop, HDR, "2272x1536")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawnLoop, SD, "568x384")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

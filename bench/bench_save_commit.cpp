// The game's save as the result scene makes it: one death more, then saveGameState (one commit of
// the whole state with ten run records, about 60 keys), on a real save.db in a fresh folder under
// QM_BENCH_DIR (default /tmp). Every 16 pages of log the commit also folds the log into the file
// (the bound that keeps a nearly full disk from filling up with it); the counter gives the largest
// -wal seen after a save, which stays within the 64 KB limit and one commit.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GlobalManager.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"

namespace {

void BM_SaveAfterADeath(benchmark::State& state) {
    const char* base = std::getenv("QM_BENCH_DIR");
    std::string tmpl = std::string(base ? base : "/tmp") + "/qm-bench-save-XXXXXX";
    const std::string dir = std::string(mkdtemp(tmpl.data())) + "/";
    qe::FileUtils::getInstance().setWritablePath(dir);
    qe::KeyValueStore::resetInstance();
    GlobalManager::resetForTests();
    GlobalManager* gm = GlobalManager::getInstance();
    for (int i = 0; i < 10; ++i) gm->addRunRecord(RunRecord{100 - i, i, 1, 1700000000 + i, i + 1});
    gm->saveGameState();
    double largestLog = 0;
    for (auto _ : state) {
        gm->killPlayer();
        benchmark::DoNotOptimize(gm->saveGameState());
        std::error_code ec;
        auto wal = std::filesystem::file_size(dir + "save.db-wal", ec);
        largestLog = std::max(largestLog, ec ? 0.0 : double(wal));
    }
    state.counters["largest_wal_bytes"] = largestLog;
    qe::KeyValueStore::resetInstance();
    GlobalManager::resetForTests();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAfterADeath)->Unit(benchmark::kMicrosecond);

}  // namespace

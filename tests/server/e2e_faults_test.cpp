// Killing on the way: a stand-alone verifier killed with SIGKILL in the middle of a playback, and
// the service killed with SIGKILL while runs stream in. After restarts every run the service accepted
// is verified exactly once: each player's dead count is the number of their distinct runs, their
// score their best, no run is left pending, and the boards hold nothing else.
#include <gtest/gtest.h>

#include <csignal>
#include <atomic>
#include <map>
#include <thread>

#include "tests/server/e2e_support.h"
#include "tests/server/records_process.h"
#include "tests/server/verify_forge.h"

namespace {

using namespace e2etest;
using namespace verifytest;
using records_test::RecordsProcess;
using records_test::TempFolder;

struct PlayerRuns {
    Registered player;
    std::vector<std::string> files;
    std::vector<long long> ids;  // 0 until the service answers 202
};

// Real runs of the game, dealt out to fresh players in turn.
std::vector<PlayerRuns> dealRuns(const RecordsProcess& service, const TempFolder& dir, std::vector<int> seeds,
                                 size_t players) {
    std::vector<std::vector<std::string>> recorded(seeds.size());
    std::vector<std::thread> sessions;
    for (size_t i = 0; i < seeds.size(); ++i)
        sessions.emplace_back([&, i] {
            recorded[i] = recordAutoplay(dir.file("rec-" + std::to_string(i)), seeds[i], 60000);
        });
    for (std::thread& t : sessions) t.join();
    std::vector<PlayerRuns> out(players);
    for (PlayerRuns& p : out) p.player = registerPlayer(service);
    size_t next = 0;
    for (const auto& files : recorded)
        for (const std::string& f : files) out[next++ % players].files.push_back(readBytes(f));
    for (PlayerRuns& p : out) p.ids.assign(p.files.size(), 0);
    return out;
}

// Sends every run not yet answered; retries of a run already stored get its first id back.
void submitMissing(const RecordsProcess& service, PlayerRuns& p) {
    for (size_t i = 0; i < p.files.size(); ++i) {
        if (p.ids[i] != 0) continue;
        const Submitted s = submit(service, p.player.token, p.files[i]);
        ASSERT_EQ(s.status, 202) << s.error;
        p.ids[i] = s.id;
    }
}

// Every accepted run verified once: the boards say exactly what the runs do, and hold no one else.
void expectEachRunCountedOnce(const RecordsProcess& service, const std::vector<PlayerRuns>& all) {
    size_t total = 0;
    for (const PlayerRuns& p : all) {
        long long best = 0;
        for (size_t i = 0; i < p.files.size(); ++i) {
            const nlohmann::json v = waitForVerdict(service, p.ids[i], std::chrono::seconds(120));
            EXPECT_EQ(v.value("status", ""), "verified") << "run " << p.ids[i] << ": " << v.dump();
            best = std::max(best, headerNumber(p.files[i], "score"));
        }
        EXPECT_EQ(ownValue(service, "dead", p.player.token), (long long)p.files.size()) << p.player.name;
        EXPECT_EQ(ownValue(service, "score", p.player.token), best) << p.player.name;
        total += p.files.size();
    }
    const nlohmann::json dead = board(service, "dead");
    EXPECT_EQ(dead.size(), all.size()) << dead.dump();
    long long counted = 0;
    for (const nlohmann::json& e : dead) counted += e.value("value", 0LL);
    EXPECT_EQ(counted, (long long)total);
}

// Alive and not a zombie waiting for its new parent to reap it.
bool running(pid_t pid) {
    const std::string stat = readBytes("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST(EndToEndFaults, AVerifierKilledMidPlaybackLeavesEveryRunVerifiedOnce) {
    TempFolder dir;
    PrivateDatabase database(dir);
    const std::string db = database.url();
    RecordsProcess service({"--verifiers", "0"}, db);
    ASSERT_TRUE(service.listening()) << service.log();
    // First in the queue, a run that would play for ever: the first verifier is surely killed in it.
    const Registered hostile = registerPlayer(service);
    const Submitted endlessRun = submit(service, hostile.token, endless(goldenRun()));
    ASSERT_EQ(endlessRun.status, 202);
    std::vector<PlayerRuns> all = dealRuns(service, dir, {31}, 3);
    for (PlayerRuns& p : all) submitMissing(service, p);

    std::vector<pid_t> playing;
    {
        VerifierProcess first(db, dir.file("first.log"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (playing.empty() && std::chrono::steady_clock::now() < until) playing = first.children();
        ASSERT_FALSE(playing.empty()) << "the verifier never started a playback: " << readBytes(dir.file("first.log"));
        first.kill9();
    }
    // The playback went with its verifier, and its run was left without a verdict.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (pid_t pid : playing) EXPECT_FALSE(running(pid)) << "playback " << pid << " outlived its verifier";
    size_t pending = 0;
    for (const PlayerRuns& p : all)
        for (long long id : p.ids) pending += runState(service, id).value("status", "") == "pending";
    EXPECT_GE(pending, 1u);

    // A second verifier with a tight CPU bound: a genuine run needs a few hundredths of a second.
    VerifierProcess second(db, dir.file("second.log"), {"--verify-cpu", "1"});
    expectEachRunCountedOnce(service, all);
    // Its second claim stops it at the CPU bound, and refuses it.
    const nlohmann::json stopped = waitForVerdict(service, endlessRun.id, std::chrono::seconds(60));
    EXPECT_EQ(stopped.value("reason", ""), "damaged") << stopped.dump();
    EXPECT_EQ(ownValue(service, "dead", hostile.token), 0);
    second.stop();
    for (const char* log : {"first.log", "second.log"})
        for (const PlayerRuns& p : all)
            EXPECT_EQ(readBytes(dir.file(log)).find(p.player.token), std::string::npos) << log;
}

TEST(EndToEndFaults, TheServiceKilledUnderLoadVerifiesEveryAcceptedRunOnce) {
    TempFolder dir;
    PrivateDatabase database(dir);
    const std::string db = database.url();
    const std::vector<std::string> flags = {"--rate-limit", "100000", "--verify-wall", "5", "--verify-lease", "6"};
    auto service = std::make_unique<RecordsProcess>(flags, db);
    ASSERT_TRUE(service->listening()) << service->log();
    std::vector<PlayerRuns> all = dealRuns(*service, dir, {41, 42}, 4);

    // A client writing to the killed service gets EPIPE, not the signal that would end this process.
    struct IgnorePipe {
        void (*was)(int) = signal(SIGPIPE, SIG_IGN);
        ~IgnorePipe() { signal(SIGPIPE, was); }
    } ignorePipe;
    // Each player streams their runs; the service dies under them once a few have been accepted and
    // its verifiers are playing one back.
    std::atomic<int> accepted{0};
    std::vector<std::thread> clients;
    for (PlayerRuns& p : all)
        clients.emplace_back([&service, &p, &accepted] {
            for (size_t i = 0; i < p.files.size(); ++i) {
                const Submitted s = submit(*service, p.player.token, p.files[i]);
                if (s.status != 202) return;  // the service is gone: the rest wait for it
                p.ids[i] = s.id;
                ++accepted;
            }
        });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool playing = false;
    while (!playing && std::chrono::steady_clock::now() < until) {
        playing = accepted >= 6 && !childrenOf(service->pid()).empty();
        if (!playing) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    service->kill9();
    EXPECT_TRUE(playing) << "killed with no playback under way";
    for (std::thread& t : clients) t.join();
    int answered = 0;
    for (const PlayerRuns& p : all)
        for (long long id : p.ids) answered += id != 0;
    ASSERT_GE(answered, 6);

    service = std::make_unique<RecordsProcess>(flags, db);
    ASSERT_TRUE(service->listening()) << service->log();
    const std::vector<PlayerRuns> before = all;
    for (PlayerRuns& p : all) submitMissing(*service, p);
    // A run answered before the kill keeps its id.
    for (size_t k = 0; k < all.size(); ++k)
        for (size_t i = 0; i < all[k].ids.size(); ++i)
            if (before[k].ids[i] != 0) EXPECT_EQ(all[k].ids[i], before[k].ids[i]);
    expectEachRunCountedOnce(*service, all);
}

}  // namespace

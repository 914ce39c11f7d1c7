// The records service end to end: the real game binary records a run with autoplay, a player
// registers and submits it through HTTP, the service's verifiers play it back with the real game, and
// both boards show it; altered and broken copies are refused with their reasons and change no board;
// the same run counts once, whoever sends it again.
#include <gtest/gtest.h>

#include "tests/server/e2e_support.h"
#include "tests/server/records_process.h"
#include "tests/server/verify_forge.h"

namespace {

using namespace e2etest;
using namespace verifytest;
using records_test::RecordsProcess;
using records_test::TempFolder;

// One real run of the game, recorded by a short autoplay session.
std::string recordedRun(const TempFolder& dir, int seed) {
    std::vector<std::string> runs = recordAutoplay(dir.file("rec"), seed, 12000);
    EXPECT_FALSE(runs.empty()) << "the autoplay session recorded no run";
    return runs.empty() ? std::string() : readBytes(runs.front());
}

nlohmann::json allBoards(const RecordsProcess& service) {
    nlohmann::json all;
    for (const char* which : {"score", "dead"})
        for (const char* window : {"day", "week", "all"}) all[which][window] = board(service, which, window);
    return all;
}

bool boardShows(const nlohmann::json& entries, const std::string& name, long long value) {
    for (const nlohmann::json& e : entries)
        if (e.value("name", "") == name && e.value("value", -1LL) == value) return true;
    return false;
}

TEST(EndToEnd, ARecordedRunReachesBothBoardsOnceWhoeverSendsItAgain) {
    TempFolder dir;
    PrivateDatabase db(dir);
    RecordsProcess service({}, db.url());
    ASSERT_TRUE(service.listening()) << service.log();
    const std::string run = recordedRun(dir, 21);
    ASSERT_FALSE(run.empty());
    const long long score = headerNumber(run, "score");
    ASSERT_GT(score, 0) << "a run that scored shows on the score board";

    const Registered player = registerPlayer(service);
    ASSERT_FALSE(player.token.empty());
    const Submitted first = submit(service, player.token, run);
    ASSERT_EQ(first.status, 202) << first.error;
    const nlohmann::json verdict = waitForVerdict(service, first.id);
    ASSERT_EQ(verdict.value("status", ""), "verified") << verdict.dump();
    EXPECT_EQ(verdict.value("score", -1LL), score);
    EXPECT_TRUE(verdict.contains("ranks") && verdict["ranks"].value("score", 0LL) >= 1) << verdict.dump();
    EXPECT_EQ(ownValue(service, "score", player.token), score);
    EXPECT_EQ(ownValue(service, "dead", player.token), 1);
    for (const char* window : {"day", "week", "all"}) {
        EXPECT_TRUE(boardShows(board(service, "score", window), player.name, score)) << window;
        EXPECT_TRUE(boardShows(board(service, "dead", window), player.name, 1)) << window;
    }
    const nlohmann::json boardsBefore = allBoards(service);

    // A retried upload is the same run: the same id, counted once.
    const Submitted again = submit(service, player.token, run);
    ASSERT_EQ(again.status, 202);
    EXPECT_EQ(again.id, first.id);
    // Anyone else sending it, even with another build and time in its header, sends a duplicate.
    const Registered other = registerPlayer(service);
    const std::string restamped = withHeader(withHeader(run, "at", "1700000000"), "build", "elsewhere");
    for (const std::string& copy : {run, restamped}) {
        const Submitted theirs = submit(service, other.token, copy);
        ASSERT_EQ(theirs.status, 202);
        EXPECT_NE(theirs.id, first.id);
        const nlohmann::json refused = waitForVerdict(service, theirs.id);
        EXPECT_EQ(refused.value("status", ""), "refused");
        EXPECT_EQ(refused.value("reason", ""), "duplicate");
    }
    EXPECT_EQ(ownValue(service, "dead", player.token), 1);
    EXPECT_EQ(ownValue(service, "dead", other.token), 0);
    EXPECT_EQ(ownValue(service, "score", other.token), 0);
    EXPECT_EQ(allBoards(service), boardsBefore);
}

TEST(EndToEnd, AlteredAndBrokenRunsAreRefusedAndChangeNoBoard) {
    TempFolder dir;
    PrivateDatabase db(dir);
    RecordsProcess service({}, db.url());
    ASSERT_TRUE(service.listening()) << service.log();
    // Two runs of one session: the first sent honestly, the second never sent as it was played.
    const std::vector<std::string> files = recordAutoplay(dir.file("rec"), 22, 30000);
    ASSERT_GE(files.size(), 2u) << "the autoplay session recorded too few runs";
    const std::string run = readBytes(files[0]), unsent = readBytes(files[1]);
    // An honest run first, so that the boards have something to keep.
    const Registered honest = registerPlayer(service);
    const Submitted ok = submit(service, honest.token, run);
    ASSERT_EQ(ok.status, 202);
    ASSERT_EQ(waitForVerdict(service, ok.id).value("status", ""), "verified");
    const nlohmann::json boardsBefore = allBoards(service);

    const Registered cheat = registerPlayer(service);
    struct Case {
        const char* name;
        std::string file;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"a higher score claimed", withHeader(run, "score", std::to_string(headerNumber(run, "score") + 5)), 202,
         "score_mismatch"},
        {"one touch moved", withTouchMoved(unsent), 202, "digest_diverged"},
        // Someone else's run, however altered, still claims their play.
        {"someone else's run with one touch moved", withTouchMoved(run), 202, "duplicate"},
        {"truncated", run.substr(0, run.size() * 2 / 3), 202, "damaged"},
        {"another gameplay version", withVersion(run, 2), 202, "gameplay_version"},
        {"a 5 MB body", std::string(5 << 20, 'Q'), 413, "too_large"},
    };
    for (const Case& c : cases) {
        const Submitted s = submit(service, cheat.token, c.file);
        ASSERT_EQ(s.status, c.status) << c.name << ": " << s.error;
        if (c.status != 202) {
            EXPECT_EQ(s.error, c.reason) << c.name;
            continue;
        }
        const nlohmann::json verdict = waitForVerdict(service, s.id);
        EXPECT_EQ(verdict.value("status", ""), "refused") << c.name << ": " << verdict.dump();
        EXPECT_EQ(verdict.value("reason", ""), c.reason) << c.name;
        EXPECT_FALSE(verdict.contains("ranks")) << c.name;
    }
    EXPECT_EQ(ownValue(service, "dead", cheat.token), 0);
    EXPECT_EQ(ownValue(service, "score", cheat.token), 0);
    EXPECT_EQ(ownValue(service, "dead", honest.token), 1);
    EXPECT_EQ(allBoards(service), boardsBefore);
    EXPECT_EQ(service.log().find(cheat.token), std::string::npos) << "a token reached the log";
}

}  // namespace

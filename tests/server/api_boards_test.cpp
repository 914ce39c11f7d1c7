// Reading the boards through the real service: top entries by rank with names and values, limit,
// the three windows, around=me (which alone needs a token), and a verified run's ranks. The
// verifiers are off and the verdicts are given to the store directly: this is about how the API
// reads boards; playing runs back is the verifiers' and their tests'.
#include <gtest/gtest.h>

#include <ctime>

#include "tests/server/api_support.h"

namespace {

using namespace apitest;

struct Fixture {
    OwnService own{{"--verifiers", "0", "--rate-limit", "1000"}};
    records_test::RecordsProcess& service = own.process;
    std::unique_ptr<httplib::Client> client = service.client();
    std::unique_ptr<records::Store> store = records::openStore(service.database());
    const int base = 1000000;
    std::vector<NewPlayer> players;

    long long run(const NewPlayer& p, int score) {
        static int serial = 0;
        const long long id = submit(*client, p.token, variant("seed", std::to_string(base + ++serial)));
        EXPECT_GT(id, 0);
        verify(*store, id, score, 100);
        return id;
    }
};

TEST(ApiBoards, TopEntriesLimitWindowsAndAroundMe) {
    Fixture f;
    ASSERT_TRUE(f.service.listening()) << f.service.log();
    // Twelve players, the score falling with their number; 4 and 5 tie, and 4's run came first.
    for (int i = 0; i < 12; ++i) f.players.push_back(registerPlayer(*f.client));
    for (int i = 0; i < 12; ++i) f.run(f.players[i], f.base - (i == 5 ? 4 : i) * 10);
    // Player 7 dies five times; its best stays its first.
    for (int extra = 0; extra < 4; ++extra) f.run(f.players[7], f.base - 500);

    for (const char* window : {"day", "week", "all"}) {
        SCOPED_TRACE(window);
        const nlohmann::json top = board(*f.client, "score", std::string("window=") + window);
        ASSERT_EQ(top.size(), 10u) << top.dump();
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(top[i]["rank"], i + 1);
            EXPECT_EQ(top[i]["name"], f.players[i].name);
            EXPECT_EQ(top[i]["value"], f.base - (i == 5 ? 4 : i) * 10);
        }
    }
    EXPECT_EQ(board(*f.client, "score", "limit=3").size(), 3u);
    EXPECT_GE(board(*f.client, "score", "limit=100").size(), 12u);

    // Around player 7: two above, two below, itself in the middle.
    const httplib::Result around = f.client->Get("/v1/boards/score?around=me&limit=5", bearer(f.players[7].token));
    const nlohmann::json near = body(around).value("entries", nlohmann::json::array());
    ASSERT_EQ(near.size(), 5u) << (around ? around->body : "");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(near[i]["rank"], 6 + i);
        EXPECT_EQ(near[i]["name"], f.players[5 + i].name);
    }
    const httplib::Result dead = f.client->Get("/v1/boards/dead?around=me&limit=1", bearer(f.players[7].token));
    const nlohmann::json mine = body(dead).value("entries", nlohmann::json::array());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["value"], 5);
    EXPECT_EQ(mine[0]["name"], f.players[7].name);

    // A verified run answers the player's ranks on both boards of all time.
    const long long id = f.run(f.players[0], f.base + 5);
    const nlohmann::json status = runStatus(*f.client, id);
    EXPECT_EQ(status.value("status", ""), "verified");
    EXPECT_EQ(status.value("score", 0), f.base + 5);
    EXPECT_EQ(status["ranks"]["score"], 1);
    EXPECT_GE(status["ranks"]["dead"].get<int>(), 1);
}

// Windows follow the time the service accepted a run: runs accepted last week and before today are
// put in the store with those times (the API would stamp them now), and the API's windows sort them.
TEST(ApiBoards, WindowsUseTheTimeTheRunWasAccepted) {
    Fixture f;
    ASSERT_TRUE(f.service.listening()) << f.service.log();
    const int64_t now = std::time(nullptr);
    const int64_t dayStart = records::windowStart(records::Window::Day, now);
    const int64_t weekStart = records::windowStart(records::Window::Week, now);
    struct Case {
        int64_t acceptedAt;
        int score;
    };
    const Case cases[] = {{now, 30}, {dayStart - 1, 20}, {weekStart - 1, 10}};
    for (const Case& c : cases) {
        const NewPlayer p = registerPlayer(*f.client);
        f.players.push_back(p);
        records::NewRun run;
        run.playerId = p.id;
        run.runHash = "window-test-" + std::to_string(c.acceptedAt);
        run.file = "not played back here";
        run.acceptedAt = c.acceptedAt;
        run.claimedScore = c.score;
        int64_t id = 0;
        ASSERT_EQ(f.store->submitRun(run, id), records::Store::Submitted::Queued);
        verify(*f.store, id, c.score, 100);
    }
    auto names = [&](const std::string& window) {
        std::vector<std::string> out;
        for (const auto& e : board(*f.client, "score", "window=" + window)) out.push_back(e["name"]);
        return out;
    };
    const std::string today = f.players[0].name, earlier = f.players[1].name, lastWeek = f.players[2].name;
    EXPECT_EQ(names("all"), (std::vector<std::string>{today, earlier, lastWeek}));
    EXPECT_EQ(names("day"), (std::vector<std::string>{today}));
    // Before today is this week unless today is Monday.
    const std::vector<std::string> week =
        dayStart > weekStart ? std::vector<std::string>{today, earlier} : std::vector<std::string>{today};
    EXPECT_EQ(names("week"), week);
}

TEST(ApiBoards, BadQueriesAndAroundMeWithoutAToken) {
    records_test::RecordsProcess service({"--verifiers", "0", "--rate-limit", "1000"});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    for (const char* query : {"window=month", "window=", "limit=0", "limit=101", "limit=-1", "limit=1e2",
                              "limit=abc", "limit=99999999999", "around=you", "window=day%27%3B--"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(errorMismatch(client->Get((std::string("/v1/boards/score?") + query).c_str()), 400, "bad_request"), "");
    }
    EXPECT_EQ(errorMismatch(client->Get("/v1/boards/dead?around=me"), 401, "unauthorized"), "");
    // A player without runs has no neighbours.
    const NewPlayer p = registerPlayer(*client);
    const httplib::Result r = client->Get("/v1/boards/score?around=me", bearer(p.token));
    ASSERT_TRUE(r && r->status == 200);
    EXPECT_TRUE(body(r)["entries"].empty());
}

}  // namespace

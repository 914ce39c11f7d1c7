// Runs through the real service: a file is answered 202 with an id whose status says pending until a
// verifier decides; what can be told at once (damaged, another gameplay version, a starting state
// outside the catalogue) is refused at once with its reason; a body over 4 MB is 413 and stored
// nowhere; the same run again is its first id for its player and a duplicate for anyone else.
#include <gtest/gtest.h>

#include "tests/server/api_support.h"
#include "tests/server/verify_forge.h"

namespace {

using namespace apitest;

TEST(ApiRuns, AFileIsQueuedOnceAndADuplicateIsRefused) {
    OwnService own({"--verifiers", "0"});
    records_test::RecordsProcess& service = own.process;
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    const NewPlayer first = registerPlayer(*client), second = registerPlayer(*client);
    const std::string run = verifytest::goldenRun();

    const long long id = submit(*client, first.token, run);
    ASSERT_GT(id, 0);
    const nlohmann::json pending = runStatus(*client, id);
    EXPECT_EQ(pending.value("status", ""), "pending") << pending.dump();
    EXPECT_EQ(pending.value("score", -1), int(verifytest::headerNumber(run, "score")));
    EXPECT_TRUE(pending["reason"].is_null());

    // A retried upload, even from another build at another time, is the same run.
    const std::string again = verifytest::withHeader(verifytest::withHeader(run, "at", "12345"), "build", "other");
    EXPECT_EQ(submit(*client, first.token, again), id);

    // Someone else's copy is a duplicate, however its header is dressed: lines that change nothing of
    // what is played (the build, the time, the screen, a key the game ignores) leave it the same run.
    const std::string dressed[] = {again, verifytest::withHeader(run, "screen", "2273x1536"),
                                   verifytest::withHeader(run, "mine", "yes")};
    for (const std::string& copyFile : dressed) {
        const long long copy = submit(*client, second.token, copyFile);
        ASSERT_GT(copy, 0);
        EXPECT_NE(copy, id);
        const nlohmann::json refused = runStatus(*client, copy);
        EXPECT_EQ(refused.value("status", ""), "refused");
        EXPECT_EQ(refused.value("reason", ""), "duplicate");
    }
}

TEST(ApiRuns, WhatCanBeToldAtOnceIsRefusedAtOnce) {
    OwnService own({"--verifiers", "0", "--rate-limit", "1000"});
    records_test::RecordsProcess& service = own.process;
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    const NewPlayer p = registerPlayer(*client);
    const std::string golden = verifytest::goldenRun();
    struct Case {
        const char* label;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"truncated", golden.substr(0, golden.size() / 2), "damaged"},
        {"one byte flipped", [&] { std::string f = golden; f[f.size() / 2] ^= 0x20; return f; }(), "damaged"},
        {"not a replay", std::string(5000, 'x'), "damaged"},
        {"empty", "", "damaged"},
        {"another gameplay version", verifytest::withVersion(golden, 99), "gameplay_version"},
        {"a pillow the catalogue lacks", verifytest::withHeader(golden, "pillow", "7"), "start_state"},
        {"a push motor that is not a number", verifytest::withHeader(golden, "push", "x"), "start_state"},
        {"no score", verifytest::withHeader(golden, "score", ""), "damaged"},
    };
    long long lastId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const long long id = submit(*client, p.token, c.file);
        lastId = id;
        ASSERT_GT(id, 0);
        const nlohmann::json status = runStatus(*client, id);
        EXPECT_EQ(status.value("status", ""), "refused") << status.dump();
        EXPECT_EQ(status.value("reason", ""), c.reason);
    }

    // Over 4 MB: 413 at once, read to the end so the client hears it, and no run is made.
    std::string huge = golden;
    huge.resize(5 * 1024 * 1024, '\0');
    const httplib::Result r = client->Post("/v1/runs", bearer(p.token), huge, "application/octet-stream");
    EXPECT_EQ(errorMismatch(r, 413, "too_large"), "");
    const long long next = submit(*client, p.token, cases[0].file);
    EXPECT_EQ(next, lastId + 1) << "the 413 made a run";
}

TEST(ApiRuns, SubmittingNeedsAPlayerAndUnknownRunsAreNotFound) {
    records_test::RecordsProcess service({"--verifiers", "0"});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    const std::string golden = verifytest::goldenRun();
    const httplib::Headers cases[] = {
        {},
        {{"Authorization", "Bearer " + std::string(64, 'a')}},   // the shape of a token, but no player's
        {{"Authorization", "Bearer short"}},
        {{"Authorization", "Basic dXNlcjpwYXNz"}},
        {{"Authorization", "bearer " + std::string(64, 'a')}},
    };
    for (const httplib::Headers& h : cases) {
        SCOPED_TRACE(h.empty() ? "none" : h.begin()->second);
        const httplib::Result r = client->Post("/v1/runs", h, golden, "application/octet-stream");
        EXPECT_EQ(errorMismatch(r, 401, "unauthorized"), "");
        EXPECT_EQ(r ? r->get_header_value("WWW-Authenticate") : "", "Bearer");
    }
    for (const char* path : {"/v1/runs/999999999999", "/v1/runs/abc", "/v1/runs/-1",
                             "/v1/runs/99999999999999999999999"})
        EXPECT_EQ(errorMismatch(client->Get(path), 404, "not_found"), "") << path;
}

}  // namespace

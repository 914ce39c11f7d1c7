// A run that the browser build recorded verifies on the native service: the web stage of the test
// script copies one autoplay run out of the page's file system and names it in QM_BROWSER_REPLAY.
// Without that file (any other run of the tests) there is nothing to check, and the test says so.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/server/e2e_support.h"
#include "tests/server/records_process.h"
#include "tests/server/verify_forge.h"

namespace {

TEST(EndToEndBrowser, ARunRecordedInTheBrowserVerifiesOnTheNativeService) {
    const char* path = std::getenv("QM_BROWSER_REPLAY");
    if (!path || !*path) GTEST_SKIP() << "QM_BROWSER_REPLAY names no run recorded by the browser build";
    const std::string run = verifytest::readBytes(path);
    ASSERT_FALSE(run.empty()) << path << " is missing or empty";
    ASSERT_EQ(verifytest::decoded(run).value("platform"), "web") << path << " was not recorded by the browser build";

    records_test::RecordsProcess service;
    ASSERT_TRUE(service.listening()) << service.log();
    const e2etest::Registered player = e2etest::registerPlayer(service);
    const e2etest::Submitted sent = e2etest::submit(service, player.token, run);
    ASSERT_EQ(sent.status, 202) << sent.error;
    const nlohmann::json verdict = e2etest::waitForVerdict(service, sent.id);
    EXPECT_EQ(verdict.value("status", ""), "verified") << verdict.dump();
    EXPECT_EQ(verdict.value("score", -1LL), verifytest::headerNumber(run, "score"));
    EXPECT_EQ(e2etest::ownValue(service, "dead", player.token), 1);
}

}  // namespace

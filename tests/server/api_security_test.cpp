// The service's guards through the real binary: rate limits per address and per token (429 with
// Retry-After), cross-origin answers only for the configured origins, and the command line: bad
// flags and an unknown --user are refused before anything is opened.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <optional>
#include <thread>

#include "tests/server/api_support.h"
#include "tests/server/verify_forge.h"

namespace {

using namespace apitest;

// Sends n board reads as fast as one client can; the number answered 200, and the last 429.
int burst(httplib::Client& client, int n, const httplib::Headers& headers, std::optional<httplib::Response>* limited) {
    int ok = 0;
    for (int i = 0; i < n; ++i) {
        httplib::Result r = client.Get("/v1/boards/score", headers);
        if (r && r->status == 200) ++ok;
        else if (r && r->status == 429 && limited) *limited = *r;
    }
    return ok;
}

TEST(ApiSecurity, RateLimitAnswers429WithRetryAfter) {
    records_test::RecordsProcess service({"--verifiers", "0", "--rate-limit", "10"});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    std::optional<httplib::Response> limited;
    // The bucket holds two seconds' worth: the first 20 pass however slow the machine, 200 cannot.
    const int ok = burst(*client, 200, {}, &limited);
    EXPECT_GE(ok, 20);
    EXPECT_LT(ok, 200);
    ASSERT_TRUE(limited.has_value());
    EXPECT_EQ(limited->status, 429);
    EXPECT_EQ(nlohmann::json::parse(limited->body).value("error", ""), "rate_limited");
    const int retry = std::atoi(limited->get_header_value("Retry-After").c_str());
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 2);
    std::this_thread::sleep_for(std::chrono::seconds(retry));
    EXPECT_GE(burst(*client, 5, {}, nullptr), 5) << "the bucket refills";
}

// Buckets are per address and per token: another address is not held back by the first, while one
// token is held back on every address it comes from.
TEST(ApiSecurity, AddressesHaveBucketsOfTheirOwnAndATokenHasOne) {
    records_test::RecordsProcess service({"--verifiers", "0", "--rate-limit", "5"});
    ASSERT_TRUE(service.listening()) << service.log();
    const NewPlayer p = registerPlayer(*service.client());
    auto statusFrom = [&](const std::string& from, const std::string& headers) {
        const std::string get = "GET /v1/boards/score HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + headers + "\r\n";
        return rawExchange(service.port(), get, std::chrono::seconds(10), {}, from).status;
    };
    auto exhaust = [&](const std::string& from, const std::string& headers) {
        for (int i = 0; i < 100; ++i)
            if (statusFrom(from, headers) == 429) return true;
        return false;
    };
    ASSERT_TRUE(exhaust("127.0.0.1", ""));
    EXPECT_EQ(statusFrom("127.0.0.2", ""), 200) << "another address has a bucket of its own";
    const std::string auth = "Authorization: Bearer " + p.token + "\r\n";
    ASSERT_TRUE(exhaust("127.0.0.3", auth));
    EXPECT_EQ(statusFrom("127.0.0.4", ""), 200);
    EXPECT_EQ(statusFrom("127.0.0.4", auth), 429) << "the token's bucket is empty wherever it comes from";
}

TEST(ApiSecurity, DefaultLimitAllowsTenASecondAndTheFlagRaisesIt) {
    struct Case {
        std::vector<std::string> args;
        int perSecondAtLeast;
    };
    for (const Case& c : {Case{{}, 10}, Case{{"--rate-limit", "200"}, 200}}) {
        records_test::RecordsProcess service(c.args);
        ASSERT_TRUE(service.listening()) << service.log();
        auto client = service.client();
        // Three seconds at the rate allowed, paced; none is refused.
        const auto start = std::chrono::steady_clock::now();
        int refused = 0;
        for (int i = 0; i < 3 * c.perSecondAtLeast; ++i) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * i / c.perSecondAtLeast));
            const httplib::Result r = client->Get("/v1/boards/dead");
            if (!r || r->status != 200) ++refused;
        }
        EXPECT_EQ(refused, 0) << c.perSecondAtLeast << " a second";
    }
}

TEST(ApiSecurity, CrossOriginOnlyForConfiguredOrigins) {
    const std::string allowed = "https://play.example";
    records_test::RecordsProcess service({"--verifiers", "0", "--allow-origin", allowed});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    auto preflight = [&](const std::string& origin) {
        return client->Options("/v1/runs", {{"Origin", origin}, {"Access-Control-Request-Method", "POST"},
                                            {"Access-Control-Request-Headers", "authorization"}});
    };
    const httplib::Result good = preflight(allowed);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 204);
    EXPECT_EQ(good->get_header_value("Access-Control-Allow-Origin"), allowed);
    EXPECT_NE(good->get_header_value("Access-Control-Allow-Methods").find("POST"), std::string::npos);
    EXPECT_NE(good->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    EXPECT_EQ(errorMismatch(preflight("https://evil.example"), 403, "origin_not_allowed"), "");

    for (const std::string& origin : {allowed, std::string("https://evil.example"), std::string("null")}) {
        const httplib::Result r = client->Get("/v1/boards/score", {{"Origin", origin}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), origin == allowed ? allowed : "") << origin;
    }
}

TEST(ApiSecurity, CommandLineRefusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* words;
    };
    const Case cases[] = {
        {{"--help"}, 0, "--allow-origin ORIGIN"},
        {{"--user", "no-such-user-qm"}, 2, "there is no user no-such-user-qm"},
        {{"--listen", "127.0.0.1"}, 2, "--listen takes HOST:PORT"},
        {{"--listen", "127.0.0.1:70000"}, 2, "--listen takes HOST:PORT"},
        {{"--verifiers", "-1"}, 2, "--verifiers takes"},
        {{"--rate-limit", "0"}, 2, "--rate-limit takes"},
        {{"--game", "/nonexistent/quillmoor"}, 2, "is not a program"},
        {{"--verify-only", "--verifiers", "0"}, 2, "needs at least one verifier"},
        {{"--frobnicate"}, 2, "unknown option --frobnicate"},
        {{"--database"}, 2, "--database needs a value"},
        // Nothing listens on port 1: the database cannot be opened, and its secrets stay out of the log.
        {{"--database", "postgresql://player:s3cret@127.0.0.1:1/records?password=s3cret"}, 3,
         "cannot open the database postgresql://127.0.0.1:1/records:"},
    };
    records_test::TempFolder folder;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--database", folder.file("r.db")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const records_test::Outcome out = records_test::runRecords(args);
        EXPECT_EQ(out.status, c.status) << c.args[0] << "\n" << out.output;
        EXPECT_NE(out.output.find(c.words), std::string::npos) << out.output;
        EXPECT_EQ(out.output.find("listening"), std::string::npos);
        EXPECT_EQ(out.output.find("s3cret"), std::string::npos) << out.output;
    }
}

// The real drop: as root, the service serves as nobody, and the database it made is nobody's to write.
TEST(ApiSecurity, UserDropsPrivilegesOnceOpen) {
    if (geteuid() != 0) GTEST_SKIP() << "dropping privileges needs root";
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    records_test::TempFolder folder;
    ASSERT_EQ(chown(folder.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    e2etest::PrivateDatabase database(folder);
    records_test::RecordsProcess service({"--verifiers", "1", "--user", "nobody"}, database.url());
    ASSERT_TRUE(service.listening()) << service.log();
    std::ifstream procStatus("/proc/" + std::to_string(service.pid()) + "/status");
    std::string line, uids;
    while (std::getline(procStatus, line))
        if (line.rfind("Uid:", 0) == 0) uids = line;
    std::istringstream fields(uids.substr(4));
    for (int i = 0; i < 4; ++i) {  // real, effective, saved and file-system ids
        long id = -1;
        fields >> id;
        EXPECT_EQ(id, long(nobody->pw_uid)) << uids;
    }
    // It writes, through the connections opened before the drop and the verifier's opened after it,
    // and its verifier plays a run back as nobody.
    auto client = service.client();
    const NewPlayer p = registerPlayer(*client);
    const long long id = submit(*client, p.token, verifytest::goldenRun());
    ASSERT_GT(id, 0);
    std::string status;
    for (int i = 0; i < 600 && (status.empty() || status == "pending"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status = runStatus(*client, id).value("status", "");
    }
    EXPECT_EQ(status, "verified") << runStatus(*client, id).dump() << service.log();
    EXPECT_EQ(service.stop(), 0) << service.log();
}

TEST(ApiSecurity, StopsCleanlyOnSigterm) {
    records_test::RecordsProcess service({"--verifiers", "1"});
    ASSERT_TRUE(service.listening()) << service.log();
    EXPECT_EQ(service.stop(), 0) << service.log();
}

}  // namespace

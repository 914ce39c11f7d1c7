// Hostile requests against the real service, as raw bytes on a socket: each gets its status and its
// sentence, none changes a board, and the service answers normally after every one.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <thread>

#include "tests/server/api_support.h"
#include "tests/server/verify_forge.h"

namespace {

using namespace apitest;

// Each entry in headers must end with its own CRLF, because Content-Length is appended straight
// after it. Connection: close asks the service to hang up after answering, which the loop below
// checks. The length is taken from body, so a request with a wrong or absent length has to be
// written by hand.
std::string request(const std::string& method, const std::string& target, const std::string& headers,
                    const std::string& body) {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Numbered names keep the headers distinct. The two uses exceed different limits: 100 headers of
// 10 bytes make only about 2.5 KB, so their number is what is refused, while 40 of 1000 bytes make
// about 40 KB with no single line over 8 KB.
std::string manyHeaders(int count, size_t valueBytes) {
    std::string h;
    for (int i = 0; i < count; ++i) h += "X-Filler-" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    return h;
}

// A chunked body that goes on far past every limit (the service stops reading it).
void endlessChunks(int fd) {
    // A chunk's size is written in hexadecimal, so "10000" announces exactly the 0x10000 (65536)
    // bytes that follow; if the two differed, the framing would be broken instead of the body
    // being too long.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'z') + "\r\n";
    // 16 chunks of 64 KB are 1 MB. The closing zero-length chunk is never sent. A failed send ends
    // the loop quietly, since the service may hang up first; MSG_NOSIGNAL keeps that from killing
    // the test process with SIGPIPE.
    for (int i = 0; i < 20 * 16; ++i)  // 20 MB
        if (send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0) return;
}

TEST(ApiHostile, EachRequestIsRefusedAndNothingChanges) {
    OwnService own({"--verifiers", "0", "--rate-limit", "1000"});
    records_test::RecordsProcess& service = own.process;
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    auto store = records::openStore(service.database());
    // One verified run on the boards, so a change would show.
    const NewPlayer p = registerPlayer(*client);
    // The seed comes from the player's id, so players with different ids submit different runs; a
    // copy of another player's run would be refused as a duplicate and never reach the boards.
    const long long id = submit(*client, p.token, variant("seed", std::to_string(p.id + 555000)));
    verify(*store, id, 17, 100);
    const std::string auth = "Authorization: Bearer " + p.token + "\r\n";
    // Boards are compared as dumped text, so a changed rank, name, value or order shows. 100 is
    // the largest limit the API accepts.
    auto boards = [&] {
        return board(*client, "score", "limit=100").dump() + board(*client, "dead", "limit=100").dump() +
               board(*client, "score", "window=day&limit=100").dump();
    };
    const std::string before = boards();
    // Without this player in the snapshot, the later comparisons could pass while proving nothing.
    ASSERT_NE(before.find(p.name), std::string::npos);

    // An empty code means that only the status is compared. feed gets the socket's descriptor to
    // send more than bytes holds; {} leaves it unset.
    struct Case {
        const char* label;
        std::string bytes;
        int status;
        const char* code;
        std::function<void(int)> feed;
        int waitSeconds;
    };
    // This is well-formed JSON, so it gets past parsing and is refused by the rule on name
    // characters, not as bad_json.
    const std::string sqlName = R"({"name": "x'); DELETE FROM runs; --"})";
    const Case cases[] = {
        {"bad JSON", request("PUT", "/v1/players/me", auth, "{name:"), 400, "bad_json", {}, 10},
        {"JSON of the wrong type", request("PUT", "/v1/players/me", auth, R"({"name": 5})"), 400, "bad_json", {}, 10},
        {"a JSON array", request("PUT", "/v1/players/me", auth, R"(["name"])"), 400, "bad_json", {}, 10},
        {"a name too large for the body", request("PUT", "/v1/players/me", auth, "{\"name\": \"" + std::string(5000, 'a') + "\"}"), 413, "too_large", {}, 10},
        {"SQL in a name", request("PUT", "/v1/players/me", auth, sqlName), 400, "name_character", {}, 10},
        {"SQL in the path", request("GET", "/v1/runs/1;DROP%20TABLE%20runs", "", ""), 404, "not_found", {}, 10},
        {"SQL in the query", request("GET", "/v1/boards/score?window=all%27%20OR%201=1--", "", ""), 400, "bad_request", {}, 10},
        {"SQL in the limit", request("GET", "/v1/boards/score?limit=1;DELETE", "", ""), 400, "bad_request", {}, 10},
        {"SQL in the token", request("POST", "/v1/runs", "Authorization: Bearer ' OR '1'='1\r\n", "x"), 401, "unauthorized", {}, 10},
        {"SQL as a run", request("POST", "/v1/runs", auth, "'; DELETE FROM runs; --"), 202, "", {}, 10},
        {"path climbing", request("GET", "/v1/boards/../../etc/passwd", "", ""), 404, "not_found", {}, 10},
        {"encoded path climbing", request("GET", "/v1/boards/%2e%2e/players", "", ""), 404, "not_found", {}, 10},
        {"a NUL in the path", request("GET", "/v1/runs/%00", "", ""), 400, "bad_request", {}, 10},
        {"a bad escape", request("GET", "/v1/boards/score?window=%zz", "", ""), 400, "bad_request", {}, 10},
        {"a long target", request("GET", "/v1/boards/score?x=" + std::string(3000, 'a'), "", ""), 414, "bad_request", {}, 10},
        {"a header line over 8 KB", request("GET", "/v1/boards/score", "X-Big: " + std::string(9000, 'h') + "\r\n", ""), 400, "bad_request", {}, 10},
        {"too many headers", request("GET", "/v1/boards/score", manyHeaders(100, 10), ""), 431, "headers_too_large", {}, 10},
        {"headers too large together", request("GET", "/v1/boards/score", manyHeaders(40, 1000), ""), 431, "headers_too_large", {}, 10},
        {"a token that is not one", request("POST", "/v1/runs", "Authorization: Bearer " + std::string(64, 'A') + "\r\n", "x"), 401, "unauthorized", {}, 10},
        {"a token of no one", request("PUT", "/v1/players/me", "Authorization: Bearer " + std::string(64, '0') + "\r\n", R"({"name":"Nut"})"), 401, "unauthorized", {}, 10},
        {"a token twice as long", request("PUT", "/v1/players/me", "Authorization: Bearer " + p.token + p.token + "\r\n", R"({"name":"Nut"})"), 401, "unauthorized", {}, 10},
        {"wrong method on players", request("DELETE", "/v1/players", "", ""), 405, "method_not_allowed", {}, 10},
        {"wrong method on runs", request("GET", "/v1/runs", "", ""), 405, "method_not_allowed", {}, 10},
        {"wrong method on a board", request("POST", "/v1/boards/dead", "", "{}"), 405, "method_not_allowed", {}, 10},
        {"wrong method on me", request("PATCH", "/v1/players/me", auth, "{}"), 405, "method_not_allowed", {}, 10},
        {"a method that is none", request("BREW", "/v1/runs", "", ""), 400, "bad_request", {}, 10},
        {"not HTTP at all", "\x16\x03\x01\x02\x10\x01\x7f\x01\xfc\x03\x03\r\n\r\n", 400, "bad_request", {}, 10},
        {"an unknown path", request("GET", "/v2/boards/score", "", ""), 404, "not_found", {}, 10},
        {"a body that never ends",
         "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n", 413, "too_large",
         endlessChunks, 60},
        {"a request hidden in a body refused unread",
         "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 20000000\r\n\r\n" +
             request("PUT", "/v1/players/me", auth, R"({"name": "Smuggled"})"), 413, "too_large", {}, 10},
        {"a body that stops coming",
         "POST /v1/runs HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 100000\r\n\r\nQMRP", 408, "timeout", {}, 30},
    };
    // The cases share one service and one snapshot, so a change made by one case would also fail
    // those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RawAnswer answer = rawExchange(service.port(), c.bytes, std::chrono::seconds(c.waitSeconds), c.feed);
        // One answer, then the connection closes: nothing left of the request is taken for another.
        EXPECT_TRUE(answer.closed);
        // HTTP requires a 405 to list the permitted methods. The leading CRLF makes the match
        // start at a header line.
        if (c.status == 405) {
            EXPECT_NE(answer.head.find("\r\nAllow: "), std::string::npos) << answer.head;
        }
        // Bytes after the first answer would mean that leftover input was answered as a second
        // request, as the hidden rename would be. The cut to 100 only shortens the failure
        // message.
        EXPECT_EQ(answer.after.substr(0, 100), "");
        if (*c.code) {
            EXPECT_EQ(rawErrorMismatch(answer, c.status, c.code), "");
        } else {
            EXPECT_EQ(answer.status, c.status) << answer.head;
        }
        // Board entries carry player names, so a rename that got through shows here as well as a
        // lost or added run.
        EXPECT_EQ(boards(), before);
        const httplib::Result alive = client->Get("/v1/boards/score");
        EXPECT_TRUE(alive && alive->status == 200) << "the service stopped answering";
    }
    EXPECT_TRUE(service.running());
}

}  // namespace

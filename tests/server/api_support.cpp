#include "tests/server/api_support.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/server/verify_forge.h"

namespace apitest {

NewPlayer registerPlayer(httplib::Client& client) {
    NewPlayer p;
    const httplib::Result r = client.Post("/v1/players", "", "application/json");
    EXPECT_TRUE(r && r->status == 201) << (r ? r->body : "no answer");
    const nlohmann::json j = body(r);
    if (!j.is_object()) return p;
    p.id = j.value("id", 0LL);
    p.name = j.value("name", "");
    p.token = j.value("token", "");
    return p;
}

httplib::Headers bearer(const std::string& token) { return {{"Authorization", "Bearer " + token}}; }

nlohmann::json body(const httplib::Result& result) {
    if (!result) return nullptr;
    return nlohmann::json::parse(result->body, nullptr, false);
}

std::string errorMismatch(const httplib::Result& result, int status, const std::string& code) {
    if (!result) return "no answer (" + httplib::to_string(result.error()) + ")";
    std::string why;
    if (result->status != status) why += "status " + std::to_string(result->status) + "; ";
    const nlohmann::json j = body(result);
    if (!j.is_object() || j.size() != 2 || !j.contains("error") || !j.contains("message") ||
        !j["message"].is_string())
        return why + "body is not {error, message}: " + result->body;
    if (j["error"] != code) why += "code " + j["error"].dump() + "; ";
    const std::string message = j["message"];
    if (message.size() < 10 || message.back() != '.') why += "message is not a sentence: " + message;
    return why;
}

long long submit(httplib::Client& client, const std::string& token, const std::string& bytes) {
    const httplib::Result r = client.Post("/v1/runs", bearer(token), bytes, "application/octet-stream");
    if (!r || r->status != 202) return -1;
    return body(r).value("id", -1LL);
}

nlohmann::json runStatus(httplib::Client& client, long long id) {
    return body(client.Get(("/v1/runs/" + std::to_string(id)).c_str()));
}

nlohmann::json board(httplib::Client& client, const std::string& name, const std::string& query) {
    const nlohmann::json j = body(client.Get(("/v1/boards/" + name + (query.empty() ? "" : "?" + query)).c_str()));
    return j.is_object() ? j.value("entries", nlohmann::json::array()) : nlohmann::json(nullptr);
}

void verify(records::Store& store, long long runId, int score, int endFrame) {
    const std::optional<records::Job> job = store.claimRun("api-test", std::time(nullptr), 60);
    ASSERT_TRUE(job.has_value()) << "run " << runId << " is not in the queue";
    ASSERT_EQ(job->runId, runId);
    records::Verdict verdict;
    verdict.verified = true;
    verdict.score = score;
    verdict.endFrame = endFrame;
    ASSERT_TRUE(store.finishRun(job->runId, "api-test", verdict, std::time(nullptr)));
}

OwnService::OwnService(std::vector<std::string> args)
    : database(folder), process(std::move(args), database.url()) {}

std::string variant(const std::string& key, const std::string& value) {
    return verifytest::withHeader(verifytest::goldenRun(), key.c_str(), value);
}

}  // namespace apitest

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace apitest {

RawAnswer rawExchange(int port, const std::string& request, std::chrono::seconds timeout,
                      const std::function<void(int fd)>& feed, const std::string& from) {
    RawAnswer answer;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from.c_str(), &local.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return answer;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return answer;
    }
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    if (feed) feed(fd);
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            answer.closed = true;
            break;
        }
        got.append(buffer, size_t(n));
    }
    close(fd);
    const size_t end = got.find("\r\n\r\n");
    answer.head = got.substr(0, end);
    if (end != std::string::npos) {
        const size_t length = answer.head.find("Content-Length: ");
        const size_t bodyBytes = length == std::string::npos ? got.size() : std::stoul(answer.head.substr(length + 16));
        answer.body = got.substr(end + 4, bodyBytes);
        answer.after = got.size() > end + 4 + bodyBytes ? got.substr(end + 4 + bodyBytes) : "";
    }
    if (got.rfind("HTTP/1.1 ", 0) == 0 && got.size() > 12) answer.status = std::atoi(got.c_str() + 9);
    return answer;
}

std::string rawErrorMismatch(const RawAnswer& answer, int status, const std::string& code) {
    std::string why;
    if (answer.status != status) why += "status " + std::to_string(answer.status) + "; ";
    const nlohmann::json j = nlohmann::json::parse(answer.body, nullptr, false);
    if (!j.is_object() || !j.contains("error") || !j.contains("message") || !j["message"].is_string())
        return why + "body is not {error, message}: " + answer.head.substr(0, 200) + " | " + answer.body.substr(0, 200);
    if (j["error"] != code) why += "code " + j["error"].dump() + "; ";
    const std::string message = j["message"];
    if (message.size() < 10 || message.back() != '.') why += "message is not a sentence: " + message;
    return why;
}

}  // namespace apitest

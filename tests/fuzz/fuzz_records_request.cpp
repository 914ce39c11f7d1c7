// The records API's request handling (Api::handle) over an in-memory database: any method, target,
// headers and body get an answer with a known status and a JSON body, every error in the fixed
// {"error", "message"} shape with a code from the list. The input is the request in HTTP's own
// layout: a line with the method, a line with the target, header lines "name: value", an empty line,
// then the body. Authorization with the token below reaches a player's endpoints.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "engine/base/Log.h"
#include "server/api/Api.h"
#include "server/api/Errors.h"
#include "server/api/Tokens.h"

namespace {

const std::string kToken(64, '1');

std::unique_ptr<records::Store> openWithPlayer() {
    auto store = records::openStore(":memory:");
    store->createPlayer("Fuzzy Fox 1", records::tokens::sha256Hex(kToken), 1);
    return store;
}

records::Api& api() {
    static records::Api* instance = [] {
        qe::setLogLevel(qe::LogLevel::Error);
        records::ApiOptions options;
        options.requestsPerSecond = 1e12;  // one address sends everything: the limits would answer all
        options.allowOrigins = {"https://play.example"};
        options.now = [] { return int64_t(1700000000); };
        return new records::Api(options, openWithPlayer);
    }();
    return *instance;
}

std::string line(const std::string& in, size_t& at) {
    const size_t end = in.find('\n', at);
    std::string out = in.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? in.size() : end + 1;
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return out;
}

records::Request parse(const std::string& in) {
    records::Request r;
    size_t at = 0;
    r.method = line(in, at);
    r.target = line(in, at);
    while (at < in.size()) {
        const std::string h = line(in, at);
        if (h.empty()) break;
        const size_t colon = h.find(':');
        std::string name = h.substr(0, colon), value = colon == std::string::npos ? "" : h.substr(colon + 1);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        r.headers.emplace_back(name, value);
    }
    r.body = in.substr(at);
    r.peer = "127.0.0.1";
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const records::Response response = api().handle(parse(std::string(reinterpret_cast<const char*>(data), size)));
    if (response.status < 200 || response.status > 599) __builtin_trap();
    if (response.status == 204) return 0;
    const nlohmann::json body = nlohmann::json::parse(response.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) __builtin_trap();
    if (response.status >= 400) {
        if (body.size() != 2 || !body.contains("error") || !body.contains("message")) __builtin_trap();
        if (!body["error"].is_string() || !records::errors::known(body["error"])) __builtin_trap();
        if (!body["message"].is_string() || body["message"].get<std::string>().empty()) __builtin_trap();
        if (response.status == 405 && response.header("allow").empty()) __builtin_trap();
    }
    return 0;
}

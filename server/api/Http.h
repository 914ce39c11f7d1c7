#pragma once
// A request and its answer as plain data: what the HTTP server hands the API, and what the fuzz
// target builds itself. Header names are lower case.
#include <string>
#include <utility>
#include <vector>

namespace records {

struct Request {
    std::string method;   // "GET", "POST", ...
    std::string target;   // path and query as sent, e.g. "/v1/boards/score?window=day"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string peer;     // the client's address

    // The first value of a header (name in lower case), "" when absent.
    std::string header(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;     // JSON

    void setHeader(const std::string& name, const std::string& value);
    std::string header(const std::string& name) const;
};

// The path and the query's parameters of a target, percent-decoded; false when it does not parse
// (no leading '/', a bad escape, a NUL).
struct Target {
    std::string path;
    std::vector<std::pair<std::string, std::string>> query;
    // The last value of a parameter, or nullptr.
    const std::string* param(const std::string& key) const;
};
bool parseTarget(const std::string& target, Target& out);

}  // namespace records

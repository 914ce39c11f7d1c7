/*
 * Builds the JSON error answers and holds the list that known searches.
 */
#include "server/api/Errors.h"

#include <nlohmann/json.hpp>

namespace records::errors {

bool known(const std::string& code) {
    // A code added to the header must be added here too, or known denies it.
    static const char* const kAll[] = {kBadRequest,   kBadJson,          kNameLength,      kNameInvisible,
                                       kNameCharacter, kUnauthorized,    kOriginNotAllowed, kNotFound,
                                       kMethodNotAllowed, kTooLarge,     kHeadersTooLarge,
                                       kRateLimited,  kTimeout,          kUnavailable,     kInternal};
    for (const char* c : kAll)
        if (code == c) return true;
    return false;
}

std::string body(const std::string& code, const std::string& message) {
    // dump escapes quotes and control characters, and throws on text that is not valid UTF-8, so
    // both strings must be UTF-8.
    return nlohmann::json{{"error", code}, {"message", message}}.dump();
}

Response response(int status, const std::string& code, const std::string& message) {
    Response r;
    r.status = status;
    r.setHeader("Content-Type", "application/json");
    r.body = body(code, message);
    return r;
}

}  // namespace records::errors

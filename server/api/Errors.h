#pragma once
// Every error the API answers: {"error": CODE, "message": SENTENCE}. The codes are a fixed list
// (docs/records-api.md); clients show their own text for a code and never the English message.
#include <string>

#include "server/api/Http.h"

namespace records::errors {

inline constexpr char kBadRequest[] = "bad_request";          // 400 malformed request or query
inline constexpr char kBadJson[] = "bad_json";                // 400 body is not the JSON asked for (or not UTF-8)
inline constexpr char kNameLength[] = "name_length";          // 400 empty or over 24 characters
inline constexpr char kNameInvisible[] = "name_invisible";    // 400 control or invisible character
inline constexpr char kNameCharacter[] = "name_character";    // 400 not a letter, digit, space or allowed mark
inline constexpr char kUnauthorized[] = "unauthorized";       // 401 missing or unknown token
inline constexpr char kOriginNotAllowed[] = "origin_not_allowed";  // 403 preflight from another origin
inline constexpr char kNotFound[] = "not_found";              // 404 no such path or run
inline constexpr char kMethodNotAllowed[] = "method_not_allowed";  // 405 (with Allow)
inline constexpr char kTooLarge[] = "too_large";              // 413 body over its limit
inline constexpr char kHeadersTooLarge[] = "headers_too_large";    // 431
inline constexpr char kRateLimited[] = "rate_limited";        // 429 (with Retry-After)
inline constexpr char kTimeout[] = "timeout";                 // 408 body too slow
inline constexpr char kUnavailable[] = "unavailable";         // 503 database unreachable (Retry-After)
inline constexpr char kInternal[] = "internal";               // 500

// Whether code is one of the list above.
bool known(const std::string& code);

// The JSON body of an error.
std::string body(const std::string& code, const std::string& message);
Response response(int status, const std::string& code, const std::string& message);

}  // namespace records::errors

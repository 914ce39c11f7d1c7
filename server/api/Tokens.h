#pragma once
// Bearer tokens: 32 random bytes from the operating system, handed out once as 64 lowercase hex
// digits and stored only as their SHA-256, so a copy of the database opens no account.
#include <string>

namespace records::tokens {

// A new token (throws std::runtime_error when the OS gives no randomness).
std::string generate();
// Hex SHA-256 of bytes.
std::string sha256Hex(const std::string& bytes);
// Whether text has the shape of a token (64 lowercase hex digits).
bool wellFormed(const std::string& text);
// The token of an "Authorization: Bearer TOKEN" header value; "" when it has another shape.
std::string fromAuthorization(const std::string& header);

}  // namespace records::tokens

/*
 * Makes tokens from OpenSSL's random generator, hashes strings with SHA-256 and picks the token
 * out of an Authorization value. Tokens and hashes share one hex encoder, whose lowercase output
 * is the alphabet that wellFormed() accepts.
 */
#include "server/api/Tokens.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "server/api/Limits.h"

namespace records::tokens {
namespace {

std::string hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // The high half of a byte goes first and zeros are kept, so 0x0f becomes "0f" and the
        // result has 2 * n characters.
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string generate() {
    unsigned char bytes[limits::kTokenBytes];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no randomness from the OS for a token");
    return hex(bytes, sizeof bytes);
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, length);
}

bool wellFormed(const std::string& text) {
    if (text.size() != limits::kTokenBytes * 2) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string fromAuthorization(const std::string& header) {
    static const std::string kScheme = "Bearer ";
    // The scheme must match exactly: "bearer " in lowercase, or "Bearer " with nothing after it,
    // gives "".
    if (header.size() <= kScheme.size() || header.compare(0, kScheme.size(), kScheme) != 0) return "";
    const std::string token = header.substr(kScheme.size());
    return wellFormed(token) ? token : "";
}

}  // namespace records::tokens

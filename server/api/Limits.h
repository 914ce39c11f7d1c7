#pragma once
// Every limit and default of the records service's HTTP side, in one table. docs/records-api.md lists
// the same values; change both together.
#include <cstddef>

namespace records::limits {

// Bodies. A run's file is at most 4 MB (about two hours of play); a larger body is answered 413 at
// once and stored nowhere. Bodies up to kDrainBytes are read to the end first, so that the client
// hears the answer instead of a reset connection; past that the connection is closed.
inline constexpr size_t kRunFileBytes = 4 * 1024 * 1024;
inline constexpr size_t kJsonBodyBytes = 4 * 1024;    // PUT /v1/players/me, POST /v1/players
inline constexpr size_t kDrainBytes = 16 * 1024 * 1024;

// Requests. The HTTP library refuses a single header line over 8 KB itself.
inline constexpr size_t kTargetBytes = 2048;          // path and query
inline constexpr size_t kHeaderBytes = 16 * 1024;     // all header names and values together
inline constexpr size_t kHeaderCount = 64;

// Slow clients: each read or write may wait this long, and a whole request body must arrive within
// kBodySeconds.
inline constexpr int kReadSeconds = 5;
inline constexpr int kWriteSeconds = 5;
inline constexpr int kBodySeconds = 30;
// One request per connection: the HTTP library goes on reading a connection after a body it stopped
// reading (too large, too slow), and would take the rest of that body for requests of their own.
inline constexpr int kRequestsPerConnection = 1;
inline constexpr int kHttpThreads = 16;
inline constexpr int kListenBacklog = 1024;  // connections waiting to be accepted

// Rate limits: a bucket per client address and one per bearer token, each refilled at this many
// requests a second (--rate-limit) and holding kBurstSeconds of them. Buckets of clients quiet for a
// few seconds are forgotten (a full bucket is no bucket); at most kRateKeys are kept (the fullest are dropped first).
inline constexpr double kDefaultRequestsPerSecond = 20;
inline constexpr double kBurstSeconds = 2;
inline constexpr size_t kRateKeys = 100000;

// Names: 1-24 characters (Unicode code points after NFC).
inline constexpr int kNameMinChars = 1;
inline constexpr int kNameMaxChars = 24;

// Tokens: 32 random bytes from the operating system, sent as 64 lowercase hex digits.
inline constexpr size_t kTokenBytes = 32;

// Boards.
inline constexpr int kBoardDefaultLimit = 10;
inline constexpr int kBoardMaxLimit = 100;

// Preflight answers may be cached by the browser this long.
inline constexpr int kCorsMaxAgeSeconds = 600;

}  // namespace records::limits

#pragma once
// The records service's database, as the API and the verifiers see it. Two backends share the one
// schema: an embedded SQLite file (the default, one machine) and PostgreSQL (several instances of the
// service and of its verifiers on several machines). Every call is one transaction; every query is a
// prepared statement. Times are seconds since the epoch on the service's own clock, never a client's.
// A Store is used from one thread at a time: each thread opens its own (openStore).
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace records {

// A failure of the database itself (connection lost, disk full): the API answers 503.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Player {
    int64_t id = 0;
    std::string name;
};

enum class RunStatus { Pending, Verified, Refused };

struct NewRun {
    int64_t playerId = 0;
    std::string runHash;    // hex SHA-256 of the file without its "build" and "at" header lines
    std::string file;       // the replay file's bytes, exactly as submitted
    int64_t acceptedAt = 0; // when the service took it: windows and ties use this
    int claimedScore = 0;
    int claimedEndFrame = 0;
};

struct Run {
    int64_t id = 0;
    int64_t playerId = 0;
    RunStatus status = RunStatus::Pending;
    int score = 0;          // the played-back score once verified, else the claimed one
    std::string reason;     // a refused run's reason code, else empty
    int64_t acceptedAt = 0;
};

// A run a verifier has claimed: leased to it until leaseUntil; a lease that runs out (a verifier
// killed on the way) makes the run claimable again.
struct Job {
    int64_t runId = 0;
    std::string file;
    int claimedScore = 0;
    int claimedEndFrame = 0;
    int attempts = 0;       // claims before this one
};

struct Verdict {
    bool verified = false;
    int score = 0;          // played back
    int endFrame = 0;       // played back
    std::string reason;     // when refused: score_mismatch, end_frame_mismatch, digest_diverged, ...
};

enum class Board { Score, Dead };
// Windows start at 00:00 UTC of the day, at 00:00 UTC of the Monday, or never.
enum class Window { Day, Week, All };

struct BoardEntry {
    int64_t rank = 0;       // 1-based; ties rank the earlier run first, so ranks never repeat
    int64_t playerId = 0;
    std::string name;
    int64_t value = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // Players. tokenHash is the hex SHA-256 of the bearer token; the token itself is never stored.
    virtual Player createPlayer(const std::string& name, const std::string& tokenHash, int64_t now) = 0;
    virtual std::optional<Player> playerByTokenHash(const std::string& tokenHash) = 0;
    virtual void renamePlayer(int64_t playerId, const std::string& name) = 0;

    // Runs. A run whose hash was accepted before is not queued again: the same player gets the
    // first run's id back (a retried upload), anyone else a new run refused as "duplicate".
    enum class Submitted { Queued, SameRunAgain, Duplicate };
    virtual Submitted submitRun(const NewRun& run, int64_t& runId) = 0;
    // A run refused before it is queued (damaged, too large, another gameplay version...): stored so
    // that GET /v1/runs/{id} answers its reason; it never reaches a verifier or a board.
    virtual int64_t refuseRun(const NewRun& run, const std::string& reason) = 0;
    virtual std::optional<Run> run(int64_t runId) = 0;

    // The queue. claimRun leases the oldest pending run whose lease is free or ran out;
    // finishRun records the verdict only if the run is still pending and leased to this worker,
    // and puts a verified run on the boards in the same transaction: so each accepted run is counted
    // exactly once whatever is killed on the way. Returns whether the verdict was taken.
    virtual std::optional<Job> claimRun(const std::string& worker, int64_t now, int leaseSeconds) = 0;
    virtual bool finishRun(int64_t runId, const std::string& worker, const Verdict& verdict, int64_t now) = 0;
    virtual int64_t pendingRuns() = 0;

    // Boards. windowStart is the start of the window in force (0 for All).
    virtual std::vector<BoardEntry> board(Board board, Window window, int64_t windowStart, int limit) = 0;
    // The entries around a player's own (up to `limit`, the player in the middle), empty when the
    // player has no entry in that window.
    virtual std::vector<BoardEntry> boardAround(Board board, Window window, int64_t windowStart,
                                                int64_t playerId, int limit) = 0;
};

// Opens (and migrates to the current schema) "postgresql://..." / "postgres://..." on PostgreSQL,
// anything else as an SQLite file (":memory:" for a private in-memory database). Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& database);

// The start of the window in force at `now`.
int64_t windowStart(Window window, int64_t now);

} // namespace records

/*
 * Runs the run queue, the duplicate check and the leaderboards as SQL transactions over one
 * connection. Public calls that reach the database wrap their work in transact, which begins,
 * commits, rolls back and repeats; the private helpers issue statements inside the transaction
 * their caller opened. A run enters through submitRun, is leased by claimRun and settled by
 * finishRun, which passes a verified one to countOnBoards. Boards keep values negated, so
 * ascending key order is best first, and moveEntry keeps per-value and per-hour counts in step
 * with the entries. The around helper relies on those counts to work out a rank without walking
 * the whole board.
 */
#include "server/store/SqlStore.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace records {
namespace {

using sql::Rows;
using sql::Stmt;
using sql::Value;

// Counts every try, the first included: the fourth RetryableError leaves transact as a StoreError.
constexpr int kAttempts = 4;      // a transaction run again after a busy database or a deadlock
constexpr int kLongestBoard = 1000;

Value V(int64_t v) { return Value::of(v); }
Value T(const std::string& v) { return Value::text(v); }

// These codes are bound both when entries are written and when they are read, so changing a number
// would cut existing rows off from their board.
int boardCode(Board b) { return b == Board::Score ? 0 : 1; }
int windowCode(Window w) { return w == Window::Day ? 0 : w == Window::Week ? 1 : 2; }

// A code that is neither verified nor refused reads as Pending.
RunStatus statusOf(int64_t code) {
    return code == sql::kVerified ? RunStatus::Verified
         : code == sql::kRefused  ? RunStatus::Refused
                                  : RunStatus::Pending;
}

// Expects each row as player id, name, negated value; the minus turns a stored -500 back into 500.
// A step of -1 numbers rows that walk up the board, away from firstRank.
std::vector<BoardEntry> entriesOf(const Rows& rows, int64_t firstRank, int64_t step) {
    std::vector<BoardEntry> out;
    out.reserve(rows.size());
    int64_t rank = firstRank;
    for (const auto& row : rows) {
        out.push_back({rank, row[0].asInt(), row[1].s, -row[2].asInt()});
        rank += step;
    }
    return out;
}

class SqlStore final : public Store {
public:
    explicit SqlStore(std::unique_ptr<sql::SqlConnection> c) : db_(std::move(c)) {}

    Player createPlayer(const std::string& name, const std::string& tokenHash, int64_t now) override {
        return transact(true, [&] {
            // The new id is read from the first cell of the answer; at() throws on an empty
            // answer, and transact then rolls back.
            const Rows rows = db_->query(Stmt::InsertPlayer, {T(name), T(tokenHash), V(now)});
            return Player{rows.at(0).at(0).asInt(), name};
        });
    }

    std::optional<Player> playerByTokenHash(const std::string& tokenHash) override {
        return transact(false, [&]() -> std::optional<Player> {
            const Rows rows = db_->query(Stmt::PlayerByToken, {T(tokenHash)});
            if (rows.empty()) return std::nullopt;
            return Player{rows[0][0].asInt(), rows[0][1].s};
        });
    }

    void renamePlayer(int64_t playerId, const std::string& name) override {
        transact(true, [&] {
            db_->query(Stmt::RenamePlayer, {V(playerId), T(name)});
            // transact keeps the body's result in a variable, so a body cannot return void.
            return 0;
        });
    }

    Submitted submitRun(const NewRun& run, int64_t& runId) override {
        return transact(true, [&] {
            // The player's own earlier upload of these bytes (a retry) answers with its first id.
            Rows own = db_->query(Stmt::RunOfPlayerByHash, {V(run.playerId), T(run.runHash)});
            // Has to come before the lookup by hash alone, which would otherwise answer a player's
            // own retry as a Duplicate.
            if (!own.empty()) {
                runId = own[0][0].asInt();
                return Submitted::SameRunAgain;
            }
            // Two services may insert the same hash at once: the loser finds the winner's row.
            for (int round = 0; round < 2; ++round) {
                if (!db_->query(Stmt::AcceptedRunByHash, {T(run.runHash)}).empty()) {
                    runId = insertRefused(run, "duplicate");
                    return Submitted::Duplicate;
                }
                // No row back means the run was not inserted; the second round then looks again
                // for an accepted run with this hash.
                Rows inserted = db_->query(Stmt::InsertPending, runValues(run));
                if (!inserted.empty()) {
                    runId = inserted[0][0].asInt();
                    return Submitted::Queued;
                }
            }
            throw StoreError("records store: a run's hash was neither free nor taken");
        });
    }

    int64_t refuseRun(const NewRun& run, const std::string& reason) override {
        return transact(true, [&] { return insertRefused(run, reason); });
    }

    std::optional<Run> run(int64_t runId) override {
        return transact(false, [&]() -> std::optional<Run> {
            const Rows rows = db_->query(Stmt::RunById, {V(runId)});
            if (rows.empty()) return std::nullopt;
            const auto& r = rows[0];
            return Run{r[0].asInt(), r[1].asInt(), statusOf(r[2].asInt()), int(r[3].asInt()), r[4].s,
                       r[5].asInt()};
        });
    }

    std::optional<Job> claimRun(const std::string& worker, int64_t now, int leaseSeconds) override {
        return transact(true, [&]() -> std::optional<Job> {
            const Rows rows = db_->query(Stmt::NextClaimable, {V(now)});
            if (rows.empty()) return std::nullopt;
            const auto& r = rows[0];
            Job job{r[0].asInt(), r[1].s, int(r[2].asInt()), int(r[3].asInt()), int(r[4].asInt())};
            // Same transaction as the select, so the choice and its lease are committed together.
            // The lease lasts at least one second, even if leaseSeconds is zero or negative. The
            // job was filled before this, so its attempts leave out the present claim.
            db_->query(Stmt::LeaseRun, {V(job.runId), T(worker), V(now + std::max(leaseSeconds, 1))});
            return job;
        });
    }

    bool finishRun(int64_t runId, const std::string& worker, const Verdict& verdict, int64_t now) override {
        return transact(true, [&] {
            const Rows rows = db_->query(
                Stmt::FinishRun,
                {V(runId), T(worker), V(verdict.verified ? sql::kVerified : sql::kRefused),
                 verdict.verified ? V(verdict.score) : Value::null(), V(verdict.endFrame),
                 T(verdict.verified ? std::string() : verdict.reason), V(now)});
            if (rows.empty()) return false; // finished already, or leased to another worker since
            // Boards go by the time the run was accepted, not by now: a run accepted at 23:59 UTC
            // and verified after midnight counts for the earlier day.
            if (verdict.verified) countOnBoards(runId, rows[0][0].asInt(), rows[0][1].asInt(), verdict.score);
            return true;
        });
    }

    int64_t pendingRuns() override {
        return transact(false, [&] { return db_->query(Stmt::PendingCount, {}).at(0).at(0).asInt(); });
    }

    std::vector<BoardEntry> board(Board b, Window w, int64_t windowStart, int limit) override {
        // A negative limit becomes 0 and is answered with an empty list without a transaction.
        limit = std::clamp(limit, 0, kLongestBoard);
        if (limit == 0) return {};
        return transact(false, [&] {
            return entriesOf(db_->query(Stmt::BoardTop, {V(boardCode(b)), V(windowCode(w)), V(windowStart), V(limit)}), 1, 1);
        });
    }

    std::vector<BoardEntry> boardAround(Board b, Window w, int64_t windowStart, int64_t playerId,
                                        int limit) override {
        limit = std::clamp(limit, 0, kLongestBoard);
        if (limit == 0) return {};
        return transact(false, [&] { return around(b, w, windowStart, playerId, limit); });
    }

private:
    // The body may run up to four times, so anything it changes outside the database must be
    // simply overwritten on the next try, as submitRun does with runId. It must not call transact
    // itself, since the connection is already in a transaction. The commit is inside the try, so a
    // retryable failure there repeats the whole body too.
    template <typename F>
    auto transact(bool write, F&& body) -> decltype(body()) {
        for (int attempt = 1;; ++attempt) {
            try {
                db_->begin(write);
                auto result = body();
                db_->commit();
                return result;
            } catch (const sql::RetryableError& e) {
                db_->rollback();
                if (attempt == kAttempts) throw StoreError(e.what());
            } catch (...) {
                db_->rollback();
                throw;
            }
        }
    }

    // The order is the parameter order for both InsertPending and InsertRefused; insertRefused
    // adds its reason as the seventh value.
    static std::vector<Value> runValues(const NewRun& run) {
        return {V(run.playerId), T(run.runHash), Value::blob(run.file), V(run.acceptedAt),
                V(run.claimedScore), V(run.claimedEndFrame)};
    }

    int64_t insertRefused(const NewRun& run, const std::string& reason) {
        auto values = runValues(run);
        values.push_back(T(reason));
        return db_->query(Stmt::InsertRefused, values).at(0).at(0).asInt();
    }

    // A verified run on its player's rows of every window: the best score if it beats the one
    // there (a higher score, or the same one earlier), and one more run; each value's count of
    // entries follows.
    void countOnBoards(int64_t runId, int64_t playerId, int64_t acceptedAt, int score) {
        // Comes before the reads below because the new entries are computed from them: two
        // transactions that both read a count of 4 would both write 5.
        db_->query(Stmt::LockPlayer, {V(playerId)});
        for (Window w : {Window::Day, Window::Week, Window::All}) {
            const int64_t start = windowStart(w, acceptedAt);
            // With the score negated, smaller is better: 500 points at time 100 gives {-500, 100,
            // id}, which sorts before {-500, 200, id} and before any 400.
            const Key run{-int64_t(score), acceptedAt, runId};
            const std::optional<Key> best = entryOf(Board::Score, w, start, playerId);
            if (!best || run < *best) moveEntry(Board::Score, w, start, playerId, best, run);
            const std::optional<Key> count = entryOf(Board::Dead, w, start, playerId);
            // The count is held negated as well: the first run stores -1, and a stored -3 becomes
            // -4.
            Key more{count ? count->minusValue - 1 : -1, acceptedAt, runId};
            // Example: the count stands at time 500 and a run accepted at 300 is verified now; the
            // count grows by one but keeps 500 and that run's id.
            if (count && std::tie(count->at, count->runId) > std::tie(more.at, more.runId)) {
                more.at = count->at; // a run verified out of its order: the count's time stays the latest
                more.runId = count->runId;
            }
            moveEntry(Board::Dead, w, start, playerId, count, more);
        }
    }

    // Compared field by field: negated value, then time, then run id, which settles runs accepted
    // in the same second.
    struct Key {
        int64_t minusValue = 0, at = 0, runId = 0;
        bool operator<(const Key& o) const {
            return std::tie(minusValue, at, runId) < std::tie(o.minusValue, o.at, o.runId);
        }
    };

    std::optional<Key> entryOf(Board b, Window w, int64_t start, int64_t playerId) {
        const Rows rows = db_->query(Stmt::EntryOfPlayer, {V(boardCode(b)), V(windowCode(w)), V(start), V(playerId)});
        if (rows.empty()) return std::nullopt;
        return Key{rows[0][0].asInt(), rows[0][1].asInt(), rows[0][2].asInt()};
    }

    // Whole hours since the epoch: 7199 gives 1, 7200 gives 2. Writing and ranking must share this
    // division, or the tie counts would be looked up under the wrong hour.
    static int64_t hourOf(int64_t at) { return at / 3600; }

    // The from key must be the player's entry as it stands, or empty if there is none: its buckets
    // lose one and those of the new key gain one. A stale key would leave the counts, and so the
    // ranks, wrong.
    void moveEntry(Board b, Window w, int64_t start, int64_t playerId, const std::optional<Key>& from, const Key& to) {
        const std::vector<Value> where{V(boardCode(b)), V(windowCode(w)), V(start)};
        auto bump = [&](Stmt stmt, std::vector<Value> key, int64_t change) {
            std::vector<Value> v = where;
            v.insert(v.end(), key.begin(), key.end());
            v.push_back(V(change));
            db_->query(stmt, v);
        };
        db_->query(Stmt::PutEntry, {V(boardCode(b)), V(windowCode(w)), V(start), V(playerId), V(to.minusValue),
                                    V(to.at), V(to.runId)});
        if (!from || from->minusValue != to.minusValue) {
            if (from) bump(Stmt::AddToBucket, {V(from->minusValue)}, -1);
            bump(Stmt::AddToBucket, {V(to.minusValue)}, 1);
        }
        // Tie buckets are per value and hour, so they can move when the value bucket does not:
        // from {-500, 7300} to {-500, 3500} the value stays but the hour goes from 2 to 0.
        if (!from || from->minusValue != to.minusValue || hourOf(from->at) != hourOf(to.at)) {
            if (from) bump(Stmt::AddToTieBucket, {V(from->minusValue), V(hourOf(from->at))}, -1);
            bump(Stmt::AddToTieBucket, {V(to.minusValue), V(hourOf(to.at))}, 1);
        }
    }

    // The player's rank: the entries of every higher value (a sum over the values' counts), those of
    // the same value in earlier hours (a sum over the hours' counts), then those ahead of it in its
    // own hour, one by one; its neighbours are two short index walks, one each way
    // from the player's own key.
    std::vector<BoardEntry> around(Board b, Window w, int64_t windowStart, int64_t playerId, int limit) {
        const std::vector<Value> where{V(boardCode(b)), V(windowCode(w)), V(windowStart)};
        // The player's whole row is spliced in after board, window and start, so the columns of
        // EntryOfPlayer fix the position of the count that follows.
        auto withKey = [&](const sql::Row& key, std::optional<int64_t> count) {
            std::vector<Value> v = where;
            v.insert(v.end(), key.begin(), key.end());
            if (count) v.push_back(V(*count));
            return v;
        };
        auto keyQuery = where;
        keyQuery.push_back(V(playerId));
        const Rows own = db_->query(Stmt::EntryOfPlayer, keyQuery);
        if (own.empty()) return {};
        const int64_t hour = hourOf(own[0][1].asInt());
        auto count = [&](Stmt stmt, std::vector<Value> values) {
            std::vector<Value> v = where;
            v.insert(v.end(), values.begin(), values.end());
            return db_->query(stmt, v).at(0).at(0).asInt();
        };
        // Example: 10 entries with better values, 3 tied in earlier hours and 2 tied but ahead
        // within the hour give rank 1 + 10 + 3 + 2 = 16. The last query gets the hour's first
        // second, so it does not recount the earlier hours.
        const int64_t rank = 1 + count(Stmt::CountAboveValue, {own[0][0]}) +
                             count(Stmt::CountTiedHours, {own[0][0], V(hour)}) +
                             count(Stmt::CountTiedAhead, {own[0][0], own[0][1], own[0][2], V(hour * 3600)});
        // These rows come nearest first, while the second list starts with the player's own row;
        // hence limit - 1 here and limit there.
        const Rows before = db_->query(Stmt::EntriesBefore, withKey(own[0], limit - 1));
        const Rows from = db_->query(Stmt::EntriesFrom, withKey(own[0], limit));
        // Half the places above the player, more when the board ends soon below.
        const int64_t wantAbove = std::max<int64_t>((limit - 1) / 2, limit - int64_t(from.size()));
        // With limit 5 and plenty on both sides, 2 go above and 3 from the player down. If only 2
        // rows remain from the player down, wantAbove is 3; if just 1 entry is above, below grows
        // to 4.
        const int64_t above = std::min<int64_t>(int64_t(before.size()), wantAbove);
        const int64_t below = std::min<int64_t>(int64_t(from.size()), limit - above);
        // For rank 16 with two above, the rows are numbered 15, 14, then reversed to read 14, 15
        // before the player.
        std::vector<BoardEntry> out = entriesOf(Rows(before.begin(), before.begin() + above), rank - 1, -1);
        std::reverse(out.begin(), out.end());
        const auto rest = entriesOf(Rows(from.begin(), from.begin() + below), rank, 1);
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    }

    // Owned by this store and used for one transaction at a time.
    std::unique_ptr<sql::SqlConnection> db_;
};

} // namespace

// Null reads as 0. Text and blob cells are both parsed, as SQLite text cells arrive as blobs; an
// empty or non-numeric one throws StoreError, which transact does not retry.
int64_t sql::Value::asInt() const {
    if (kind == Kind::Int) return i;
    if (kind == Kind::Null) return 0;
    try {
        return std::stoll(s);
    } catch (const std::exception&) {
        throw StoreError("records store: a number column held \"" + s + "\"");
    }
}

std::unique_ptr<Store> makeSqlStore(std::unique_ptr<sql::SqlConnection> connection) {
    return std::make_unique<SqlStore>(std::move(connection));
}

} // namespace records

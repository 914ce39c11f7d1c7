// POST /v1/runs and GET /v1/runs/{id}.
#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "server/api/Endpoints.h"
#include "server/api/Errors.h"
#include "server/api/Limits.h"
#include "server/api/RunFile.h"

namespace records {
namespace {

const char* statusName(RunStatus s) {
    switch (s) {
    case RunStatus::Pending: return "pending";
    case RunStatus::Verified: return "verified";
    case RunStatus::Refused: return "refused";
    }
    return "pending";
}

// The player's rank on a board of all time (0 when not on it).
int64_t rankOf(Store& store, Board board, int64_t playerId) {
    for (const BoardEntry& e : store.boardAround(board, Window::All, 0, playerId, 1))
        if (e.playerId == playerId) return e.rank;
    return 0;
}

Response accepted(int64_t id) { return json(202, nlohmann::json{{"id", id}}.dump()); }

}  // namespace

Response submitRun(const Call& call) {
    const std::optional<Player> player = call.player();
    if (!player) return unauthorized("A bearer token of a player is needed to submit a run.");
    if (call.request.body.size() > limits::kRunFileBytes)
        return errors::response(413, errors::kTooLarge, "A run's file is at most 4 MB.");
    // The same size limit was tested just above, so a too_large refusal does not arise here.
    const RunFile file = readRunFile(call.request.body);
    NewRun run;
    run.playerId = player->id;
    run.runHash = file.hash;
    run.file = call.request.body;
    run.acceptedAt = call.now;
    // Both claims are 0 for a refused file, because a refusal leaves them at their defaults.
    run.claimedScore = file.claimedScore;
    run.claimedEndFrame = file.claimedEndFrame;
    // A refused file still gets a run id and a 202, just like a queued one; the client finds the
    // refusal and its reason by asking for that run's status.
    if (!file.refusal.empty()) {
        const int64_t id = call.store.refuseRun(run, file.refusal);
        QE_LOGI("RECORDS", "run %lld of player %lld refused (%s): %s", static_cast<long long>(id),
                static_cast<long long>(player->id), file.refusal.c_str(), file.detail.c_str());
        return accepted(id);
    }
    int64_t id = 0;
    call.store.submitRun(run, id);  // queued, the same run again (its first id) or a duplicate (refused)
    return accepted(id);
}

Response runStatus(const Call& call) {
    const std::string& text = call.runId;
    // At most 18 digits keeps stoll within 64 bits: 999999999999999999 fits, while
    // 9999999999999999999 would throw. A leading sign or space, which stoll would take, ends in
    // the 404; leading zeros pass, so 007 is run 7.
    const bool digits = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
    const std::optional<Run> run = digits ? call.store.run(std::stoll(text)) : std::nullopt;
    if (!run) return errors::response(404, errors::kNotFound, "There is no run with this id.");
    nlohmann::json body{{"id", run->id}, {"status", statusName(run->status)}, {"score", run->score}};
    body["reason"] = run->status == RunStatus::Refused ? nlohmann::json(run->reason) : nlohmann::json(nullptr);
    // Ranks are looked up by player when the status is asked for, so they show where the player
    // stands now rather than what this run earned. The key is absent for other statuses, whereas
    // reason is present and null unless the run was refused.
    if (run->status == RunStatus::Verified)
        body["ranks"] = {{"score", rankOf(call.store, Board::Score, run->playerId)},
                         {"dead", rankOf(call.store, Board::Dead, run->playerId)}};
    return json(200, body.dump());
}

}  // namespace records

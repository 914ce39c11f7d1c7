#pragma once
// What every endpoint gets, and the endpoints themselves (one file per group). Each answers a
// Response; the API around them adds rate limits and cross-origin headers, and turns a StoreError
// into 503.
#include <cstdint>
#include <optional>
#include <string>

#include "server/api/Http.h"
#include "server/store/Store.h"

namespace records {

struct Call {
    const Request& request;
    const Target& target;
    Store& store;
    int64_t now;
    std::string runId;  // the {id} of /v1/runs/{id}

    // The player whose bearer token came with the request, if any and known.
    std::optional<Player> player() const;
};

// A JSON answer.
Response json(int status, const std::string& body);
// 401, with the challenge header.
Response unauthorized(const std::string& message);

// Players.cpp
Response createPlayer(const Call& call);
Response renamePlayer(const Call& call);
// Runs.cpp
Response submitRun(const Call& call);
Response runStatus(const Call& call);
// Boards.cpp
Response readBoard(const Call& call, Board board);

}  // namespace records

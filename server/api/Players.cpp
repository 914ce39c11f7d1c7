// POST /v1/players and PUT /v1/players/me.
#include <openssl/rand.h>

#include <nlohmann/json.hpp>

#include "server/api/Endpoints.h"
#include "server/api/Errors.h"
#include "server/api/Limits.h"
#include "server/api/Names.h"
#include "server/api/Tokens.h"

namespace records {

Response createPlayer(const Call& call) {
    // The body's content is not used, only its size is checked. The HTTP server keeps one byte
    // past the limit, so an oversized body arrives here as 4097 bytes and gets the 413.
    if (call.request.body.size() > limits::kJsonBodyBytes)
        return errors::response(413, errors::kTooLarge, "The request body is larger than this endpoint takes.");
    uint64_t seed = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    const std::string token = tokens::generate();
    // The store is given the token's hash, not the token, so a lost token cannot be read back from
    // it.
    const Player player = call.store.createPlayer(names::generate(seed), tokens::sha256Hex(token), call.now);
    Response r = json(201, nlohmann::json{{"id", player.id}, {"name", player.name}, {"token", token}}.dump());
    r.setHeader("Cache-Control", "no-store");  // the token is shown once and nowhere else
    return r;
}

Response renamePlayer(const Call& call) {
    const std::optional<Player> player = call.player();
    if (!player) return unauthorized("A bearer token of a player is needed to rename.");
    if (call.request.body.size() > limits::kJsonBodyBytes)
        return errors::response(413, errors::kTooLarge, "The request body is larger than this endpoint takes.");
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // test turns into a 400.
    const nlohmann::json body = nlohmann::json::parse(call.request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return errors::response(400, errors::kBadJson, "The body is not a JSON object.");
    const auto name = body.find("name");
    if (name == body.end() || !name->is_string())
        return errors::response(400, errors::kBadJson, "The body has no \"name\" string.");
    const names::Checked checked = names::check(name->get<std::string>());
    if (!checked.ok) return errors::response(400, checked.code, checked.message);
    // The cleaned name is stored and sent back, not the text received: "  Al " is saved as "Al",
    // and the client learns that from the reply.
    call.store.renamePlayer(player->id, checked.name);
    return json(200, nlohmann::json{{"id", player->id}, {"name", checked.name}}.dump());
}

}  // namespace records

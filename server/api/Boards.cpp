// GET /v1/boards/score and GET /v1/boards/dead.
#include <nlohmann/json.hpp>

#include "server/api/Endpoints.h"
#include "server/api/Errors.h"
#include "server/api/Limits.h"

namespace records {
namespace {

// A missing parameter means all; any other unknown word is refused, and the match is
// case-sensitive.
bool parseWindow(const std::string* text, Window& window) {
    if (!text || *text == "all") window = Window::All;
    else if (*text == "day") window = Window::Day;
    else if (*text == "week") window = Window::Week;
    else return false;
    return true;
}

bool parseLimit(const std::string* text, int& limit) {
    limit = limits::kBoardDefaultLimit;
    if (!text) return true;
    // At most three digits get through, so stoi can neither throw nor overflow: "1000" and "-5"
    // stop here, while "0" passes and fails the range test below.
    if (text->empty() || text->size() > 3 || text->find_first_not_of("0123456789") != std::string::npos) return false;
    limit = std::stoi(*text);
    return limit >= 1 && limit <= limits::kBoardMaxLimit;
}

// Must use the same words parseWindow accepts, since the answer repeats the window to the client.
const char* windowName(Window w) { return w == Window::Day ? "day" : w == Window::Week ? "week" : "all"; }

}  // namespace

Response readBoard(const Call& call, Board board) {
    Window window = Window::All;
    int limit = 0;
    if (!parseWindow(call.target.param("window"), window))
        return errors::response(400, errors::kBadRequest, "The window is day, week or all.");
    if (!parseLimit(call.target.param("limit"), limit))
        return errors::response(400, errors::kBadRequest,
                                "The limit is a whole number from 1 to " + std::to_string(limits::kBoardMaxLimit) + ".");
    const std::string* around = call.target.param("around");
    if (around && *around != "me") return errors::response(400, errors::kBadRequest, "The only around is me.");

    // Computed once, so the query and the "since" in the answer agree.
    const int64_t start = windowStart(window, call.now);
    std::vector<BoardEntry> entries;
    // Only around=me needs a token; the plain board is read without looking at one. The parameters
    // have been checked by now, so a malformed request does not query the store.
    if (around) {
        const std::optional<Player> player = call.player();
        if (!player) return unauthorized("A bearer token of a player is needed for around=me.");
        entries = call.store.boardAround(board, window, start, player->id, limit);
    } else {
        entries = call.store.board(board, window, start, limit);
    }
    // Made an array explicitly, so a board without entries is sent as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const BoardEntry& e : entries) list.push_back({{"rank", e.rank}, {"name", e.name}, {"value", e.value}});
    nlohmann::json body{{"board", board == Board::Score ? "score" : "dead"}, {"window", windowName(window)},
                        {"since", start}, {"entries", std::move(list)}};
    return json(200, body.dump());
}

}  // namespace records

// Players through the real service: registration hands out a generated name and a token shown once,
// kept only as its hash; renaming takes names by the rules (NFC, 1-24 characters, letters, digits,
// spaces, a few marks) and refuses the rest with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "tests/server/api_support.h"

namespace {

using namespace apitest;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ApiPlayers, RegistrationGivesANameAndATokenShownOnce) {
    records_test::RecordsProcess service({"--verifiers", "0"});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    std::set<std::string> tokens;
    std::set<long long> ids;
    for (int i = 0; i < 5; ++i) {
        const NewPlayer p = registerPlayer(*client);
        EXPECT_TRUE(std::regex_match(p.token, std::regex("[0-9a-f]{64}"))) << p.token;
        // A playful name from the game's words, with a number, itself a valid name.
        EXPECT_TRUE(std::regex_match(p.name, std::regex("[A-Z][a-z]+ [A-Z][a-z]+ [0-9]+"))) << p.name;
        const httplib::Result same = client->Put("/v1/players/me", bearer(p.token),
                                                 nlohmann::json{{"name", p.name}}.dump(), "application/json");
        EXPECT_TRUE(same && same->status == 200) << p.name;
        tokens.insert(p.token);
        ids.insert(p.id);
    }
    // A POST with neither a length nor chunks has an empty body, answered at once (not after the
    // read timeout); curl -X POST sends one.
    const RawAnswer bare = rawExchange(service.port(), "POST /v1/players HTTP/1.1\r\nHost: x\r\n\r\n",
                                       std::chrono::seconds(3));
    EXPECT_EQ(bare.status, 201) << bare.head << bare.body;
    const nlohmann::json bareJson = nlohmann::json::parse(bare.body, nullptr, false);
    ASSERT_TRUE(bareJson.is_object());
    tokens.insert(bareJson.value("token", ""));

    EXPECT_EQ(tokens.size(), 6u);
    EXPECT_EQ(ids.size(), 5u);
    const std::string log = service.log();
    for (const std::string& token : tokens) EXPECT_EQ(log.find(token), std::string::npos) << "a token in the log";
    if (!records_test::sharedDatabase()) {
        service.stop();  // the WAL folded back into the file
        std::string stored = fileBytes(service.database());
        for (const char* suffix : {"-wal", "-shm"}) stored += fileBytes(service.database() + suffix);
        for (const std::string& token : tokens) EXPECT_EQ(stored.find(token), std::string::npos) << "a token stored";
    }
}

TEST(ApiPlayers, RenameKeepsGoodNamesAndRefusesBadOnes) {
    records_test::RecordsProcess service({"--verifiers", "0", "--rate-limit", "1000"});
    ASSERT_TRUE(service.listening()) << service.log();
    auto client = service.client();
    const NewPlayer p = registerPlayer(*client);
    struct Case {
        const char* label;
        std::string name;
        const char* code;  // "" when taken
        std::string stored;
    };
    const Case cases[] = {
        {"plain", "Quick Fox 7", "", "Quick Fox 7"},
        {"outer spaces trimmed", "  Nut  ", "", "Nut"},
        {"marks", "O'Hare-Smith (Jr.)!", "", "O'Hare-Smith (Jr.)!"},
        {"decomposed e-acute becomes one character", "Ame\xCC\x81lie", "", "Am\xC3\xA9lie"},
        {"Hangul jamo compose", "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB", "", "\xED\x95\x9C"},
        {"24 characters after NFC", std::string(23, 'a') + "e\xCC\x81", "", std::string(23, 'a') + "\xC3\xA9"},
        {"digits of other scripts", "\xD9\xA1\xD9\xA2 Zumbit", "", "\xD9\xA1\xD9\xA2 Zumbit"},
        {"empty", "", "name_length", ""},
        {"only spaces", "   ", "name_length", ""},
        {"25 characters", std::string(25, 'x'), "name_length", ""},
        {"zero-width space", "Fox\xE2\x80\x8BNut", "name_invisible", ""},
        {"right-to-left override", "\xE2\x80\xAEtuN", "name_invisible", ""},
        {"byte order mark", "\xEF\xBB\xBFNut", "name_invisible", ""},
        {"tab", "Fox\tNut", "name_invisible", ""},
        {"newline", "Fox\nNut", "name_invisible", ""},
        {"NUL", std::string("Fox\0Nut", 7), "name_invisible", ""},
        {"no-break space", "Fox\xC2\xA0Nut", "name_invisible", ""},
        {"Hangul filler", "\xE3\x85\xA4", "name_invisible", ""},
        {"emoji", "Fox \xF0\x9F\xA6\x8A", "name_character", ""},
        {"angle brackets", "<script>", "name_character", ""},
        {"SQL", "x'; DROP TABLE players;--", "name_character", ""},
        {"combining mark first", "\xCC\x81" "abc", "name_character", ""},
        {"two spaces inside", "Fox  Nut", "name_character", ""},
        {"invalid UTF-8", "Fox\xC3", "bad_json", ""},
        {"overlong UTF-8", "\xC0\xAF", "bad_json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The JSON carries the name's bytes as they are (invalid UTF-8 included), escaped by hand.
        std::string escaped;
        for (unsigned char ch : c.name) {
            char hex[8];
            if (ch < 0x20 || ch == '"' || ch == '\\') {
                std::snprintf(hex, sizeof hex, "\\u%04x", ch);
                escaped += hex;
            } else {
                escaped += char(ch);
            }
        }
        const httplib::Result put =
            client->Put("/v1/players/me", bearer(p.token), "{\"name\": \"" + escaped + "\"}", "application/json");
        if (*c.code) {
            EXPECT_EQ(errorMismatch(put, 400, c.code), "");
        } else {
            ASSERT_TRUE(put && put->status == 200) << (put ? put->body : "no answer");
            EXPECT_EQ(body(put).value("name", ""), c.stored);
        }
    }
}

}  // namespace

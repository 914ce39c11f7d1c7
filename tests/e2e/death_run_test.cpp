// A whole run of the real binary from a fresh writable folder, drawn offscreen: the menu's play
// button, the tutorial's two taps, a run that ends when a zumbit falls, and the result scene played
// through to its saved screenshot, with the death in the save file and on the local leaderboard; the
// desktop's share saving copies of the picture into the pictures folder of the (temporary) home.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "runner_process.h"

namespace {

std::vector<std::string> rows(const std::string& db, const char* sql) {
    std::vector<std::string> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "=" +
                              std::to_string(sqlite3_column_int64(st, 1)));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

TEST(DeathRun, ARunEndsAndTheResultSceneSavesItsScreenshotAndTheDeath) {
    e2e::TempDir dir("death-run");
    // Play in the middle of the menu; then the tutorial wants the right half, then the left half.
    // With this seed the run ends and the result scene has saved its picture by frame 1,100; 1,500
    // frames leave a margin without drawing minutes of the result scene in software. Then share twice
    // from the result panel.
    e2e::writeFile(dir.file("script.txt"),
                   "150 tap 1136 768\n300 tap 1700 768\n330 tap 500 768\n1200 tap 1398 250\n1400 tap 1398 250\n");
    auto r = e2e::runGame({"--headless", "--frame-size", "1136x768", "--frames", "1500", "--seed", "3",
                           "--resources", QM_RESOURCES, "--writable-dir", dir.file("data"), "--script",
                           dir.file("script.txt"), "--log", dir.file("log.txt"), "--report", dir.file("report.json")},
                          dir);
    ASSERT_EQ(r.status, 0) << r.err;
    auto report = nlohmann::json::parse(e2e::readFile(dir.file("report.json")), nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["scenes"], nlohmann::json({"StartUpScene", "MenuScene", "GameScene", "DeathScene"}));

    std::string shot = dir.file("data/new_ss_zumbit.png");
    ASSERT_TRUE(std::filesystem::exists(shot)) << e2e::readFile(dir.file("log.txt"));
    std::string log = e2e::readFile(dir.file("log.txt"));
    EXPECT_NE(log.find("INFO: DEATHSCENE: " + shot + "\n"), std::string::npos);
    // The HD tier: a 512-pixel picture with alpha (PNG colour type 6).
    std::string png = e2e::readFile(shot);
    ASSERT_GT(png.size(), 26u);
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 512u);
    EXPECT_EQ(png[25], 6);

    std::string db = dir.file("data/save.db");
    EXPECT_EQ(rows(db, "SELECT key, value FROM kv WHERE key = 'killed'"), std::vector<std::string>{"killed=1"});
    std::vector<std::string> board = rows(db, "SELECT kind, value FROM leaderboard ORDER BY rowid");
    ASSERT_EQ(board.size(), 2u);
    EXPECT_EQ(board[0].rfind("score=", 0), 0u);
    EXPECT_EQ(board[1], "kills=1");

    // Each share left a whole copy of the picture under a name of its own, and the log says where.
    std::vector<std::string> copies;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "Pictures")) copies.push_back(e.path().string());
    ASSERT_EQ(copies.size(), 2u);
    for (const std::string& copy : copies) {
        EXPECT_EQ(e2e::readFile(copy), png) << copy;
        EXPECT_NE(log.find("INFO: DEATHSCENE: share completed: Saved to " + copy + "\n"), std::string::npos) << log;
    }
}

}  // namespace

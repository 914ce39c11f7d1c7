// The platform services on the desktop: the stand-in activity's leaderboard in the real save file,
// the Facebook dialogs' parameter maps, and the invite reaching the link share on the main thread.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "GlobalManager.h"
#include "JNIModule.h"
#include "PlatformManager.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

// Gives each test its own temporary save folder, a copy of every log line, and the desktop agent
// that remembers the last Facebook dialog. The platform manager is shared by the whole process and
// is not rebuilt, so a test that changes it has to put it back.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is a writable array because mkdtemp replaces its X's in place. The slash is
        // added because file names are appended straight to the folder.
        char tmpl[] = "/tmp/qm-platform-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        qe::FileUtils::getInstance().setWritablePath(dir);
        qe::KeyValueStore::resetInstance();
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { lines.push_back(line); });
        pm = PlatformManager::getInstance();
        agent = dynamic_cast<LoggingFacebookAgent*>(pm->getFacebookAgent());
        ASSERT_NE(agent, nullptr);
    }
    void TearDown() override {
        // The log sink writes into this fixture, so it goes first, before the later steps can log
        // anything. The store is closed before its folder is deleted.
        qe::setLogSink(nullptr);
        qe::Director::destroyInstance();
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove_all(dir);
    }
    // Reads the save file through a separate read-only connection, so it sees only what has really
    // been written. Rows come in the order they were inserted, as "score 12". If the file or the
    // table does not exist, preparing the query fails and the list is empty.
    std::vector<std::string> leaderboard() {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        sqlite3_open_v2((dir + "save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT kind, value FROM leaderboard ORDER BY rowid", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                               std::to_string(sqlite3_column_int(st, 1)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    bool logged(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    static std::set<std::string> keys(const FacebookParams& p) {
        std::set<std::string> k;
        for (const auto& kv : p) k.insert(kv.first);
        return k;
    }

    std::string dir;
    std::vector<std::string> lines;
    PlatformManager* pm = nullptr;
    LoggingFacebookAgent* agent = nullptr;
};

TEST_F(PlatformTest, ReportedScoresAndKillsLandInTheLeaderboardBesideTheSavedGame) {
    GlobalManager::resetForTests();
    GlobalManager::getInstance()->deathCount = 7;
    GlobalManager::getInstance()->saveGameState();
    pm->reportScores(0, 7);
    pm->reportScores(12, 8);
    // The list keeps what a leaderboard shows: the ten best scores and the latest total of kills.
    EXPECT_EQ(leaderboard(), (std::vector<std::string>{"score 0", "score 12", "kills 8"}));
    // Scores 1 to 10 join 0 and 12, twelve in all, so the two lowest, 0 and 1, drop out. The rest
    // stay in the order reported, not by rank. Kills go from 9 to 18, and only the last total
    // stays, written after the newest score.
    for (int run = 1; run <= 10; ++run) pm->reportScores(run, 8 + run);
    EXPECT_EQ(leaderboard(), (std::vector<std::string>{"score 12", "score 2", "score 3", "score 4", "score 5",
                                                       "score 6", "score 7", "score 8", "score 9", "score 10",
                                                       "kills 18"}));
    EXPECT_TRUE(logged("INFO: JNI: report score 0"));
    // Reopening the store makes the next read come from the file. It finds the 7 that was saved,
    // not the 18 last reported.
    qe::KeyValueStore::resetInstance();
    EXPECT_EQ(qe::KeyValueStore::getInstance().getIntegerForKey("killed", -1), 7) << "the save is untouched";
    GlobalManager::resetForTests();
}

TEST_F(PlatformTest, PhotoShareSendsDialogAndPhotoOnlyAndLogsTheCompletion) {
    // The path holds both kinds of quote and a space and must arrive unchanged. Comparing the
    // whole map also rules out any extra parameter.
    pm->shareFBImage("/any/where/it's \"odd\".png");
    EXPECT_EQ(agent->lastDialog(), (FacebookParams{{"dialog", "sharePhoto"}, {"photo", "/any/where/it's \"odd\".png"}}));
    EXPECT_TRUE(logged("INFO: FACEBOOK: dialog sharePhoto completed by the desktop stand-in"));
}

TEST_F(PlatformTest, InviteFromTheMenuOpensTheLinkShareWithFourKeysOnTheNextFrame) {
    qe::Director* director = qe::Director::getInstance();
    // The agent's count carries over from earlier tests, so only the difference means anything.
    int before = agent->dialogsOpened();
    pm->inviteFriendsOnFB();
    EXPECT_TRUE(logged("INFO: PLATFORM: invite pop up has been called"));
    // The call only logs and leaves the dialog for later; it opens when the director runs its next
    // frame.
    EXPECT_EQ(agent->dialogsOpened(), before);
    director->mainLoop(1.0f / 60);
    ASSERT_EQ(agent->dialogsOpened(), before + 1);
    EXPECT_TRUE(logged("INFO: PLATFORM: FB invite system triggered"));
    EXPECT_EQ(keys(agent->lastDialog()), (std::set<std::string>{"dialog", "link", "name", "picture"}));
    EXPECT_EQ(agent->lastDialog().at("dialog"), "shareLink");
    EXPECT_EQ(agent->lastDialog().at("name"), "Quillmoor");
}

TEST_F(PlatformTest, LinkSettingsReachTheDialog) {
    ShareLinkSettings saved = pm->shareLink;
    pm->shareLink.storeLink = "https://example.org/store";
    pm->shareLink.pictureLink = "https://example.org/p.png";
    pm->FBFriendInviteHasCalled();
    // The shared settings are put back before the checks, since looking up a missing key throws
    // and would skip a restore placed after them.
    pm->shareLink = saved;
    EXPECT_EQ(agent->lastDialog().at("link"), "https://example.org/store");
    EXPECT_EQ(agent->lastDialog().at("picture"), "https://example.org/p.png");
}

TEST_F(PlatformTest, MissingActivityMethodIsLoggedAndSkipped) {
    EXPECT_FALSE(JNIModule::callStaticVoid("JNInoSuchThing", "()V", JNIModule::Arg{}));
    // The method exists, but a method is found by name and signature together, so this counts as
    // missing too.
    EXPECT_FALSE(JNIModule::callStaticVoid("JNIreportScores", "()V", JNIModule::Arg{})) << "wrong signature";
    EXPECT_TRUE(logged("WARNING: JNI: static method JNInoSuchThing()V not found on the activity"));
    EXPECT_EQ(pm->getExternalSavePath(), "");
}

}  // namespace

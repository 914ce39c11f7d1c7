// The desktop's stand-in for the activity's static methods: each call is logged; reported scores and
// kills are kept in a local leaderboard, the table leaderboard(kind, value, at) of the save database.
// On the desktop the player always accepts the invite pop-up, so the invite goes on to the link share.
#ifndef QM_USE_JNI

#include <sqlite3.h>

#include <cstring>
#include <ctime>

#include "JNIModule.h"
#include "PlatformManager.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace {

const char* const kSub = "JNI";

// Appends one row; the values are bound, never spliced into the statement.
void recordOnLeaderboard(const char* kind, int value) {
    const std::string& path = qe::KeyValueStore::getInstance().path();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        qe::log(qe::LogLevel::Warning, kSub, "cannot open the leaderboard in %s: %s", path.c_str(),
                db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 2000);
    const char* create = "CREATE TABLE IF NOT EXISTS leaderboard(kind TEXT NOT NULL, value INTEGER NOT NULL, at INTEGER NOT NULL)";
    sqlite3_stmt* insert = nullptr;
    bool ok = sqlite3_exec(db, create, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "INSERT INTO leaderboard(kind, value, at) VALUES(?, ?, ?)", -1, &insert,
                                 nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(insert, 1, kind, -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 2, value);
        sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(std::time(nullptr)));
        ok = sqlite3_step(insert) == SQLITE_DONE;
    }
    if (!ok) qe::log(qe::LogLevel::Warning, kSub, "leaderboard write failed: %s", sqlite3_errmsg(db));
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

void acceptInvite() {
    // The activity would call the native entry point from its own thread; the dialog opens on the main one.
    if (qe::Director* d = qe::Director::peekInstance())
        d->runOnMainThread([] { PlatformManager::getInstance()->FBFriendInviteHasCalled(); });
}

struct StandInMethod {
    const char* name;
    const char* signature;
    void (*run)(const JNIModule::Arg& arg);
};

const StandInMethod kMethods[] = {
    {"JNIshareTwitterImage", "(Ljava/lang/String;)V",
     [](const JNIModule::Arg& a) { qe::log(qe::LogLevel::Info, kSub, "share on Twitter: %s", a.text.c_str()); }},
    {"JNIauthGameCenter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, kSub, "sign in to the leaderboards"); }},
    {"JNIshowGameCenter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, kSub, "show the leaderboards"); }},
    {"JNIreportScores", "(I)V",
     [](const JNIModule::Arg& a) {
         qe::log(qe::LogLevel::Info, kSub, "report score %d", a.number);
         recordOnLeaderboard("score", a.number);
     }},
    {"JNIreportKills", "(I)V",
     [](const JNIModule::Arg& a) {
         qe::log(qe::LogLevel::Info, kSub, "report kills %d", a.number);
         recordOnLeaderboard("kills", a.number);
     }},
    {"JNIfollowOnTwitter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, kSub, "offer to follow on Twitter"); }},
    {"JNIinviteOnFB", "()V",
     [](const JNIModule::Arg&) {
         qe::log(qe::LogLevel::Info, kSub, "invite friends pop-up (accepted)");
         acceptInvite();
     }},
};

}  // namespace

bool JNIModule::callStaticVoid(const char* method, const char* signature, const Arg& arg) {
    for (const StandInMethod& m : kMethods) {
        if (std::strcmp(m.name, method) == 0 && std::strcmp(m.signature, signature) == 0) {
            m.run(arg);
            return true;
        }
    }
    qe::log(qe::LogLevel::Warning, kSub, "static method %s%s not found on the activity", method, signature);
    return false;
}

#endif

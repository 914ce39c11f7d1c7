// The desktop's stand-in for the activity's static methods: each call is logged; reported scores and
// kills are kept in a local leaderboard, the save store's leaderboard list (its table beside kv).
// On the desktop the player always accepts the invite pop-up, so the invite goes on to the link share.
#ifndef QM_USE_JNI

#include <cstring>
#include <ctime>

#include "JNIModule.h"
#include "PlatformManager.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/scene/Director.h"

namespace {

// One entry on the save store's leaderboard list, committed with the store's own rules (a failed
// commit keeps it in memory for the next one). The list keeps what a leaderboard shows: the ten best
// scores, as the records screen shows ten runs, and the latest total of kills (the highest, as it
// only grows); without the cut it gained two rows a run for ever.
void recordOnLeaderboard(const char* kind, int value, size_t keep) {
    qe::KeyValueStore::getInstance().addLeaderboardEntry(kind, value, static_cast<int64_t>(std::time(nullptr)), keep);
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
     [](const JNIModule::Arg& a) { qe::log(qe::LogLevel::Info, qe::logtag::kJni, "share on Twitter: %s", a.text.c_str()); }},
    {"JNIauthGameCenter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, qe::logtag::kJni, "sign in to the leaderboards"); }},
    {"JNIshowGameCenter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, qe::logtag::kJni, "show the leaderboards"); }},
    {"JNIreportScores", "(I)V",
     [](const JNIModule::Arg& a) {
         qe::log(qe::LogLevel::Info, qe::logtag::kJni, "report score %d", a.number);
         recordOnLeaderboard("score", a.number, 10);
     }},
    {"JNIreportKills", "(I)V",
     [](const JNIModule::Arg& a) {
         qe::log(qe::LogLevel::Info, qe::logtag::kJni, "report kills %d", a.number);
         recordOnLeaderboard("kills", a.number, 1);
     }},
    {"JNIfollowOnTwitter", "()V", [](const JNIModule::Arg&) { qe::log(qe::LogLevel::Info, qe::logtag::kJni, "offer to follow on Twitter"); }},
    {"JNIinviteOnFB", "()V",
     [](const JNIModule::Arg&) {
         qe::log(qe::LogLevel::Info, qe::logtag::kJni, "invite friends pop-up (accepted)");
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
    qe::log(qe::LogLevel::Warning, qe::logtag::kJni, "static method %s%s not found on the activity", method, signature);
    return false;
}

#endif

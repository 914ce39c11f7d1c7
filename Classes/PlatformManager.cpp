/*
 * Passes the scenes' requests on to a Facebook agent, the activity's static methods or the
 * device's share sheet. Facebook dialogs are described by a string map whose "dialog" entry names
 * the kind. Invites have two routes: inviteFriendsOnFB() asks the activity, whose pop-up leads to
 * FBFriendInviteHasCalled(), while shareInviteLink() uses the share sheet and tells InvitePrompt
 * the outcome. Both take the link from shareLink.
 */
#include "PlatformManager.h"

#include "InvitePrompt.h"
#include "JNIModule.h"
#include "engine/base/DeviceServices.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"

void LoggingFacebookAgent::dialog(const FacebookParams& params, FacebookCompletion done) {
    for (const auto& [key, value] : params) qe::log(qe::LogLevel::Info, gamelog::kFacebook, "%s = %s", key.c_str(), value.c_str());
    // Recorded before done runs, so a completion that asks for lastDialog() or dialogsOpened()
    // already sees this dialog.
    last = params;
    ++opened;
    auto found = params.find("dialog");
    std::string name = found == params.end() ? "?" : found->second;
    if (done) done(0, "dialog " + name + " completed by the desktop stand-in");
}

// Both dialogs complete the same way: the message goes to the log, the result code is not looked at.
static void logDialogResult(int result, const std::string& message) {
    qe::log(qe::LogLevel::Info, gamelog::kFacebook, "%s", message.c_str());
}

PlatformManager* PlatformManager::getInstance() {
    static PlatformManager* instance = new PlatformManager();
    return instance;
}

// An agent exists from the start because the dialog methods call it without a null check; a
// replacement must not be null either.
PlatformManager::PlatformManager() : agent(std::make_unique<LoggingFacebookAgent>()) {}

void PlatformManager::shareFBImage(std::string path) {
    FacebookParams params;
    params["dialog"] = "sharePhoto";
    params["photo"] = path;
    agent->dialog(params, logDialogResult);
}

void PlatformManager::shareTWImage(std::string path) { JNIModule::shareTwitterImage(path); }

void PlatformManager::showGameCenter() { JNIModule::showGameCenter(); }

void PlatformManager::reportScores(int score, int kills) { JNIModule::reportScores(score, kills); }

void PlatformManager::followOnTwitter() { JNIModule::followOnTwitter(); }

void PlatformManager::inviteFriendsOnFB() {
    qe::log(qe::LogLevel::Info, gamelog::kPlatform, "invite pop up has been called");
    JNIModule::inviteOnFB();
}

void PlatformManager::shareInviteLink() {
    qe::ShareRequest request;
    request.text = "Come and bounce zumbits with me in Quillmoor!";
    request.link = shareLink.storeLink;
    // The callback captures nothing from this call, so it may run after the method has returned.
    qe::DeviceServices::getInstance().shareLink(request, [](qe::ShareOutcome outcome, const std::string& detail) {
        qe::log(qe::LogLevel::Info, gamelog::kPlatform, "invite link share %s%s%s", qe::shareOutcomeName(outcome),
                detail.empty() ? "" : ": ", detail.c_str());
        // Completed alone counts as shared; any other outcome reaches the prompt as false, with
        // its detail.
        InvitePrompt::sharedLink(outcome == qe::ShareOutcome::Completed, detail);
    });
}

void PlatformManager::FBFriendInviteHasCalled() {
    qe::log(qe::LogLevel::Info, gamelog::kPlatform, "FB invite system triggered");
    FacebookParams params;
    params["dialog"] = "shareLink";
    params["link"] = shareLink.storeLink;
    params["name"] = shareLink.name;
    params["picture"] = shareLink.pictureLink;
    agent->dialog(params, logDialogResult);
}

void PlatformManager::authGameCenter() { JNIModule::authGameCenter(); }

std::string PlatformManager::getExternalSavePath() { return ""; }

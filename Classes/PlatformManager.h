#pragma once
// The one facade the scenes call for sharing, invites and leaderboards. Facebook dialogs go through
// a Facebook agent; everything else goes through JNIModule to static methods of the app's activity.
// Nothing reports back to the caller: the game fires the request and goes on.
#include <functional>
#include <map>
#include <memory>
#include <string>

// A dialog is described by string parameters; its completion gets a result code and a message.
using FacebookParams = std::map<std::string, std::string>;
using FacebookCompletion = std::function<void(int result, const std::string& message)>;

// The Facebook agent seam. A platform port installs its own with PlatformManager::setFacebookAgent.
class FacebookAgent {
public:
    virtual ~FacebookAgent() = default;
    // Opens the dialog and calls done exactly once.
    virtual void dialog(const FacebookParams& params, FacebookCompletion done) = 0;
};

// The stand-in used where no Facebook platform exists (the desktop): it logs every parameter, keeps
// the last map for inspection and completes at once with result 0 and a message.
class LoggingFacebookAgent : public FacebookAgent {
public:
    void dialog(const FacebookParams& params, FacebookCompletion done) override;
    const FacebookParams& lastDialog() const { return last; }
    int dialogsOpened() const { return opened; }

private:
    FacebookParams last;
    int opened = 0;
};

// Settings of the link share that the invite opens; any valid links serve.
struct ShareLinkSettings {
    std::string storeLink = "https://play.google.com/store/apps/details?id=org.quillmoor.game";
    std::string pictureLink = "https://quillmoor.org/share/icon512.png";
    std::string name = "Quillmoor";
};

class PlatformManager {
public:
    // The process-wide instance, created on first use and never destroyed.
    static PlatformManager* getInstance();

    void shareFBImage(std::string path);
    void shareTWImage(std::string path);
    void showGameCenter();
    void reportScores(int score, int kills);
    void followOnTwitter();
    void inviteFriendsOnFB();
    // The invitation where the device shares links itself: the game's link to its share sheet; the
    // outcome is only logged.
    void shareInviteLink();
    // Opens the link-share dialog; reached from the activity's invite pop-up. Main thread.
    void FBFriendInviteHasCalled();
    void authGameCenter();
    std::string getExternalSavePath();

    // The agent that opens Facebook dialogs (a LoggingFacebookAgent until a port installs another).
    FacebookAgent* getFacebookAgent() { return agent.get(); }
    void setFacebookAgent(std::unique_ptr<FacebookAgent> a) { agent = std::move(a); }
    ShareLinkSettings shareLink;

private:
    PlatformManager();
    std::unique_ptr<FacebookAgent> agent;
};

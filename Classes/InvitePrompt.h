#pragma once
// The in-game invitation, where the device shares links itself (the browser): the whole screen dimmed
// under a line, a share button and a close button, over the menu. The share button hands the game's
// link to the device's share sheet (it needs the tap's gesture, so the sheet opens from the button
// itself); the close button, or a tap anywhere else, closes the prompt. While it is up, the menu
// beneath gets no touches. Where the device copied the link instead of sharing it, a toast says so
// over whatever scene is showing by then.
#include <string>

#include "engine/scene/Node.h"

namespace qe {
class EventListenerTouchOneByOne;
class Event;
class Sprite;
class Touch;
namespace ui {
class Button;
}
}  // namespace qe

class InvitePrompt : public qe::Layer {
public:
    // Named "invitePrompt"; nullptr when the base layer fails.
    static InvitePrompt* create();
    bool init() override;

    void shareCallback(qe::Ref* sender, int eventType);
    void closeCallback(qe::Ref* sender, int eventType);
    // Removes the prompt at the end of this frame (never in the middle of its own touch handling).
    void close();
    // Lays the dim over the whole visible screen and the close button in the safe area's top-right
    // corner; the menu calls it when the screen changes.
    void fitScreen();
    // What a finished share of the link tells the player: "Link copied" shows a toast (named
    // "linkCopiedToast") over the running scene, which fades away by itself.
    static void sharedLink(bool completed, const std::string& detail);

    qe::Sprite* dim = nullptr;
    qe::ui::Button* shareButton = nullptr;
    qe::ui::Button* closeButton = nullptr;
    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    bool closing = false;

protected:
    InvitePrompt() = default;
    QE_CREATED_AUTORELEASED;
};

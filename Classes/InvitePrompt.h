#pragma once
// The in-game invitation, where the device shares links itself (the browser): a dimmed screen with a
// line and a share button over the menu. The button hands the game's link to the device's share
// sheet (it needs the tap's gesture, so the sheet opens from the button itself); a tap anywhere else
// closes the prompt. While it is up, the menu beneath gets no touches.
#include "engine/scene/Node.h"

namespace qe {
class EventListenerTouchOneByOne;
class Event;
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
    // Removes the prompt at the end of this frame (never in the middle of its own touch handling).
    void close();

    qe::ui::Button* shareButton = nullptr;
    qe::EventListenerTouchOneByOne* touchListener = nullptr;
    bool closing = false;

protected:
    InvitePrompt() = default;
    QE_CREATED_AUTORELEASED;
};

#pragma once
// The records screen of the desktop and the browser (the menu's leaderboard button; on Android the
// button opens the platform's leaderboard instead): the ten best runs with score, nuts caught, date
// and the kind that ended the run, a watch button on each run whose replay is kept, and the totals
// (runs, rescued, dead). Watching plays the run back (ReplayPlayback.h) and comes back here; back
// leaves for a new menu.
#include <string>

#include "engine/scene/Node.h"

namespace qe {
struct Control;
class Label;
class Scene;
namespace ui {
class Button;
}
}  // namespace qe

class Backdrop;

class RecordsScene : public qe::Layer {
public:
    static RecordsScene* create();
    // A new scene named "RecordsScene" with a new RecordsScene as its only child.
    static qe::Scene* createScene();

    bool init() override;
    void onEnter() override;
    void onScreenResized() override;
    void controlPressed(const qe::Control& control);
    // Plays the replay of the row-th record (0 is the best); false (and a line on the screen) when the
    // file is gone or refused.
    bool watchCallback(int row);
    void backCallback();

    Backdrop* backdrop = nullptr;
    qe::ui::Button* backButton = nullptr;
    qe::Label* message = nullptr;
    bool leaving = false;

protected:
    RecordsScene() = default;
    QE_CREATED_AUTORELEASED;

private:
    void createRows();
    void createTotals();
};

namespace tq {
// "2026-12-25" for seconds since the epoch, in the player's local time.
std::string RecordDate(int at);
// "1 nut", "0 nuts", "12 nuts".
std::string NutsText(int nuts);
// "zumbit", "fox" or "thrown back" for a kind of creature.
const char* KindName(int kind);
}  // namespace tq

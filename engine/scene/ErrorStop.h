#pragma once
// The error stop: a file the game cannot run without is unusable. The game raises it once, with a
// message naming the file and what is wrong; from then on nothing is saved, the headless runner ends
// at once with exit status 3, and a window shows the error screen until the player closes it (then
// exit status 3 too). It is never cleared in a run; tests clear it between cases.
#include <string>

namespace qe {

// Logs "ERROR: STARTUP: <message>"; the first message is kept, later ones are only logged.
void raiseErrorStop(const std::string& message);
bool errorStopRaised();
const std::string& errorStopMessage();
void clearErrorStopForTests();

}  // namespace qe

#pragma once
// SIGINT and SIGTERM (Ctrl+C, a kill, a session ending) only set a flag here; the frame loop looks at
// it before each frame and ends the run, so the app leaves as it does when its window is closed
// (its state saved), never from inside the signal handler.

namespace qe {

void installQuitSignalHandlers();
bool quitSignalReceived();
// Forgets a received signal (tests that raise one).
void clearQuitSignal();

}  // namespace qe

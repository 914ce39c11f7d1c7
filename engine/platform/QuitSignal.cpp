/*
 * Turns SIGINT and SIGTERM into one flag that stays set until cleared.
 */
#include "engine/platform/QuitSignal.h"

#include <csignal>

namespace qe {
namespace {

// This type is one a signal handler may portably write.
volatile std::sig_atomic_t quitReceived = 0;

extern "C" void onQuitSignal(int) { quitReceived = 1; }

}  // namespace

void installQuitSignalHandlers() {
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGTERM, onQuitSignal);
}

bool quitSignalReceived() { return quitReceived != 0; }

void clearQuitSignal() { quitReceived = 0; }

}  // namespace qe

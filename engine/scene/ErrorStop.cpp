/*
 * Holds one process-wide flag and message; raising logs every message but stores just the first,
 * which the two getters report until the state is reset.
 */
#include "engine/scene/ErrorStop.h"

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

namespace {
struct ErrorStopState {
    bool raised = false;
    std::string message;
};

// Built on first use, whatever the static initialisation order.
ErrorStopState& state() {
    static ErrorStopState s;
    return s;
}
}  // namespace

void raiseErrorStop(const std::string& message) {
    QE_LOGE(logtag::kStartup, "%s", message.c_str());
    if (state().raised) return;
    state().raised = true;
    state().message = message;
}

bool errorStopRaised() { return state().raised; }

const std::string& errorStopMessage() { return state().message; }

void clearErrorStopForTests() { state() = ErrorStopState(); }

}  // namespace qe

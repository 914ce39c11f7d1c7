#include "engine/base/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/LogTags.h"

namespace qe {

void assertFailed(const char* condition, const char* message, const char* file, int line,
                  const char* function) {
    char text[1024];
    std::snprintf(text, sizeof text, "Assertion failed: %s (%s), file %s, function %s, line %d",
                  message ? message : "", condition ? condition : "", file ? file : "?",
                  function ? function : "?", line);
    log(LogLevel::Error, logtag::kAssert, "%s", text);
    // Bare line too, so the message is the last thing on stderr even with a log file open.
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
}

}  // namespace qe

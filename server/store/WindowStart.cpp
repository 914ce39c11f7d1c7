#include "server/store/Store.h"

namespace records {

int64_t windowStart(Window window, int64_t now) {
    constexpr int64_t kDay = 86400;
    if (now < 0) now = 0;
    const int64_t dayStart = now - now % kDay;
    switch (window) {
    case Window::Day:
        return dayStart;
    case Window::Week: {
        // 1970-01-01 was a Thursday: days since the epoch plus 3, modulo 7, counts from Monday.
        const int64_t daysSinceMonday = (dayStart / kDay + 3) % 7;
        return dayStart - daysSinceMonday * kDay;
    }
    case Window::All:
        return 0;
    }
    return 0;
}

} // namespace records

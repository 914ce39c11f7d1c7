// Where the day and week windows start: 00:00 UTC, and Monday 00:00 UTC, at and around the edges.
#include <gtest/gtest.h>

#include "server/store/Store.h"

namespace records {
namespace {

// One clock reading in Unix seconds with the starts expected for its day and its week.
struct WindowCase {
    const char* what;
    int64_t now;
    int64_t day;
    int64_t week;
};

TEST(StoreWindowStart, DaysAndWeeksStartAtMidnightAndMondayUtc) {
    // Monday 1767571200 less 604800 is 1766966400, the start of the week before. The epoch's week
    // starts three days earlier, hence a negative start. For -5 the clock is first raised to 0;
    // otherwise its day would start at -86400.
    const WindowCase cases[] = {
        {"Monday 00:00:00 starts both", 1767571200, 1767571200, 1767571200},
        {"Sunday 23:59:59 is the week before", 1767571199, 1767484800, 1766966400},
        {"Sunday noon", 1767528000, 1767484800, 1766966400},
        {"Monday 23:59:59", 1767657599, 1767571200, 1767571200},
        {"a week spanning New Year", 1767225600, 1767225600, 1766966400},
        {"leap day", 1709210096, 1709164800, 1708905600},
        {"the epoch, a Thursday", 0, 0, -3 * 86400},
        {"a clock before the epoch counts as the epoch", -5, 0, -3 * 86400},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowStart(Window::Day, c.now), c.day) << c.what;
        EXPECT_EQ(windowStart(Window::Week, c.now), c.week) << c.what;
        // The window without a limit starts at 0 whatever the clock says.
        EXPECT_EQ(windowStart(Window::All, c.now), 0) << c.what;
    }
}

} // namespace
} // namespace records

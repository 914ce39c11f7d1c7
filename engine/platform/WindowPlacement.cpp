/*
 * Turns the saved window line into a placement and back, and fits a placement to the displays
 * present. Loading goes through parseWindowPlacement, which checks the text but knows nothing of
 * displays, so a loaded placement needs fitToDisplays before it is used. That picks a display
 * first, then bounds the size, then the position, since each step uses the result of the one
 * before.
 */
#include "engine/platform/WindowPlacement.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/base/BoundedRead.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/WholeFile.h"

namespace qe {

namespace {

const char* const kFileName = "window.txt";
// Sizes past this are no window anyone had.
constexpr int kMaxSide = 16384;

// Takes digits with an optional minus, so "+5" and a lone "-" fail. At most six characters, from
// "-99999" to "999999", keeps std::stoi within int. On failure out is left as it was.
bool readInt(const std::string& t, int& out) {
    if (t.empty() || t.size() > 6) return false;
    size_t start = t[0] == '-' ? 1 : 0;
    if (start == t.size() || t.find_first_not_of("0123456789", start) != std::string::npos) return false;
    out = std::stoi(t);
    return true;
}

// The display under most of the window, else the nearest one (by the gap between the two).
size_t displayFor(const Rect& window, const std::vector<Rect>& displays) {
    size_t best = 0;
    double bestOverlap = 0, bestGap = -1;
    for (size_t i = 0; i < displays.size(); ++i) {
        const Rect& d = displays[i];
        double ow = std::min(d.maxX(), window.maxX()) - std::max(d.minX(), window.minX());
        double oh = std::min(d.maxY(), window.maxY()) - std::max(d.minY(), window.minY());
        if (ow > 0 && oh > 0) {
            if (ow * oh > bestOverlap) {
                bestOverlap = ow * oh;
                best = i;
            }
            continue;
        }
        // Once a display overlaps the window, gaps no longer matter; an overlap found later also
        // replaces a nearest display chosen earlier.
        if (bestOverlap > 0) continue;
        // A negative overlap is the distance on that axis. A display spanning x 0 to 1920 and a
        // window from 2000 to 2800 give ow = -80, a gap of 80 if they share rows.
        double gap = std::max(0.0, -ow) + std::max(0.0, -oh);
        if (bestGap < 0 || gap < bestGap) {
            bestGap = gap;
            best = i;
        }
    }
    return best;
}

}  // namespace

std::optional<WindowPlacement> parseWindowPlacement(const std::string& text) {
    std::istringstream in(text);
    std::string xs, ys, ws, hs, extra;
    if (!(in >> xs >> ys >> ws >> hs) || (in >> extra)) return std::nullopt;
    WindowPlacement p;
    if (!readInt(ws, p.width) || !readInt(hs, p.height)) return std::nullopt;
    if (p.width < 1 || p.height < 1 || p.width > kMaxSide || p.height > kMaxSide) return std::nullopt;
    // Both must be dashes: "- 5 800 600" falls through to readInt, which rejects the "-".
    if (xs == "-" && ys == "-") return p;
    if (!readInt(xs, p.x) || !readInt(ys, p.y)) return std::nullopt;
    p.hasPosition = true;
    return p;
}

std::string formatWindowPlacement(const WindowPlacement& p) {
    std::string pos = p.hasPosition ? std::to_string(p.x) + " " + std::to_string(p.y) : "- -";
    return pos + " " + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
}

WindowPlacement fitToDisplays(WindowPlacement p, const std::vector<Rect>& displays, size_t opening) {
    p.width = std::clamp(p.width, kMinWindowWidth, kMaxSide);
    p.height = std::clamp(p.height, kMinWindowHeight, kMaxSide);
    if (displays.empty()) {
        p.hasPosition = false;
        return p;
    }
    // An index past the end falls back to the first display.
    size_t on = opening < displays.size() ? opening : 0;
    if (p.hasPosition) {
        on = displayFor(Rect(float(p.x), float(p.y), float(p.width), float(p.height)), displays);
        const Rect& d = displays[on];
        // Edges that only touch count as off the display: a window at x 1920 is outside one that
        // ends at 1920.
        if (d.maxX() <= float(p.x) || float(p.x + p.width) <= d.minX() || d.maxY() <= float(p.y) ||
            float(p.y + p.height) <= d.minY())
            QE_LOGI(logtag::kWindow, "the remembered position %d,%d is on no display; moved on to the nearest", p.x, p.y);
    }
    const Rect& d = displays[on];
    const int left = int(d.minX()), top = int(d.minY());
    const int w = int(d.size.width), h = int(d.size.height);
    // The minimum wins over a display smaller than it.
    p.width = std::max(kMinWindowWidth, std::min(p.width, w));
    p.height = std::max(kMinWindowHeight, std::min(p.height, h));
    if (!p.hasPosition) {
        // A window 800 wide on a display 1920 wide starts 560 from its left edge.
        p.x = left + (w - p.width) / 2;
        p.y = top + (h - p.height) / 2;
        p.hasPosition = true;
    }
    // The left edge is applied last, so it wins when the minimum size exceeds the display. With
    // left 0, w 500 and width 568 the inner limit is -68, and x becomes 0. The same holds for the
    // top.
    p.x = std::max(left, std::min(p.x, left + w - p.width));
    p.y = std::max(top, std::min(p.y, top + h - p.height));
    return p;
}

std::optional<WindowPlacement> loadWindowPlacement(const std::string& dir) {
    std::string text, reason;
    ReadStatus read = readFileWithin(dir + kFileName, readlimit::kWindowPlacement, text, &reason);
    // No file is an ordinary case, so it is not logged; other read failures are.
    if (read == ReadStatus::Missing) return std::nullopt;
    if (read != ReadStatus::Ok) {
        QE_LOGW(logtag::kWindow, "ignoring %s", reason.c_str());
        return std::nullopt;
    }
    auto p = parseWindowPlacement(text);
    if (!p) QE_LOGW(logtag::kWindow, "ignoring %s%s: not a window placement", dir.c_str(), kFileName);
    return p;
}

bool saveWindowPlacement(const std::string& dir, const WindowPlacement& p) {
    const std::string text = formatWindowPlacement(p);
    std::string reason;
    if (writeFileWhole(dir + kFileName, text.data(), text.size(), false, &reason)) return true;
    QE_LOGW(logtag::kWindow, "%s", reason.c_str());
    return false;
}

}  // namespace qe

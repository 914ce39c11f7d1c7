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
// The part of the window that must be on a display for its position to count.
constexpr int kGrabWidth = 100, kGrabHeight = 40;

bool readInt(const std::string& t, int& out) {
    if (t.empty() || t.size() > 6) return false;
    size_t start = t[0] == '-' ? 1 : 0;
    if (start == t.size() || t.find_first_not_of("0123456789", start) != std::string::npos) return false;
    out = std::stoi(t);
    return true;
}

}  // namespace

std::optional<WindowPlacement> parseWindowPlacement(const std::string& text) {
    std::istringstream in(text);
    std::string xs, ys, ws, hs, extra;
    if (!(in >> xs >> ys >> ws >> hs) || (in >> extra)) return std::nullopt;
    WindowPlacement p;
    if (!readInt(ws, p.width) || !readInt(hs, p.height)) return std::nullopt;
    if (p.width < 1 || p.height < 1 || p.width > kMaxSide || p.height > kMaxSide) return std::nullopt;
    if (xs == "-" && ys == "-") return p;
    if (!readInt(xs, p.x) || !readInt(ys, p.y)) return std::nullopt;
    p.hasPosition = true;
    return p;
}

std::string formatWindowPlacement(const WindowPlacement& p) {
    std::string pos = p.hasPosition ? std::to_string(p.x) + " " + std::to_string(p.y) : "- -";
    return pos + " " + std::to_string(p.width) + " " + std::to_string(p.height) + "\n";
}

WindowPlacement fitToDisplays(WindowPlacement p, const std::vector<Rect>& displays) {
    p.width = std::clamp(p.width, kMinWindowWidth, kMaxSide);
    p.height = std::clamp(p.height, kMinWindowHeight, kMaxSide);
    if (!p.hasPosition) return p;
    bool seen = false;
    for (const Rect& d : displays) {
        // The grab region lies wholly on this display.
        if (p.x >= d.minX() && p.y >= d.minY() && p.x + kGrabWidth <= d.maxX() && p.y + kGrabHeight <= d.maxY())
            seen = true;
    }
    if (!seen) {
        QE_LOGI(logtag::kWindow, "the remembered position %d,%d is on no display; the window opens centred", p.x, p.y);
        p.hasPosition = false;
    }
    return p;
}

std::optional<WindowPlacement> loadWindowPlacement(const std::string& dir) {
    std::string text, reason;
    ReadStatus read = readFileWithin(dir + kFileName, readlimit::kWindowPlacement, text, &reason);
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

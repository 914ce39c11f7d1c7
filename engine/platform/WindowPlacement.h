#pragma once
// Where the desktop window was and how large, kept between launches in a small text file of its own
// in the writable directory ("window.txt": one line "x y width height", or "- - width height" when
// the position is not known). The window opens there again unless the command line says otherwise;
// the headless runner never reads it.
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"

namespace qe {

struct WindowPlacement {
    int x = 0, y = 0;
    int width = 0, height = 0;
    bool hasPosition = false;
};

// The smallest window the game lays out in: the quarter tier's reference screen.
constexpr int kMinWindowWidth = 568;
constexpr int kMinWindowHeight = 384;

// Reads the line; nothing for text that is not one (damaged or foreign files are ignored).
std::optional<WindowPlacement> parseWindowPlacement(const std::string& text);
std::string formatWindowPlacement(const WindowPlacement& p);

// The remembered window fitted to the display it opens on, given the displays' usable rectangles
// (without panels and docks): the display under most of the window, else the one nearest to it (a
// display unplugged since, a position saved on a larger desktop), else, for a window without a
// position, `opening`. The size is raised to the minimum and cut to that display (a size saved on a
// 4K monitor, or 16384x16384, opens at most as large as a small screen's usable area), and the
// window is moved wholly on to it, centred when it had no position. Without a known display only
// the size is bounded (to the minimum and 16384) and no position is kept.
WindowPlacement fitToDisplays(WindowPlacement p, const std::vector<Rect>& displays, size_t opening = 0);

// The file in dir (ending with a separator); nothing when it is absent or unreadable.
std::optional<WindowPlacement> loadWindowPlacement(const std::string& dir);
// False (logged) when the file cannot be written; it is written whole or not at all.
bool saveWindowPlacement(const std::string& dir, const WindowPlacement& p);

}  // namespace qe

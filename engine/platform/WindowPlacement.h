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

// The size raised to the minimum and, for a position, kept only when the window's top-left corner
// region (where its title bar is grabbed) lies on one of the displays; a display unplugged since
// would otherwise open the window where no one can see it.
WindowPlacement fitToDisplays(WindowPlacement p, const std::vector<Rect>& displays);

// The file in dir (ending with a separator); nothing when it is absent or unreadable.
std::optional<WindowPlacement> loadWindowPlacement(const std::string& dir);
// False (logged) when the file cannot be written; it is written whole or not at all.
bool saveWindowPlacement(const std::string& dir, const WindowPlacement& p);

}  // namespace qe

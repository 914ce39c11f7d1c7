#pragma once
// The plain screen the error stop shows: what went wrong, in the font built into the binary, so it
// draws whatever file is broken.
#include <string>
#include <vector>

namespace qe {

class Scene;

inline constexpr char kCannotStartHeading[] = "The game cannot start.";

// The lines the screen shows for a message: a heading, the message wrapped at word boundaries to
// at most columns characters, and how to leave.
std::vector<std::string> errorScreenLines(const std::string& message, size_t columns = 56,
                                          const std::string& heading = kCannotStartHeading);

// A new scene named "ErrorScene" that fills the visible area with the lines above (the same plain
// screen also tells a second copy that the game is already running).
Scene* createErrorScene(const std::string& message, const std::string& heading = kCannotStartHeading);

}  // namespace qe

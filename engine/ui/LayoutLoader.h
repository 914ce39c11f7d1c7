#pragma once
// Builds a node tree from a UI layout file (docs/formats.md, "UI layout"): nodes, sprites, buttons,
// texts and scroll views with their names, placement and children. A missing or malformed file logs
// one line ("WARNING: LAYOUT: <file>: <what>, at <where>") and gives nullptr; nothing is half built.
// Missing pictures or fonts inside a good file are left to the widgets' own handling.
#include <string>

namespace qe {
class Node;
}

namespace qe::ui {

// The root of the tree built from a layout file found through the search paths; autoreleased.
Node* loadLayout(const std::string& file);
// The same from the file's text; source names it in the log line.
Node* loadLayoutFromString(const std::string& text, const std::string& source);

}  // namespace qe::ui

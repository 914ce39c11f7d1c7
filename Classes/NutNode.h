#pragma once
// One collectable nut: a plain record whose root node, in some layer, is the nut's position. The game
// scene and the menu each keep a list of them and move, catch and remove them every frame.
namespace qe {
class Node;
}

class NutNode {
public:
    NutNode() = default;
    NutNode(const NutNode&) = delete;
    NutNode& operator=(const NutNode&) = delete;
    // Removes rootNode from its parent, stopping its actions.
    ~NutNode();

    // Builds the swaying nut 200 points above the top edge, somewhere over the middle half of the width.
    void create(qe::Node* layer);

    qe::Node* rootNode = nullptr;
    bool removeMe = false;
};

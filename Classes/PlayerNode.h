#pragma once
// One creature: its Box2D body, the empty node that carries its pictures, its skeleton and the flags
// the game logic keeps about it. Kinds: 1 zumbit, 2 fox, 3 thrown-back zumbit.
#include <box2d/box2d.h>

namespace qe {
class Node;
class Sprite;
class MotionStreak;
class SkeletonAnimation;
}  // namespace qe

class PlayerNode {
public:
    PlayerNode() = default;
    PlayerNode(const PlayerNode&) = delete;
    PlayerNode& operator=(const PlayerNode&) = delete;
    // Detaches pointer and rootNode (with cleanup) and destroys the body; its world must still exist.
    ~PlayerNode();

    // Builds rootNode in layer and the body in world at position (metres). The flags pick the variant.
    void create(b2World* world, qe::Node* layer, b2Vec2 position, bool circular = false, bool heavy = false,
                bool small = false, bool hiscoreShape = false);

    b2Body* getBody() { return body; }
    qe::Node* getRootNode() { return rootNode; }
    qe::SkeletonAnimation* getSkeleton() { return skeleton; }
    // The caller has already added the skeleton to rootNode.
    void setSkeleton(qe::SkeletonAnimation* s) { skeleton = s; }

    float age = 0;
    b2Vec2 shootForce{0, 0};
    bool removeMe = false;
    b2Vec2 lastVelocity{0, 0};
    int kind = 1;
    qe::Sprite* pointer = nullptr;
    bool rescued = false;
    qe::MotionStreak* streak = nullptr;
    b2Body* body = nullptr;
    qe::Node* rootNode = nullptr;
    qe::SkeletonAnimation* skeleton = nullptr;
};

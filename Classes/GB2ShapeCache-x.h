#pragma once
// Named physics shapes read from a shape file (an XML property list drawn outside the code). Any body
// can be given the fixtures of a loaded shape; the stored definitions are copied by Box2D, so one shape
// serves any number of bodies.
#include <box2d/box2d.h>

#include <map>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"

// One prepared fixture, a node of the shape's singly linked list. Owns its Box2D shape.
class FixtureDef {
public:
    FixtureDef() = default;
    FixtureDef(const FixtureDef&) = delete;
    FixtureDef& operator=(const FixtureDef&) = delete;
    ~FixtureDef();

    FixtureDef* next = nullptr;  // owned
    b2FixtureDef fixtureDef;     // its shape points at the owned polygon or circle
    int callbackValue = 0;       // "userdataCbValue"; kept, not used
};

// One named shape.
class BodyDef {
public:
    BodyDef() = default;
    BodyDef(const BodyDef&) = delete;
    BodyDef& operator=(const BodyDef&) = delete;
    ~BodyDef();

    FixtureDef* firstFixture = nullptr;  // owned; file order
    qe::Vec2 anchorPoint;                // as written in the file, not scaled
};

class GB2ShapeCache {
public:
    // The process-wide library, created empty on first use.
    static GB2ShapeCache* sharedGB2ShapeCache();

    // Reads a shape file through the asset search paths and adds (or replaces) its shapes.
    void addShapesWithFile(const std::string& path);
    // Creates the named shape's fixtures on body, in file order. The name must be loaded.
    void addFixturesToBody(b2Body* body, const std::string& shape);
    // The named shape's anchor point as written. The name must be loaded.
    qe::Vec2 anchorPointForShape(const std::string& shape);
    // Forgets every shape.
    void reset();

    std::map<std::string, std::unique_ptr<BodyDef>> shapeObjects;
    float ptmRatio = 0;

private:
    GB2ShapeCache() = default;
};

// The physics shape file reader, with every shape it keeps put on a body in a real world.
#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "GB2ShapeCache-x.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("fuzz_shapes.plist", data, size);
    GB2ShapeCache* shapes = GB2ShapeCache::sharedGB2ShapeCache();
    shapes->reset();
    shapes->addShapesWithFile("fuzz_shapes.plist");
    std::vector<std::string> names;
    for (const auto& entry : shapes->shapeObjects) names.push_back(entry.first);
    b2World world(b2Vec2(0, -9));
    for (const std::string& name : names) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = world.CreateBody(&def);
        shapes->addFixturesToBody(body, name);
        (void)shapes->anchorPointForShape(name);
    }
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60, 8, 3);
    shapes->reset();
    return 0;
}

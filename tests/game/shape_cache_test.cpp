// The shape library read from real plist fixtures, with the fixtures created on real Box2D bodies.
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GB2ShapeCache-x.h"
#include "engine/base/Log.h"
#include "../engine/base_test_support.h"

namespace {

// Loads shape files into the shared GB2ShapeCache, attaches named shapes to Box2D bodies and
// compares the fixtures, the stored records and the log with what each file should give. The cache
// is one shared object, so SetUp and TearDown both reset it and no shape leaks into another test.
// A log sink collects each line for the checks on warnings. The usual order is to load a file,
// call addFixturesToBody with a name, then read the fixtures back from the body. Damaged input is
// either taken from fixture files or assembled as XML by small helpers.
std::string fixturePath(const char* name) { return std::string(QM_TEST_DATA) + "/" + name; }

class ShapeCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        cache = GB2ShapeCache::sharedGB2ShapeCache();
        cache->reset();
        qe::setLogSink([this](qe::LogLevel, const std::string& line) { lines.push_back(line); });
        b2BodyDef def;
        def.type = b2_dynamicBody;
        body = world.CreateBody(&def);
    }
    void TearDown() override {
        // The sink captures this fixture object, so it must be removed before the object and its
        // lines are destroyed.
        qe::setLogSink(nullptr);
        cache->reset();
    }
    // Matches a part of any line collected since the last clear, so a test that runs several cases
    // must clear the lines between them.
    bool logged(const std::string& text) const {
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<b2Fixture*> fixtures() const {
        std::vector<b2Fixture*> out;
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) out.push_back(f);
        // Box2D prepends new fixtures; reverse to creation order.
        return std::vector<b2Fixture*>(out.rbegin(), out.rend());
    }

    GB2ShapeCache* cache = nullptr;
    std::vector<std::string> lines;
    b2World world{b2Vec2(0, -9)};
    b2Body* body = nullptr;
};

TEST_F(ShapeCacheTest, CircleIsScaledByPtmRatioAndKeepsItsSettings) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    EXPECT_FLOAT_EQ(cache->ptmRatio, 32.0f);
    EXPECT_TRUE(logged("ptmRatio = 32.000000"));
    cache->addFixturesToBody(body, "ball");
    auto fx = fixtures();
    ASSERT_EQ(fx.size(), 1u);
    ASSERT_EQ(fx[0]->GetType(), b2Shape::e_circle);
    auto* circle = static_cast<b2CircleShape*>(fx[0]->GetShape());
    // Lengths are divided by the ratio: at 32 pixels to the metre, 0.5 m stands for 16 pixels and
    // the centre at 1.0 m for 32.
    EXPECT_FLOAT_EQ(circle->m_radius, 0.5f);
    EXPECT_FLOAT_EQ(circle->m_p.x, 1.0f);
    EXPECT_FLOAT_EQ(circle->m_p.y, 0.0f);
    EXPECT_TRUE(fx[0]->IsSensor());
    EXPECT_FLOAT_EQ(fx[0]->GetFriction(), 0.3f);
    EXPECT_FLOAT_EQ(fx[0]->GetDensity(), 2.0f);
    EXPECT_FLOAT_EQ(fx[0]->GetRestitution(), 0.4f);
    EXPECT_EQ(fx[0]->GetFilterData().categoryBits, 4);
    EXPECT_EQ(fx[0]->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fx[0]->GetFilterData().groupIndex, -3);
    // Box2D's fixture has no such field, so the value is read from the cache's own record of the
    // shape.
    EXPECT_EQ(cache->shapeObjects.at("ball")->firstFixture->callbackValue, 7);
}

TEST_F(ShapeCacheTest, PolygonPiecesBecomeFixturesWithIdenticalSettingsAndUnknownTypeIsSkipped) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    EXPECT_TRUE(logged("ERROR: SHAPES: Unknown fixtureType"));
    cache->addFixturesToBody(body, "three");
    auto fx = fixtures();
    ASSERT_EQ(fx.size(), 3u);
    // One fixture entry yields a Box2D fixture per polygon piece, since Box2D takes only convex
    // polygons. The vertex counts, in creation order, show that the pieces are neither merged nor
    // reordered.
    const int expectedCounts[] = {3, 4, 3};
    for (size_t i = 0; i < fx.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(fx[i]->GetType(), b2Shape::e_polygon);
        EXPECT_EQ(static_cast<b2PolygonShape*>(fx[i]->GetShape())->m_count, expectedCounts[i]);
        EXPECT_FALSE(fx[i]->IsSensor());
        EXPECT_FLOAT_EQ(fx[i]->GetFriction(), 0.6f);
        EXPECT_FLOAT_EQ(fx[i]->GetDensity(), 1.5f);
        EXPECT_FLOAT_EQ(fx[i]->GetRestitution(), 0.2f);
        EXPECT_EQ(fx[i]->GetFilterData().categoryBits, 2);
        EXPECT_EQ(fx[i]->GetFilterData().maskBits, 1);
        EXPECT_EQ(fx[i]->GetFilterData().groupIndex, 0);
        EXPECT_EQ(cache->shapeObjects.at("three")->firstFixture->callbackValue, 0);
    }
    // The first piece spans 64 x 32 pixels: 2 x 1 metres, no axis flipped.
    b2AABB box;
    // Box2D widens a polygon's bounding box by a thin skin on each side, which is why the sizes
    // are compared with a tolerance. An upper bound near 1 also rules out a flipped y axis, which
    // would put it near 0.
    fx[0]->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
    EXPECT_NEAR(box.upperBound.x - box.lowerBound.x, 2.0f, 0.02f);
    EXPECT_NEAR(box.upperBound.y, 1.0f, 0.02f);
}

TEST_F(ShapeCacheTest, SameShapeServesSeveralBodies) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    b2Body* other = world.CreateBody(&def);
    cache->addFixturesToBody(body, "three");
    cache->addFixturesToBody(other, "three");
    // CreateFixture clones the shape it is given, so destroying one body must leave the cache and
    // the other body's fixtures intact. It happens before the first step, so the two bodies, which
    // start at the same place, never push each other apart.
    world.DestroyBody(other);
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60, 8, 3);
    EXPECT_EQ(fixtures().size(), 3u);
    EXPECT_LT(body->GetPosition().y, 0.0f);
}

TEST_F(ShapeCacheTest, BodyWithoutFixturesIsStoredAndAnchorIsKeptAsWritten) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    cache->addFixturesToBody(body, "empty");
    EXPECT_TRUE(fixtures().empty());
    qe::Vec2 a = cache->anchorPointForShape("empty");
    // Unlike vertices and radii, the anchor is not divided by the ratio: at 32 pixels to the
    // metre, 12.5 would have become about 0.39.
    EXPECT_FLOAT_EQ(a.x, 12.5f);
    EXPECT_FLOAT_EQ(a.y, -34.0f);
    EXPECT_EQ(cache->anchorPointForShape("three"), qe::Vec2(0.25f, 0.75f));
}

TEST_F(ShapeCacheTest, UnsupportedFormatIsReportedAndStillRead) {
    cache->addShapesWithFile(fixturePath("game_shapes_format2.plist"));
    EXPECT_TRUE(logged("ERROR: SHAPES: Format not supported"));
    cache->addFixturesToBody(body, "later");
    auto fx = fixtures();
    ASSERT_EQ(fx.size(), 1u);
    // With this file's ratio of 100, a radius of 0.5 m stands for 50 pixels, so the metadata is
    // used in spite of the reported format.
    EXPECT_FLOAT_EQ(fx[0]->GetShape()->m_radius, 0.5f);
}

TEST_F(ShapeCacheTest, SecondFileAddsShapesAndKeepsEarlierOnes) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    cache->addShapesWithFile(fixturePath("game_shapes_format2.plist"));
    // The four are ball, three and empty from the first file and later from the second.
    EXPECT_EQ(cache->shapeObjects.size(), 4u);
    // There is one ratio for the whole cache, and it is that of the file loaded last.
    EXPECT_FLOAT_EQ(cache->ptmRatio, 100.0f);
}

TEST_F(ShapeCacheTest, MissingAndEmptyFilesAreReportedAndLoadNothing) {
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"game_shapes_absent.plist", "ERROR: SHAPES: Shape-file not found"},
        {"game_shapes_empty.plist", "ERROR: SHAPES: plist file empty or not existing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Drops the previous case's message, so each file has to produce its own.
        lines.clear();
        cache->addShapesWithFile(fixturePath(c.file));
        EXPECT_TRUE(logged(c.message));
        EXPECT_TRUE(cache->shapeObjects.empty());
    }
}

// Box2D aborts on such pieces; the rest of the fixture and the file still load.
TEST_F(ShapeCacheTest, PolygonPieceThatSpansNoAreaIsSkippedWithAWarning) {
    cache->addShapesWithFile(fixturePath("game_shapes_degenerate.plist"));
    for (const char* name : {"inline", "inline4", "repeated", "nearlyrepeated", "malformed"}) {
        SCOPED_TRACE(name);
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* target = world.CreateBody(&def);
        cache->addFixturesToBody(target, name);
        ASSERT_NE(target->GetFixtureList(), nullptr);
        // Only the good piece may remain: a second fixture would mean that the piece without area
        // got through.
        EXPECT_EQ(target->GetFixtureList()->GetNext(), nullptr);
        auto* kept = static_cast<b2PolygonShape*>(target->GetFixtureList()->GetShape());
        EXPECT_EQ(kept->m_count, 3);
        EXPECT_NEAR(target->GetMass(), 0.5f, 1e-4f);  // the 1 x 1 m right triangle at density 1
        EXPECT_TRUE(logged(std::string("body ") + name + " fixture 0 has a polygon piece that spans no area"));
    }
}

// One fixture dictionary of a shape file; the caller gives what follows "isSensor".
std::string fixtureXml(const std::string& tail, const std::string& density = "1",
                       const std::string& category = "1") {
    // The defaults describe a fixture the physics accepts, so a case changes just the value it is
    // about.
    return "<dict><key>filter_categoryBits</key><integer>" + category +
           "</integer><key>filter_maskBits</key><integer>65535</integer>"
           "<key>filter_groupIndex</key><integer>0</integer><key>friction</key><real>0.5</real>"
           "<key>density</key><real>" + density + "</real><key>restitution</key><real>0</real>"
           "<key>isSensor</key><integer>0</integer>" + tail + "</dict>";
}

std::string polygonXml(const std::vector<std::string>& points) {
    // The polygons key holds an array of pieces and each piece an array of points, hence the two
    // closing tags; a call writes a single piece.
    std::string piece = "<array>";
    for (const std::string& p : points) piece += "<string>" + p + "</string>";
    return "<key>fixture_type</key><string>POLYGON</string><key>polygons</key><array>" + piece + "</array></array>";
}

std::string circleXml(const std::string& radius, const std::string& position) {
    return "<key>fixture_type</key><string>CIRCLE</string><key>circle</key><dict><key>radius</key><real>" + radius +
           "</real><key>position</key><string>" + position + "</string></dict>";
}

// A piece the physics cannot take is skipped with one line; the body keeps its good fixture (the
// 1 x 1 m right triangle) and nothing aborts, in Box2D or here.
TEST_F(ShapeCacheTest, PiecesThePhysicsCannotTakeAreSkippedWithALine) {
    // At 32 pixels to the metre the legs are 1 m long, so the area is 0.5 and the default density
    // of 1 gives the mass of 0.5 checked below.
    const std::string triangle = fixtureXml(polygonXml({"{0,0}", "{32,0}", "{0,32}"}));
    std::vector<std::string> ninegon;
    for (int i = 0; i < 9; ++i) {
        // Nine points 40 degrees apart on a circle of 32 pixels, or 1 m. They form a proper convex
        // polygon, so the number of vertices is the only thing wrong with it.
        float a = 6.2831853f * i / 9;
        ninegon.push_back("{" + std::to_string(32 * std::cos(a)) + "," + std::to_string(32 * std::sin(a)) + "}");
    }
    struct Case {
        const char* what;
        std::string fixture;
        const char* logged;
    };
    // Values that are finite but far too large have their own rows, because a check for nan and
    // infinity alone would let them pass: 1e24 pixels is still about 3e22 m.
    const Case cases[] = {
        {"nine vertices", fixtureXml(polygonXml(ninegon)), "has a polygon piece of 9 vertices (3 to 8 fit); skipped"},
        {"an infinite vertex", fixtureXml(polygonXml({"{inf,0}", "{32,0}", "{0,32}"})), "vertex that is not a number"},
        {"a nan vertex", fixtureXml(polygonXml({"{nan,0}", "{32,0}", "{0,32}"})), "vertex that is not a number"},
        {"a vertex of 1e24", fixtureXml(polygonXml({"{1e24,0}", "{32,0}", "{0,1e24}"})), "beyond 1000 m; skipped"},
        {"a nan radius", fixtureXml(circleXml("nan", "{0,0}")), "has a circle whose radius or centre"},
        {"a negative radius", fixtureXml(circleXml("-3", "{0,0}")), "has a circle whose radius or centre"},
        {"a huge centre", fixtureXml(circleXml("16", "{1e30,0}")), "has a circle whose radius or centre"},
        {"a negative density", fixtureXml(polygonXml({"{0,0}", "{32,0}", "{0,32}"}), "-1"),
         "friction, density or restitution that is negative or not a number"},
        {"a nan density", fixtureXml(polygonXml({"{0,0}", "{32,0}", "{0,32}"}), "nan"),
         "friction, density or restitution that is negative or not a number"},
        {"category bits beyond 16 bits", fixtureXml(polygonXml({"{0,0}", "{32,0}", "{0,32}"}), "1", "70000"),
         "has filter bits beyond 16 bits"},
    };
    basetest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bad fixture goes first, as fixture 0, and the good triangle after it, so the body
        // gets its triangle only if loading carries on past the skip.
        std::string file = dir.write("shapes.plist",
                                     "<plist><dict><key>metadata</key><dict><key>format</key><integer>1</integer>"
                                     "<key>ptm_ratio</key><real>32</real></dict><key>bodies</key><dict><key>b</key>"
                                     "<dict><key>anchorpoint</key><string>{0,0}</string><key>fixtures</key><array>" +
                                         c.fixture + triangle + "</array></dict></dict></dict></plist>");
        // Each case defines a body named b in the same file path, so the shape of the case before
        // has to go first.
        cache->reset();
        lines.clear();
        cache->addShapesWithFile(file);
        // An exact count shows that the skip is reported once and that the good triangle causes no
        // line. It is an ASSERT because lines[1] is read next.
        ASSERT_EQ(lines.size(), 2u);  // the ptm line and the skip
        // Calling rfind with position 0 tests for a prefix: the line must begin with this text,
        // not just contain it.
        EXPECT_EQ(lines[1].rfind("WARNING: SHAPES: " + file + " body b fixture 0 has ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(c.logged), std::string::npos) << lines[1];
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* target = world.CreateBody(&def);
        cache->addFixturesToBody(target, "b");
        ASSERT_NE(target->GetFixtureList(), nullptr);
        EXPECT_EQ(target->GetFixtureList()->GetNext(), nullptr);
        EXPECT_NEAR(target->GetMass(), 0.5f, 1e-4f);
    }
}

// A file that exists but cannot be read as a property list is said to be malformed, not missing.
TEST_F(ShapeCacheTest, AMalformedFileIsReportedAsMalformed) {
    basetest::TempDir dir;
    // The file exists and starts well, but its elements are never closed.
    std::string file = dir.write("shapes.plist", "<plist><dict><key>metadata</key><dict>");
    cache->addShapesWithFile(file);
    EXPECT_TRUE(logged("ERROR: SHAPES: Shape-file malformed (" + file + ")"));
    EXPECT_FALSE(logged("not found"));
    EXPECT_TRUE(cache->shapeObjects.empty());
}

using ShapeCacheDeathTest = ShapeCacheTest;

// The alias gives the suite a name ending in DeathTest, which GoogleTest runs ahead of other
// suites. Each EXPECT_DEATH runs its statement in a child process, so the abort leaves this
// process and its cache alone.
TEST_F(ShapeCacheDeathTest, UnknownNameAsserts) {
    cache->addShapesWithFile(fixturePath("game_shapes.plist"));
    // The pattern is matched against the assertion text, so it quotes the condition in the source,
    // and renaming pos or shapeObjects there means changing it here. A build with NDEBUG has no
    // assert to trigger it.
    EXPECT_DEATH(cache->addFixturesToBody(body, "nosuch"), "pos != shapeObjects.end\\(\\)");
    EXPECT_DEATH(cache->anchorPointForShape("nosuch"), "pos != shapeObjects.end\\(\\)");
}

}  // namespace

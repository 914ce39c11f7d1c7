#include "GB2ShapeCache-x.h"

#include "GameLogTags.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/Plist.h"

namespace {

// No outline of ours reaches a kilometre; a coordinate beyond it is a typo, and Box2D's area sums
// overflow long before 1e24.
const float kMaxMetres = 1000.0f;

bool usableLength(float metres) { return std::isfinite(metres) && std::fabs(metres) <= kMaxMetres; }

// Appends def at the end of the list that starts at head.
void appendFixture(BodyDef& body, FixtureDef* def) {
    FixtureDef** slot = &body.firstFixture;
    while (*slot) slot = &(*slot)->next;
    *slot = def;
}

bool hasKeys(const qe::PlistValue& dict, const std::vector<const char*>& keys, const std::string& where) {
    for (const char* key : keys) {
        if (!dict.has(key)) {
            qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s lacks \"%s\"; skipped", where.c_str(), key);
            return false;
        }
    }
    return true;
}

// The settings every piece of one file fixture shares; false (logged) when one is out of its range:
// filter bits beyond 16 bits, or a friction, density or restitution that is not a finite number
// (Box2D asserts on a negative density and mixes frictions through a square root).
bool readFixtureSettings(const qe::PlistValue& f, b2FixtureDef& def, const std::string& where) {
    int category = f["filter_categoryBits"].asInt(), mask = f["filter_maskBits"].asInt();
    int group = f["filter_groupIndex"].asInt();
    if (category < 0 || category > 0xffff || mask < 0 || mask > 0xffff || group < -0x8000 || group > 0x7fff) {
        qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s has filter bits beyond 16 bits; skipped", where.c_str());
        return false;
    }
    def.filter.categoryBits = static_cast<uint16>(category);
    def.filter.maskBits = static_cast<uint16>(mask);
    def.filter.groupIndex = static_cast<int16>(group);
    def.friction = f["friction"].asFloat();
    def.density = f["density"].asFloat();
    def.restitution = f["restitution"].asFloat();
    if (!std::isfinite(def.friction) || def.friction < 0 || !std::isfinite(def.density) || def.density < 0 ||
        !std::isfinite(def.restitution)) {
        qe::log(qe::LogLevel::Warning, gamelog::kShapes,
                "%s has a friction, density or restitution that is negative or not a number; skipped", where.c_str());
        return false;
    }
    def.isSensor = f["isSensor"].asInt() != 0;
    return true;
}

FixtureDef* makeFixture(const b2FixtureDef& settings, int callbackValue, b2Shape* shape) {
    auto* def = new FixtureDef;
    def->fixtureDef = settings;
    def->fixtureDef.shape = shape;
    def->callbackValue = callbackValue;
    return def;
}

// Box2D aborts on a piece whose points span no area: fewer than three left once it has merged the
// points closer than half its linear slop, or all of them in one line. Its own limits are mirrored here
// so such a piece in the file can be skipped instead.
bool spansArea(const b2Vec2* vertices, int count) {
    b2Vec2 kept[b2_maxPolygonVertices];
    int n = 0;
    const float weld = 0.5f * b2_linearSlop;
    for (int i = 0; i < count; ++i) {
        bool unique = true;
        for (int j = 0; j < n && unique; ++j) unique = b2DistanceSquared(vertices[i], kept[j]) >= weld * weld;
        if (unique) kept[n++] = vertices[i];
    }
    double largest = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k) {
                double ax = kept[j].x - kept[i].x, ay = kept[j].y - kept[i].y;
                double bx = kept[k].x - kept[i].x, by = kept[k].y - kept[i].y;
                largest = std::max(largest, std::fabs(ax * by - ay * bx) / 2);
            }
    // The hull holds the largest triangle; twice Box2D's smallest area leaves room for rounding.
    return largest > 2 * b2_epsilon;
}

void addPolygonPieces(BodyDef& body, const qe::PlistValue& f, const b2FixtureDef& settings, int cb,
                      float ptm, const std::string& where) {
    for (const qe::PlistValue& piece : f["polygons"].asArray()) {
        // Box2D takes 3 to 8 vertices; a piece outside that is bad data, skipped like any other.
        const qe::PlistValue::Array& polygonArray = piece.asArray();
        if (polygonArray.size() < 3 || polygonArray.size() > b2_maxPolygonVertices) {
            qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s has a polygon piece of %zu vertices (3 to %d fit); skipped",
                    where.c_str(), polygonArray.size(), b2_maxPolygonVertices);
            continue;
        }
        b2Vec2 vertices[b2_maxPolygonVertices];
        int count = 0;
        bool usable = true;
        for (const qe::PlistValue& p : polygonArray) {
            qe::Vec2 v = p.asPoint();
            vertices[count++].Set(v.x / ptm, v.y / ptm);
            usable = usable && usableLength(vertices[count - 1].x) && usableLength(vertices[count - 1].y);
        }
        if (!usable) {
            qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s has a polygon piece with a vertex that is not a number or beyond "
                    "%g m; skipped", where.c_str(), double(kMaxMetres));
            continue;
        }
        if (!spansArea(vertices, count)) {
            qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s has a polygon piece that spans no area; skipped", where.c_str());
            continue;
        }
        auto* polygon = new b2PolygonShape;
        polygon->Set(vertices, count);
        appendFixture(body, makeFixture(settings, cb, polygon));
    }
}

void addCircle(BodyDef& body, const qe::PlistValue& f, const b2FixtureDef& settings, int cb, float ptm,
               const std::string& where) {
    const qe::PlistValue& c = f["circle"];
    if (!c.isDict() || !hasKeys(c, {"radius", "position"}, where + " circle")) return;
    float radius = c["radius"].asFloat() / ptm;
    qe::Vec2 p = c["position"].asPoint();
    b2Vec2 centre(p.x / ptm, p.y / ptm);
    if (!usableLength(radius) || !(radius > 0) || !usableLength(centre.x) || !usableLength(centre.y)) {
        qe::log(qe::LogLevel::Warning, gamelog::kShapes, "%s has a circle whose radius or centre is not a number, not positive "
                "or beyond %g m; skipped", where.c_str(), double(kMaxMetres));
        return;
    }
    auto* circle = new b2CircleShape;
    circle->m_radius = radius;
    circle->m_p = centre;
    appendFixture(body, makeFixture(settings, cb, circle));
}

void addFileFixture(BodyDef& body, const qe::PlistValue& f, float ptm, const std::string& where) {
    if (!hasKeys(f, {"filter_categoryBits", "filter_maskBits", "filter_groupIndex", "friction", "density",
                     "restitution", "isSensor", "fixture_type"},
                 where))
        return;
    b2FixtureDef settings;
    if (!readFixtureSettings(f, settings, where)) return;
    int cb = f.has("userdataCbValue") ? f["userdataCbValue"].asInt() : 0;
    const std::string& type = f["fixture_type"].asString();
    if (type == "POLYGON") {
        addPolygonPieces(body, f, settings, cb, ptm, where);
    } else if (type == "CIRCLE") {
        addCircle(body, f, settings, cb, ptm, where);
    } else {
        qe::log(qe::LogLevel::Error, gamelog::kShapes, "Unknown fixtureType (%s in %s)", type.c_str(), where.c_str());
    }
}

}  // namespace

FixtureDef::~FixtureDef() {
    delete fixtureDef.shape;
    // Iterative, so a long list cannot exhaust the stack.
    FixtureDef* n = next;
    while (n) {
        FixtureDef* after = n->next;
        n->next = nullptr;
        delete n;
        n = after;
    }
}

BodyDef::~BodyDef() { delete firstFixture; }

GB2ShapeCache* GB2ShapeCache::sharedGB2ShapeCache() {
    static GB2ShapeCache* cache = new GB2ShapeCache;
    return cache;
}

void GB2ShapeCache::addShapesWithFile(const std::string& path) {
    qe::PlistResult file = qe::loadPlist(path);
    if (file.status == qe::PlistStatus::Missing) {
        qe::log(qe::LogLevel::Error, gamelog::kShapes, "Shape-file not found (%s)", path.c_str());
        return;
    }
    if (!file.ok() || !file.root.isDict()) {
        qe::log(qe::LogLevel::Error, gamelog::kShapes, "Shape-file malformed (%s)", path.c_str());
        return;
    }
    const qe::PlistValue& dict = file.root;
    if (dict.size() == 0) {
        qe::log(qe::LogLevel::Error, gamelog::kShapes, "plist file empty or not existing (%s)", path.c_str());
        return;
    }
    const qe::PlistValue& metadata = dict["metadata"];
    if (!metadata.isDict() || !hasKeys(metadata, {"format", "ptm_ratio"}, path + " metadata")) return;
    int format = metadata["format"].asInt();
    ptmRatio = metadata["ptm_ratio"].asFloat();
    qe::log(qe::LogLevel::Info, gamelog::kShapes, "ptmRatio = %f", ptmRatio);
    if (format != 1) qe::log(qe::LogLevel::Error, gamelog::kShapes, "Format not supported (%d in %s)", format, path.c_str());
    // Every length is divided by it: a zero or negative ratio would make every shape meaningless.
    if (!(ptmRatio > 0) || !std::isfinite(ptmRatio)) {
        qe::log(qe::LogLevel::Error, gamelog::kShapes, "ptm_ratio %f of %s is not a positive number; file ignored", ptmRatio,
                path.c_str());
        return;
    }

    for (const auto& entry : dict["bodies"].asDict()) {
        const std::string& name = entry.first;
        const qe::PlistValue& bodyData = entry.second;
        std::string where = path + " body " + name;
        if (!hasKeys(bodyData, {"anchorpoint"}, where)) continue;
        auto body = std::make_unique<BodyDef>();
        body->anchorPoint = bodyData["anchorpoint"].asPoint();
        int index = 0;
        for (const qe::PlistValue& f : bodyData["fixtures"].asArray()) {
            addFileFixture(*body, f, ptmRatio, where + " fixture " + std::to_string(index++));
        }
        shapeObjects[name] = std::move(body);
    }
}

void GB2ShapeCache::addFixturesToBody(b2Body* body, const std::string& shape) {
    auto pos = shapeObjects.find(shape);
    QE_ASSERT(pos != shapeObjects.end(), "shape name not loaded");
    for (FixtureDef* fix = pos->second->firstFixture; fix; fix = fix->next) {
        body->CreateFixture(&fix->fixtureDef);
    }
}

qe::Vec2 GB2ShapeCache::anchorPointForShape(const std::string& shape) {
    auto pos = shapeObjects.find(shape);
    QE_ASSERT(pos != shapeObjects.end(), "shape name not loaded");
    return pos->second->anchorPoint;
}

void GB2ShapeCache::reset() { shapeObjects.clear(); }

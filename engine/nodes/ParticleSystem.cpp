/*
 * Reads an emitter's settings from a plist, simulates its particles in a preallocated pool and
 * draws them as spun, tinted quads. Loading fills config_, sizes the pool and picks a texture;
 * from then on update() emits what the passing time allows, steps the live particles and may take
 * the node out of its parent. The live ones occupy the first count_ slots of pool_, a rule that
 * emitting, stepping, drawing and resizing all depend on. Each particle stores the emitter's
 * placement at birth in a reference space chosen by position type, and draw() maps out of that
 * space again.
 */
#include "engine/nodes/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>

#include "engine/base/Assert.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/LogTags.h"
#include "engine/base/Plist.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrame.h"
#include "engine/nodes/SpriteFrameCache.h"

namespace qe {

namespace {

constexpr float kPi = 3.14159265358979f;
// Far more than any effect needs; a bigger pool in a file is a typo, not a wish.
constexpr unsigned kMaxPool = 10000;

// One generator for every system: the game's own draws never see it.
std::mt19937& engineRandom() {
    // The starting seed is fixed, so a process that makes the same draws in the same order gets
    // the same particles even if seedRandom() is not called.
    static std::mt19937 gen(0x5eed1234u);
    return gen;
}

// A value in [-1, 1].
float randMinus1To1() {
    static std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    return dist(engineRandom());
}

// Draws a number even when the variance is 0, so giving a setting a variance does not shift the
// draws after it. A value of 5 with a variance of 2 lands between 3 and 7.
float vary(float value, float variance) { return value + variance * randMinus1To1(); }

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The numbers of one particle file; a value that is not a finite number is counted and its default
// used, and the file is named once in the log for them.
class ConfigNumbers {
public:
    // Only a reference is kept, so the plist tree must outlive this object, as it does inside
    // readConfig().
    explicit ConfigNumbers(const PlistValue& root) : root_(root) {}
    float operator()(const char* key, float fallback) {
        const PlistValue& v = root_[key];
        // A key without a plain value counts as absent: it gets its default and is not added to
        // the bad ones.
        if (!v.isLeaf()) return fallback;
        float f = v.asFloat();
        if (std::isfinite(f)) return f;
        // Copied into a string because color() passes names built in temporaries, which are gone
        // after the call.
        if (bad_++ == 0) firstBad_ = key;
        return fallback;
    }
    // Components default to 0, so a colour left out of the file is transparent black and a
    // left-out variance changes nothing.
    Color4F color(const std::string& prefix) {
        auto& n = *this;
        return Color4F(n((prefix + "R").c_str(), 0), n((prefix + "G").c_str(), 0), n((prefix + "B").c_str(), 0),
                       n((prefix + "A").c_str(), 0));
    }
    // Once per file and process: a system made again from the same file says nothing new.
    void report(const std::string& file) const {
        static std::set<std::string> reported;
        if (bad_ == 0 || !reported.insert(file).second) return;
        QE_LOGW(logtag::kParticle, "%s: %u value(s) not a finite number, their defaults used (the first '%s')",
                file.c_str(), bad_, firstBad_.c_str());
    }

private:
    const PlistValue& root_;
    unsigned bad_ = 0;
    std::string firstBad_;
};

// A 32x32 white dot fading out from the centre, shared by every system without a picture.
Texture* softDot() {
    // Built at first use. The retain() below is held for the life of the process, so the pointer
    // stays valid while systems add and drop their own references through setTexture().
    static Texture* dot = nullptr;
    if (!dot) {
        constexpr int n = 32;
        std::vector<uint8_t> px(n * n * 4);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Distance from the middle, measured at the pixel's centre in units of the
                // 16-pixel radius. Pixel (15, 15) is about 0.044 away, so a is 0.956 and its
                // squared alpha comes to 233; pixel (0, 0) is about 1.37 away and clamps to 0.
                float dx = (x + 0.5f - n * 0.5f) / (n * 0.5f), dy = (y + 0.5f - n * 0.5f) / (n * 0.5f);
                float a = clamp01(1.0f - std::sqrt(dx * dx + dy * dy));
                uint8_t* p = &px[size_t(y * n + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = uint8_t(a * a * 255.0f + 0.5f);
            }
        dot = Texture::createWithRGBA(px.data(), n, n);
        dot->retain();
    }
    return dot;
}

// Writes to c only once the two required numbers have passed, so a rejected file leaves the
// caller's Config at its defaults.
bool readConfig(const PlistValue& root, const std::string& file, ParticleSystem::Config& c) {
    if (!root.isDict()) {
        QE_LOGW(logtag::kParticle, "%s: the root is not a dictionary; the system emits nothing", file.c_str());
        return false;
    }
    ConfigNumbers num(root);
    float maxParticles = num("maxParticles", 0);
    float life = num("life", 0);
    if (!(maxParticles >= 1) || !(life > 0)) {
        // Reported on this way out too: a maxParticles or life that is not finite falls back to 0
        // and ends up here, and the log should show why.
        num.report(file);
        QE_LOGW(logtag::kParticle, "%s: needs maxParticles >= 1 and life > 0; the system emits nothing", file.c_str());
        return false;
    }
    // Limited while still a float, because converting a float beyond the range of unsigned is
    // undefined. 50000 becomes 10000 and 1.7 becomes 1.
    c.maxParticles = unsigned(std::min(maxParticles, float(kMaxPool)));
    c.duration = num("duration", -1);
    c.life = life;
    c.lifeVar = num("lifeVar", 0);
    // The default rate fills the pool in one average lifetime: 200 particles that live 2 seconds
    // give 100 a second.
    c.emissionRate = num("emissionRate", float(c.maxParticles) / life);
    c.angle = num("angle", 0);
    c.angleVar = num("angleVar", 0);
    c.speed = num("speed", 0);
    c.speedVar = num("speedVar", 0);
    c.gravity = Vec2(num("gravityX", 0), num("gravityY", 0));
    c.radialAccel = num("radialAccel", 0);
    c.radialAccelVar = num("radialAccelVar", 0);
    c.tangentialAccel = num("tangentialAccel", 0);
    c.tangentialAccelVar = num("tangentialAccelVar", 0);
    c.sourceVar = Vec2(num("sourceVarX", 0), num("sourceVarY", 0));
    c.startSize = num("startSize", 0);
    c.startSizeVar = num("startSizeVar", 0);
    // Negative means that a particle keeps the size it started with; emitParticle() tests for it.
    c.endSize = num("endSize", -1);
    c.endSizeVar = num("endSizeVar", 0);
    c.startSpin = num("startSpin", 0);
    c.startSpinVar = num("startSpinVar", 0);
    c.endSpin = num("endSpin", 0);
    c.endSpinVar = num("endSpinVar", 0);
    c.startColor = num.color("startColor");
    c.startColorVar = num.color("startColorVar");
    c.endColor = num.color("endColor");
    c.endColorVar = num.color("endColorVar");
    c.additive = num("additive", 0) != 0;
    c.texture = root["texture"].asString();
    num.report(file);
    return true;
}

// Clamps after the variance is applied, so 0.9 varied by 0.3 stops at 1 instead of 1.2.
Color4F varyColor(const Color4F& v, const Color4F& w) {
    return Color4F(clamp01(vary(v.r, w.r)), clamp01(vary(v.g, w.g)), clamp01(vary(v.b, w.b)),
                   clamp01(vary(v.a, w.a)));
}

}  // namespace

void ParticleSystem::seedRandom(uint32_t seed) { engineRandom().seed(seed); }

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createAutoreleased<ParticleSystem>(plistFile);
}

bool ParticleSystem::init(const std::string& plistFile) {
    if (!Node::init()) return false;
    // A failed load leaves active_ false, the pool empty and texture_ null, so update() emits
    // nothing and draw() returns at once.
    if (loadFile(plistFile)) active_ = true;
    return true;
}

ParticleSystem::ParticleSystem() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

ParticleSystem::~ParticleSystem() {
    if (texture_) texture_->release();
}

bool ParticleSystem::loadFile(const std::string& plistFile) {
    PlistResult result = loadPlist(plistFile);  // logs a missing or malformed file itself
    if (!result.ok() || !readConfig(result.root, plistFile, config_)) return false;
    setTotalParticles(config_.maxParticles);
    blend_ = config_.additive ? BlendMode::Additive : BlendMode::Normal;
    loadTexture(config_.texture);
    return true;
}

void ParticleSystem::loadTexture(const std::string& name) {
    if (name.empty()) {
        setTexture(softDot());
        return;
    }
    // A file of this name wins over a sprite frame. One that exists but does not load goes to the
    // soft dot without a look in the frame cache.
    if (FileUtils::getInstance().isFileExist(name)) {
        if (Texture* t = TextureCache::getInstance().addImage(name)) {
            setTexture(t);
            return;
        }
    } else if (SpriteFrame* f = SpriteFrameCache::getInstance().getSpriteFrameByName(name)) {
        Texture* t = f->getTexture();
        setTexture(t);
        float tw = float(t->getPixelsWide()), th = float(t->getPixelsHigh());
        const Rect& r = f->getRect();
        // Has to come after setTexture(), which resets uv_ to the whole texture. Pixels become
        // fractions: a frame 64 wide at x 128 in a texture 512 wide gives u 0.25 and a width of
        // 0.125.
        uv_ = Rect(r.minX() / tw, r.minY() / th, r.size.width / tw, r.size.height / th);
        return;
    }
    // The cache or the frame lookup has logged the miss; the soft dot keeps the effect visible.
    setTexture(softDot());
}

void ParticleSystem::setPositionType(PositionType type) { positionType_ = type; }
ParticleSystem::PositionType ParticleSystem::getPositionType() const { return positionType_; }
void ParticleSystem::setDuration(float seconds) { config_.duration = seconds; }
float ParticleSystem::getDuration() const { return config_.duration; }
void ParticleSystem::setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
bool ParticleSystem::isAutoRemoveOnFinish() const { return autoRemove_; }
bool ParticleSystem::isActive() const { return active_; }
unsigned ParticleSystem::getParticleCount() const { return count_; }
unsigned ParticleSystem::getTotalParticles() const { return unsigned(pool_.size()); }
void ParticleSystem::setEmissionRate(float perSecond) { config_.emissionRate = perSecond; }
float ParticleSystem::getEmissionRate() const { return config_.emissionRate; }
Texture* ParticleSystem::getTexture() const { return texture_; }
void ParticleSystem::setBlendMode(BlendMode blend) { blend_ = blend; }
BlendMode ParticleSystem::getBlendMode() const { return blend_; }

// Drops the time saved towards the next particle but leaves elapsed_ alone; only resetSystem()
// starts the duration afresh.
void ParticleSystem::stopSystem() {
    active_ = false;
    emitCounter_ = 0;
}

void ParticleSystem::resetSystem() {
    // Enough to kill the particles, since emitParticle() overwrites every field of the slot it
    // takes.
    count_ = 0;
    elapsed_ = 0;
    emitCounter_ = 0;
    // A system whose file was rejected still has maxParticles 0 and stays idle here, even if
    // setTotalParticles() has given it a pool.
    active_ = config_.maxParticles > 0 && !pool_.empty();
}

// Shrinking cuts off the live particles with the highest indices: with 80 alive and a new size of
// 50, 30 vanish at once. The emission rate stays as it was.
void ParticleSystem::setTotalParticles(unsigned count) {
    count = std::min(count, kMaxPool);
    pool_.resize(count);
    count_ = std::min(count_, count);
}

void ParticleSystem::setTexture(Texture* texture) {
    // Retained before the old one is released: if both are the same texture and this is its last
    // reference, the other order would destroy it.
    if (texture) texture->retain();
    if (texture_) texture_->release();
    texture_ = texture;
    uv_ = Rect(0, 0, 1, 1);
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Emission stores this transform and draw() applies the inverse of its current value. Take a Free
// emitter that moves from x 100 to x 150: the particle's stored placement says 100, the inverse
// cancels the node's present 150, and the particle stays at 100. For Grouped both are the
// identity, so the particle goes along with the node.
Affine ParticleSystem::referenceFromNode() const {
    switch (positionType_) {
        case PositionType::Free: return getNodeToWorldTransform();
        case PositionType::Relative: return getNodeToParentTransform();
        case PositionType::Grouped: break;
    }
    return Affine::identity();
}

Vec2 ParticleSystem::getParticleWorldPosition(unsigned i) const {
    QE_ASSERT(i < count_, "particle index out of range");
    const Particle& p = pool_[i];
    // For Free the two factors cancel out, for Relative the parent's world transform remains, and
    // for Grouped the node's own.
    Affine worldFromReference = getNodeToWorldTransform() * referenceFromNode().inverse();
    return (worldFromReference * p.emitter).apply(p.offset);
}

void ParticleSystem::emitParticle() {
    const Config& c = config_;
    // There is no bounds check here: the caller must make sure that count_ is below pool_.size(),
    // as update() does.
    Particle& p = pool_[count_++];
    // With a lifeVar larger than life this can be 0; stepParticles() then removes the particle in
    // the same update.
    p.timeToLive = std::max(0.0f, vary(c.life, c.lifeVar));
    p.emitter = referenceFromNode();
    p.offset = Vec2(c.sourceVar.x * randMinus1To1(), c.sourceVar.y * randMinus1To1());
    float a = vary(c.angle, c.angleVar) * kPi / 180.0f;
    float speed = vary(c.speed, c.speedVar);
    p.velocity = Vec2(std::cos(a), std::sin(a)) * speed;
    p.radialAccel = vary(c.radialAccel, c.radialAccelVar);
    p.tangentialAccel = vary(c.tangentialAccel, c.tangentialAccelVar);

    Color4F start = varyColor(c.startColor, c.startColorVar), end = varyColor(c.endColor, c.endColorVar);
    // The floor keeps the divisions below finite for a particle born with no time to live.
    float life = std::max(p.timeToLive, 1e-6f);
    p.color = start;
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                           (end.a - start.a) / life);
    p.size = std::max(0.0f, vary(c.startSize, c.startSizeVar));
    // Reusing p.size makes deltaSize exactly 0, where a second draw would give the particle a
    // slight change of size.
    float endSize = c.endSize < 0 ? p.size : std::max(0.0f, vary(c.endSize, c.endSizeVar));
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = vary(c.startSpin, c.startSpinVar);
    p.deltaRotation = (vary(c.endSpin, c.endSpinVar) - p.rotation) / life;
}

void ParticleSystem::stepParticles(float dt) {
    unsigned i = 0;
    while (i < count_) {
        Particle& p = pool_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // The last live particle takes the dead one's slot: the pool stays packed.
            pool_[i] = pool_[--count_];
            // i stays put, because the slot now holds a particle that has not been stepped yet. If
            // the dead one was the last, it is copied onto itself and the loop ends.
            continue;
        }
        float len = p.offset.length();
        // At the emitter's origin there is no outward direction, so both accelerations are dropped
        // for this step instead of dividing by 0. With a sourceVar of 0 particles start exactly
        // there.
        Vec2 radial = len > 1e-6f ? p.offset / len : Vec2();
        // A quarter turn of the radial direction, (1, 0) to (0, 1), so a positive tangentialAccel
        // pushes counter-clockwise.
        Vec2 tangential(-radial.y, radial.x);
        Vec2 accel = config_.gravity + radial * p.radialAccel + tangential * p.tangentialAccel;
        // The velocity changes first and the new one moves the particle: (100, 0) under gravity
        // (0, -50) for 0.1 s becomes (100, -5) and moves it by (10, -0.5).
        p.velocity += accel * dt;
        p.offset += p.velocity * dt;
        p.color = Color4F(p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                          p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt);
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

void ParticleSystem::update(float dt) {
    // A rate of 0 would divide by zero below. It also holds elapsed_, so the duration does not run
    // down meanwhile.
    if (active_ && config_.emissionRate > 0) {
        float rate = 1.0f / config_.emissionRate;
        // No time is saved up while the pool is full, so freed slots are not met by a growing
        // backlog.
        if (count_ < pool_.size()) emitCounter_ += dt;
        // At 50 a second the interval is 0.02 s: a step of 0.05 s emits two particles and carries
        // 0.01 s over to the next update.
        while (count_ < pool_.size() && emitCounter_ > rate) {
            emitParticle();
            emitCounter_ -= rate;
        }
        elapsed_ += dt;
        // Tested after emitting, so even a duration of 0 can emit during its first update.
        if (config_.duration >= 0 && elapsed_ > config_.duration) stopSystem();
    }
    // Runs for a stopped system as well, so its particles can finish, and before the test below,
    // which then sees the last death in the same update.
    stepParticles(dt);
    if (!active_ && count_ == 0 && autoRemove_ && getParent()) {
        unscheduleUpdate();
        removeFromParent();  // may release this node: nothing after this line
    }
}

void ParticleSystem::draw(Renderer& renderer, const Affine& transform) {
    if (!texture_ || count_ == 0) return;
    Affine toWorld = transform * referenceFromNode().inverse();
    float opacity = getDisplayedOpacity() / 255.0f;
    const Color3B& tint = getColor();
    float u0 = uv_.minX(), u1 = uv_.maxX(), v0 = uv_.minY(), v1 = uv_.maxY();
    // With the rows stored the other way up, v is mirrored: 0.25 to 0.5 becomes 0.75 to 0.5.
    if (texture_->isFlippedRows()) {
        v0 = 1 - v0;
        v1 = 1 - v1;
    }
    // Written straight into the batch. A corner (sx, sy) of the square of half-size h spun by the
    // particle's angle is its centre plus sx and sy times the spun axes, so the emitter's placement
    // maps the centre and the two axes once and not each corner.
    size_t done = 0;
    // A run may hold fewer quads than were asked for, so the rest is queued again. The loop needs
    // at least one quad per run to end.
    while (done < count_) {
        VertexRun run = renderer.queueQuads(texture_, count_ - done, blend_);
        const float ru0 = run.mapU(u0), ru1 = run.mapU(u1), rv0 = run.mapV(v0), rv1 = run.mapV(v1);
        Vertex* out = run.vertices;
        for (size_t i = done; i < done + run.count; ++i, out += 4) {
            const Particle& p = pool_[i];
            float a = clamp01(p.color.a) * opacity;
            Color4B c = run.color(premultiplied(Color4B(uint8_t(clamp01(p.color.r) * tint.r + 0.5f),
                                                        uint8_t(clamp01(p.color.g) * tint.g + 0.5f),
                                                        uint8_t(clamp01(p.color.b) * tint.b + 0.5f),
                                                        uint8_t(a * 255 + 0.5f))));
            float h = p.size * 0.5f;
            // Spin is clockwise, like node rotation.
            float cs = h, sn = 0;
            if (p.rotation != 0) {  // an unspun particle needs no sine and cosine
                float r = -p.rotation * kPi / 180.0f;
                cs = std::cos(r) * h;
                sn = std::sin(r) * h;
            }
            const Affine m = toWorld * p.emitter;
            const Vec2 centre = m.apply(p.offset);
            // With size 16, a rotation of 90 and an identity m, cs is 0 and sn is -8: ax becomes
            // (0, -8) and ay (8, 0), a clockwise quarter turn.
            const Vec2 ax(m.a * cs + m.c * sn, m.b * cs + m.d * sn);    // (1, 0) spun and placed
            const Vec2 ay(m.c * cs - m.a * sn, m.d * cs - m.b * sn);    // (0, 1) spun and placed
            writeQuad(out, centre, ax, ay, ru0, ru1, rv1, rv0, c);
        }
        done += run.count;
    }
}

}  // namespace qe

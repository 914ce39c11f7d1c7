#pragma once
// A particle emitter loaded from a particle plist (see docs/formats.md). It schedules its own update
// while it is in the running scene. Variances are drawn from the system's own random generator, never
// the game's, so drawing particles never changes a run.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/Renderer.h"
#include "engine/scene/Node.h"

namespace qe {

class Texture;

class ParticleSystem : public Node {
public:
    enum class PositionType {
        Free,      // emitted particles stay where they were emitted in the world
        Relative,  // particles follow the emitter's parent
        Grouped,   // particles move with the emitter
    };
    // Never nullptr: a missing or malformed file logs one line and still gives a node, one that
    // emits nothing (with auto-remove on, it leaves its parent at its first update).
    static ParticleSystem* create(const std::string& plistFile);
    ~ParticleSystem() override;

    void setPositionType(PositionType type);
    PositionType getPositionType() const;
    // Seconds of emission; -1 emits for ever.
    void setDuration(float seconds);
    float getDuration() const;
    // Removes the node from its parent once emission has ended and the last particle died.
    void setAutoRemoveOnFinish(bool remove);
    bool isAutoRemoveOnFinish() const;
    // Stops emitting; live particles finish their lives.
    void stopSystem();
    // Kills every particle and starts emitting again from time 0.
    void resetSystem();
    // True while it is still emitting.
    bool isActive() const;
    unsigned getParticleCount() const;
    void setTotalParticles(unsigned count);
    unsigned getTotalParticles() const;
    void setEmissionRate(float perSecond);
    float getEmissionRate() const;
    void setTexture(Texture* texture);
    Texture* getTexture() const;
    void setBlendMode(BlendMode blend);
    BlendMode getBlendMode() const;

    // Where the particle at index i (< getParticleCount()) is, in world points.
    Vec2 getParticleWorldPosition(unsigned i) const;
    // Reseeds the generator every particle system draws from (tests and benchmarks).
    static void seedRandom(uint32_t seed);

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

    // The emitter's settings, as the plist gives them (angles in degrees, colours 0..1).
    struct Config {
        unsigned maxParticles = 0;
        float duration = -1;
        float emissionRate = 0;
        float life = 0, lifeVar = 0;
        float angle = 0, angleVar = 0;
        float speed = 0, speedVar = 0;
        Vec2 gravity;
        float radialAccel = 0, radialAccelVar = 0, tangentialAccel = 0, tangentialAccelVar = 0;
        Vec2 sourceVar;
        float startSize = 0, startSizeVar = 0, endSize = -1, endSizeVar = 0;
        float startSpin = 0, startSpinVar = 0, endSpin = 0, endSpinVar = 0;
        Color4F startColor, startColorVar, endColor, endColorVar;
        bool additive = false;
        std::string texture;
    };

protected:
    QE_CREATED_AUTORELEASED;
    ParticleSystem();
    using Node::init;
    // A file that cannot be read leaves an idle system (logged): the caller's effect is skipped, not its scene.
    bool init(const std::string& plistFile);

private:
    struct Particle {
        // The emitter's node space at emission, placed in the reference space. Offset, velocity and size
        // are in that node space, so the emitter's scale and rotation act on every position type.
        Affine emitter;
        Vec2 offset;  // from the emitter's origin
        Vec2 velocity;
        float radialAccel, tangentialAccel;
        Color4F color, deltaColor;
        float size, deltaSize;
        float rotation, deltaRotation;
        float timeToLive;
    };
    bool loadFile(const std::string& plistFile);
    void loadTexture(const std::string& name);
    void emitParticle();
    void stepParticles(float dt);
    // Node space to the space particles live in (world, parent or own, by position type).
    Affine referenceFromNode() const;

    Config config_;
    PositionType positionType_ = PositionType::Free;
    std::vector<Particle> pool_;
    unsigned count_ = 0;
    float emitCounter_ = 0;
    float elapsed_ = 0;
    bool active_ = false;
    bool autoRemove_ = false;
    Texture* texture_ = nullptr;
    Rect uv_{0, 0, 1, 1};  // the picture inside the texture, in texture coordinates (v down)
    BlendMode blend_ = BlendMode::Normal;
};

}  // namespace qe

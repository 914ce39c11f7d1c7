#pragma once
// A particle emitter loaded from a particle plist (see docs/formats.md). It schedules its own update
// while it is in the running scene. Variances are drawn from the system's own random generator, never
// the game's, so drawing particles never changes a run.
#include <string>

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
    // A missing or malformed file logs one line and gives nullptr.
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

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& transform) override;

protected:
    ParticleSystem();
};

}  // namespace qe

// The difficulty ramp: game speed, shot rhythm and, between volleys, the launch angle.
#include "GameScene.h"
#include "Helpers.h"

#include <algorithm>

// Ramps the run with elapsed time: game speed climbs from 0.5 to 1 over 180 seconds, and each
// finished volley sets the next launch angle.
void GameScene::updateDifficultParams(float dt) {
    elapsedTime += dt;
    timeScale = std::min(elapsedTime / 360, 0.5f) + 0.5f;
    float a = std::max(0.0f, std::min(elapsedTime / 60, 1.1f));
    // Starts at 1.7 and meets the 0.9 floor after 48 seconds (2 - 0.8 - 0.3).
    shotInterval = 2 - a - 0.3f;
    if (shotInterval < 0.9f) shotInterval = 0.9f;

    if (volleyDone) {
        // Starting below zero stretches the gap to 2.2 intervals.
        shotTimer = -(shotInterval * 1.2f);
        volleyDone = false;
        float r = tq::RandFloat(0, 1);
        float candidate = 75;
        if (r > 0.33f) candidate = 80;
        if (r > 0.66f) candidate = 85;
        float cap = 75;
        if (elapsedTime > 30) cap = 80;
        if (elapsedTime > 60) cap = 85;
        shotAngle = std::min(candidate, cap);
    }
}

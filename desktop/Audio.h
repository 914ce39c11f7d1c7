#pragma once
// Which audio backend the desktop binary uses.

// The window: SDL2_mixer when a device opens, else the silent backend.
void chooseWindowAudio();
// The headless runner: always the silent backend.
void chooseSilentAudio();

#pragma once
// Every timed action of the engine in one include.
#include "engine/action/Animate.h"
#include "engine/action/Delay.h"
#include "engine/action/Ease.h"
#include "engine/action/Fade.h"
#include "engine/action/Instant.h"
#include "engine/action/Move.h"
#include "engine/action/Repeat.h"
#include "engine/action/Rotate.h"
#include "engine/action/Scale.h"
#include "engine/action/Sequence.h"

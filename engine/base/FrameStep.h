#pragma once
// The longest time one frame may step the game. A real window's measured frame time is cut to it,
// `--dt` above it is refused and a replay holding a longer frame is refused: a stall (a breakpoint, a
// dragged window) then costs time instead of one giant physics step, and no file can hand the
// physics a step that takes minutes to run.
namespace qe {

constexpr float kMaxFrameDt = 0.1f;

}  // namespace qe

#pragma once
// The subsystem names that start the engine's log lines ("WARNING: TEXTURE: ..."), one per room, so
// a grep of a log finds every line of a subsystem under one name. The game keeps its own in
// Classes/GameLogTags.h.

namespace qe::logtag {

// base
inline constexpr char kAssert[] = "ASSERT";
inline constexpr char kFile[] = "FILE";
inline constexpr char kPlist[] = "PLIST";
inline constexpr char kStore[] = "STORE";
inline constexpr char kDevice[] = "DEVICE";
// gfx: textures, and the renderer with its render targets
inline constexpr char kTexture[] = "TEXTURE";
inline constexpr char kRender[] = "RENDER";
// audio
inline constexpr char kAudio[] = "AUDIO";
// scene
inline constexpr char kAction[] = "ACTION";
inline constexpr char kDirector[] = "DIRECTOR";
inline constexpr char kEvents[] = "EVENTS";
inline constexpr char kStartup[] = "STARTUP";
inline constexpr char kView[] = "VIEW";
// nodes
inline constexpr char kFont[] = "FONT";
inline constexpr char kParticle[] = "PARTICLE";
inline constexpr char kSprites[] = "SPRITES";
// ui
inline constexpr char kLayout[] = "LAYOUT";
// skeletal animation
inline constexpr char kSkeleton[] = "SKELETON";
// platform: the GL context, the window and its input, the headless runner, the desktop's share
inline constexpr char kGl[] = "GL";
inline constexpr char kInput[] = "INPUT";
inline constexpr char kRunner[] = "RUNNER";
inline constexpr char kWindow[] = "WINDOW";
inline constexpr char kShare[] = "SHARE";
// entry points and their bridges: the browser page and the Android host
inline constexpr char kWeb[] = "WEB";
inline constexpr char kJni[] = "JNI";

}  // namespace qe::logtag

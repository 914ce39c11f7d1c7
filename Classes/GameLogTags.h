#pragma once
// The subsystem names that start the game's log lines ("INFO: SHOP: ..."); the engine's are in
// engine/base/LogTags.h.

namespace gamelog {

inline constexpr char kApp[] = "APP";
inline constexpr char kDeathScene[] = "DEATHSCENE";
inline constexpr char kFacebook[] = "FACEBOOK";
inline constexpr char kGame[] = "GAME";
inline constexpr char kMenu[] = "MENU";
inline constexpr char kPlatform[] = "PLATFORM";
inline constexpr char kRecords[] = "RECORDS";
inline constexpr char kReplay[] = "REPLAY";
inline constexpr char kSave[] = "SAVE";
inline constexpr char kShapes[] = "SHAPES";
inline constexpr char kShop[] = "SHOP";

}  // namespace gamelog

#pragma once
// Every text the player reads, in one place, so that a translation can replace them all. Each is
// drawn as text in the game font ("HEADTH__.TTF"), never baked into a picture. Texts with a number
// are written with the number left out; the code that shows them puts it in.

namespace texts {

// The run: its goal, its hints and how it ends; the result and the records.
inline constexpr char kTutorialGoal[] = "Bounce the zumbits into their burrow";
inline constexpr char kFoxHint[] = "Foxes: let them fall!";
inline constexpr char kMissed[] = "Missed!";
inline constexpr char kNewBest[] = "New best!";
inline constexpr char kRunNuts[] = "Nuts caught: ";      // then the number
inline constexpr char kOneNut[] = "1 nut";
inline constexpr char kNutsAfterNumber[] = " nuts";      // after a number other than 1
inline constexpr char kRecordsScore[] = "Score";
inline constexpr char kRecordsNuts[] = "Nuts";
inline constexpr char kRecordsEnd[] = "Ended by";
inline constexpr char kRecordsDate[] = "Date";
inline constexpr char kReplayBadge[] = "Replay";         // then the run's date

// The settings screen and its how-to-play page.
const char* const kSettingsTitle = "Settings";
const char* const kMusicVolume = "Music";
const char* const kEffectsVolume = "Effects";
const char* const kReducedMotion = "Reduced motion";
const char* const kVibration = "Vibration";
const char* const kFullscreen = "Fullscreen";
const char* const kFallingNuts = "Falling nuts";
const char* const kLanguage = "Language";
const char* const kLanguageName = "English";
const char* const kHowToPlay = "How to play";
const char* const kOn = "On";
const char* const kOff = "Off";
const char* const kBack = "Back";
// The rules, a line each, beside their pictures.
const char* const kRuleCannon = "The cannon shoots zumbits into the air.";
const char* const kRulePillow = "Hold left or right to move the pillow.";
const char* const kRuleBurrow = "Bounce the zumbits into their burrow.";
const char* const kRuleFox = "Foxes: let them fall!";
const char* const kRuleWater = "A zumbit in the water ends the run.";

// The pause overlay.
const char* const kPaused = "Paused";
const char* const kResume = "Resume";
const char* const kSettings = "Settings";
const char* const kQuitRun = "Quit run";
const char* const kQuitRunQuestion = "Quit this run? Its score is lost.";
const char* const kQuitRunYes = "Quit";
const char* const kQuitRunNo = "Keep playing";

// The shop.
const char* const kShopItemLine = "Only the look changes";
const char* const kShopPrice = "Price: %d nuts";
const char* const kShopNoNuts = "Not enough nuts";
const char* const kShopSelected = "In use";
const char* const kShopNutToggle = "Nuts in the game";

}  // namespace texts

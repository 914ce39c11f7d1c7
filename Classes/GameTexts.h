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

}  // namespace texts

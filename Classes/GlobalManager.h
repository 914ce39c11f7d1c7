#pragma once
// The game state that outlives a scene: scores, totals, nuts, settings, owned items and selections,
// loaded once per process from the key-value store and written back by saveGameState.
#include <set>
#include <vector>

// One owned item: type 1 pillow, 2 push motor, 3 cannon; id 0 is the type's default item.
struct ItemNode {
    int type;
    int id;
};

// A finished run among the best ten, for the records screen.
struct RunRecord {
    int score = 0;
    int nuts = 0;       // caught in the run
    int deathKind = 1;  // the kind whose fall ended it: 1 zumbit, 3 thrown-back zumbit
    int at = 0;         // seconds since the epoch
    int replay = 0;     // N of replays/run-N.qmr, 0 when none was kept
};

class GlobalManager {
public:
    static GlobalManager* getInstance();
    // Test-only: puts the singleton back to its freshly constructed state.
    static void resetForTests();

    void loadGameState();
    // Writes everything in one batch of the store; true when it is stored (false: the store keeps
    // it in memory and writes it with its next commit).
    bool saveGameState();
    // True when a persisted field differs from what was last loaded or stored, or when the store
    // still holds a change it could not write.
    bool hasUnsavedChanges();

    int getRescueCount();
    int getDeathCount();
    int getHighScore();
    int getNuts();

    void rescuePlayer();
    void killPlayer();
    // runCount + 1, stopping at the largest int.
    void countRun();
    void insertScore(int score);
    void addNuts(int amount);
    // Keeps the run if it is among the ten best (best first; the earlier run first among equals).
    void addRunRecord(const RunRecord& record);
    // A run that has just finished, its replay already written: its record, and its replay as the
    // latest one the save knows of. Stored by the next saveGameState, with the death it counts.
    void recordFinishedRun(const RunRecord& record);
    // The replay numbers the save names: the records' and the latest run's.
    std::set<int> replaysInSave();

    // Item operations take the id first, then the type.
    bool isItemBought(int id, int type);
    int getItemCost(int id, int type);
    bool isEnoughtFunds(int id, int type);
    // Pays and records the item, then saves; nothing happens when the nuts do not cover the cost.
    void buyItem(int id, int type);

    // The selected item of each type (stored as "selpillow", "selpush" and "selcannon").
    int selectedPillow = 0;
    int selectedPush = 0;
    int selectedCannon = 0;
    bool nutsOn = true;
    bool musicOn = true;
    // Sound effects play (stored as "sfxon"); a setting beside the music's.
    bool sfxOn = true;
    int lastScore = 0;
    // Nuts caught in the run that just ended, written beside lastScore for the result.
    int lastNuts = 0;
    // The one-time fox hint has shown (stored as "foxhint").
    bool foxHintSeen = false;
    int runsSinceFollow = 0;
    int runsSinceInvite = 0;
    std::vector<ItemNode> items;
    int nuts = 0;
    int rescueCount = 0;
    int deathCount = 0;
    int highScore = 0;
    // Runs started (stored as "runs") and the ten best finished ones (stored as "rec0.score" to
    // "rec9.replay", "recs" of them), beside the totals of the records screen.
    int runCount = 0;
    std::vector<RunRecord> records;
    // N of the latest finished run's replays/run-N.qmr (stored as "lastreplay"): a replay numbered
    // above it was written by a run whose commit never came. -1 when a save from before this key has
    // runs (their replays are all taken as saved), 0 before the first.
    int lastReplay = 0;

    // The selection field of an item type.
    int& selectionOf(int type);

private:
    void loadSelections();
    void loadRunRecords();
    void saveRunRecords();
    GlobalManager();
    // The persisted fields as last loaded or stored, for hasUnsavedChanges.
    struct Persisted {
        int nuts, rescueCount, deathCount, highScore;
        bool nutsOn, musicOn, sfxOn, foxHintSeen;
        std::vector<bool> bought;
        std::vector<int> selected;
        int runCount;
        std::vector<int> records;  // each record's fields in order
        int lastReplay;
        bool operator==(const Persisted& o) const;
    };
    Persisted persisted();
    Persisted lastStored{};
};

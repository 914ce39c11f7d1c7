// The game state on a real SQLite save in a temporary writable directory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "GlobalManager.h"
#include "engine/base/FileUtils.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "engine/scene/ErrorStop.h"

namespace {

// Reads in binary so two copies of a file can be compared byte for byte. A file that cannot be
// opened gives an empty string.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test an empty save directory, a store not yet opened and a state at its defaults. The
// tests go on using gm after resetForTests(), so that call has to reset the object in place and
// leave the pointer valid.
class GlobalManagerTest : public ::testing::Test {
protected:
    std::string dir;
    GlobalManager* gm = nullptr;

    // The writable path is set before the store is reset, so the store's next opening lands in
    // this test's directory. mkdtemp overwrites the X's in the array, which is why the template is
    // not a string literal, and the slash lets callers write dir + "save.db".
    void SetUp() override {
        char tmpl[] = "/tmp/qm-gm-XXXXXX";
        dir = std::string(mkdtemp(tmpl)) + "/";
        qe::FileUtils::getInstance().setWritablePath(dir);
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        gm = GlobalManager::getInstance();
    }
    // The store is dropped before the directory goes, so no connection is left on a deleted file.
    void TearDown() override {
        qe::KeyValueStore::resetInstance();
        GlobalManager::resetForTests();
        std::filesystem::remove_all(dir);
    }
    qe::KeyValueStore& store() { return qe::KeyValueStore::getInstance(); }

    // Every key and value in the save file, read with a connection of its own.
    std::map<std::string, int> saved() {
        // The map stays empty when the file cannot be opened or has no kv table, and tests use
        // that to show that nothing was saved. Opening read-only also keeps this check from
        // creating the file itself.
        std::map<std::string, int> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir + "save.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &st, nullptr) == SQLITE_OK) {
                while (sqlite3_step(st) == SQLITE_ROW) {
                    rows[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = sqlite3_column_int(st, 1);
                }
            }
            // Finalizing a null statement does nothing, so a failed prepare needs no branch of its
            // own. The close stands outside the if because SQLite can hand back a connection even
            // when opening fails.
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return rows;
    }
    // Returns the state to its defaults and then loads, but leaves the store open. A test that
    // wants the values to come from a freshly opened file resets the store first.
    void reload() {
        GlobalManager::resetForTests();
        gm->loadGameState();
    }
};

// One purchasable item: its key in the store, its type and id, and its price in nuts. The fields
// run type, then id, while the GlobalManager calls take the id first.
struct Item {
    const char* key;
    int type, id, cost;
};
const Item catalogue[] = {
    {"tq1", 1, 1, 40},  {"tq2", 1, 2, 200}, {"tq3", 2, 1, 150}, {"tq4", 2, 2, 260}, {"tq5", 2, 3, 60},
    {"tq6", 2, 4, 300}, {"tq7", 2, 5, 60},  {"tq8", 3, 1, 90},  {"tq9", 3, 2, 30},
};

TEST_F(GlobalManagerTest, FirstLaunchGivesDefaultsAndTheThreeDefaultItems) {
    gm->loadGameState();
    EXPECT_EQ(gm->getHighScore(), 0);
    EXPECT_EQ(gm->getDeathCount(), 0);
    EXPECT_EQ(gm->getRescueCount(), 0);
    EXPECT_EQ(gm->getNuts(), 0);
    EXPECT_TRUE(gm->nutsOn);
    EXPECT_TRUE(gm->musicOn);
    EXPECT_TRUE(gm->sfxOn);
    EXPECT_EQ(gm->selectedPillow + gm->selectedPush + gm->selectedCannon, 0);
    // The defaults have id 0 and stand in the order type 3, 2, 1. Items loaded from the store come
    // after them, so other tests find the first owned item at index 3.
    ASSERT_EQ(gm->items.size(), 3u);
    EXPECT_EQ(gm->items[0].type, 3);
    EXPECT_EQ(gm->items[1].type, 2);
    EXPECT_EQ(gm->items[2].type, 1);
    for (int t = 1; t <= 3; t++) EXPECT_TRUE(gm->isItemBought(0, t)) << t;
    for (const Item& item : catalogue) EXPECT_FALSE(gm->isItemBought(item.id, item.type)) << item.key;
}

// Checks the mapping in both directions for each catalogue entry: a lone key in the store must
// load as exactly one item, and that item must save under exactly one tq key.
TEST_F(GlobalManagerTest, EachStoreKeyLoadsItsOwnItemAndSavesUnderItsOwnKey) {
    for (const Item& item : catalogue) {
        // The store is closed before its file is removed. An open connection would go on using the
        // unlinked file, and the next item would start with the previous one's keys.
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove(dir + "save.db");
        store().setBoolForKey(item.key, true);
        reload();
        ASSERT_EQ(gm->items.size(), 4u) << item.key;
        EXPECT_EQ(gm->items[3].type, item.type) << item.key;
        EXPECT_EQ(gm->items[3].id, item.id) << item.key;
        // The inner loop compares addresses, so ownership is expected for the one entry under test
        // and denied for the other eight.
        for (const Item& other : catalogue) {
            EXPECT_EQ(gm->isItemBought(other.id, other.type), &other == &item) << item.key << " vs " << other.key;
        }

        // The file is deleted again while the state stays in memory. The key found afterwards must
        // therefore come from saveGameState() and not from the setBoolForKey() above.
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove(dir + "save.db");
        gm->saveGameState();
        std::map<std::string, int> rows = saved();
        EXPECT_EQ(rows[item.key], 1) << item.key;
        int tqKeys = 0;
        // rfind with position 0 can match only at the start, which makes it a prefix test, and
        // each match adds 1 to the count.
        for (const auto& row : rows) tqKeys += row.first.rfind("tq", 0) == 0;
        EXPECT_EQ(tqKeys, 1) << item.key;
    }
    // The id comes first: (1, 2) is the cloud push motor, (2, 1) the dino pillow.
    qe::KeyValueStore::resetInstance();
    std::filesystem::remove(dir + "save.db");
    store().setBoolForKey("tq3", true);
    reload();
    EXPECT_TRUE(gm->isItemBought(1, 2));
    EXPECT_FALSE(gm->isItemBought(2, 1));
}

TEST_F(GlobalManagerTest, LoadAppendsOwnedItemsInKeyOrder) {
    // The keys are written out of order, and tq4 is stored as false, which must not count as
    // owned: three defaults and three items make six.
    store().setBoolForKey("tq9", true);
    store().setBoolForKey("tq1", true);
    store().setBoolForKey("tq5", true);
    store().setBoolForKey("tq4", false);
    gm->loadGameState();
    ASSERT_EQ(gm->items.size(), 6u);
    // Type and id are folded into one number, type times ten plus id: tq1 gives 11, tq5 gives 23
    // and tq9 gives 32.
    EXPECT_EQ(gm->items[3].type * 10 + gm->items[3].id, 11);
    EXPECT_EQ(gm->items[4].type * 10 + gm->items[4].id, 23);
    EXPECT_EQ(gm->items[5].type * 10 + gm->items[5].id, 32);
}

TEST_F(GlobalManagerTest, SaveAndLoadRoundTripEveryPersistedField) {
    gm->highScore = 17;
    gm->deathCount = 40;
    gm->rescueCount = 3;
    gm->nuts = 125;
    gm->nutsOn = false;
    gm->musicOn = false;
    gm->sfxOn = false;
    gm->foxHintSeen = true;
    gm->selectedCannon = 2;
    gm->lastScore = 9;
    gm->runsSinceInvite = 2;
    gm->items.push_back(ItemNode{3, 2});
    gm->runCount = 4;
    gm->lastReplay = 6;
    gm->saveGameState();

    std::map<std::string, int> want = {{"hiscore", 17}, {"killed", 40}, {"rescue", 3}, {"nut", 125},
                                       {"nuton", 0},    {"musicon", 0}, {"sfxon", 0}, {"tq9", 1},
                                       {"runs", 4},     {"recs", 0},    {"lastreplay", 6}, {"selpillow", 0},
                                       {"selpush", 0},  {"selcannon", 2}, {"foxhint", 1}};
    EXPECT_EQ(saved(), want);

    qe::KeyValueStore::resetInstance();  // as at the next launch
    reload();
    EXPECT_EQ(gm->highScore, 17);
    EXPECT_EQ(gm->deathCount, 40);
    EXPECT_EQ(gm->rescueCount, 3);
    EXPECT_EQ(gm->nuts, 125);
    EXPECT_FALSE(gm->nutsOn);
    EXPECT_FALSE(gm->musicOn);
    EXPECT_FALSE(gm->sfxOn);
    EXPECT_TRUE(gm->foxHintSeen);
    EXPECT_TRUE(gm->isItemBought(2, 3));
    EXPECT_EQ(gm->selectedCannon, 2);
    EXPECT_EQ(gm->lastScore, 0);
    EXPECT_EQ(gm->runsSinceInvite, 0);
    EXPECT_EQ(gm->runCount, 4);
    EXPECT_EQ(gm->lastReplay, 6);
}

// After an error stop the state in memory is not the player's: no path may write it, and the store's
// file is left as it was.
TEST_F(GlobalManagerTest, NothingIsSavedAfterAnErrorStop) {
    gm->nuts = 125;
    gm->saveGameState();
    qe::KeyValueStore::resetInstance();  // closed, so the file holds everything
    const std::string before = readAll(dir + "save.db");
    reload();
    // From here on saving has to be refused. The nuts are raised to 999 so that the purchase
    // below, at a price of 300, is not turned down for lack of funds.
    qe::raiseErrorStop("physSheet.plist: body 'hiscoreObj' has no fixtures");
    gm->nuts = 999;
    gm->highScore = 50;
    gm->saveGameState();
    gm->buyItem(4, 2);  // a purchase saves too
    qe::KeyValueStore::resetInstance();
    // The stop is lifted only after the store has been closed, so the whole attempt to write ran
    // with it raised.
    qe::clearErrorStopForTests();
    EXPECT_EQ(readAll(dir + "save.db"), before);
    reload();
    EXPECT_EQ(gm->nuts, 125);
}

// Zero is a real value and -1 is not: the stored rescue count of 0 replaces 4, while hiscore at -1
// leaves 8. The killed and nut keys are absent, so 5 and 2 stay.
TEST_F(GlobalManagerTest, AbsentOrMinusOneCountersLeaveTheFieldsAlone) {
    gm->highScore = 8;
    gm->deathCount = 5;
    gm->rescueCount = 4;
    gm->nuts = 2;
    store().setIntegerForKey("hiscore", -1);
    store().setIntegerForKey("rescue", 0);
    gm->loadGameState();
    EXPECT_EQ(gm->highScore, 8);
    EXPECT_EQ(gm->deathCount, 5);
    EXPECT_EQ(gm->rescueCount, 0);
    EXPECT_EQ(gm->nuts, 2);
}

TEST_F(GlobalManagerTest, NutsAndRainbowCannonLoadButTheSelectionStaysDefault) {
    store().setIntegerForKey("nut", 25);
    store().setBoolForKey("tq9", true);
    gm->loadGameState();
    EXPECT_EQ(gm->getNuts(), 25);
    EXPECT_TRUE(gm->isItemBought(2, 3));
    EXPECT_EQ(gm->selectedCannon, 0);
}

// Selections are kept and come back; one naming an item the save does not own, or none at all (a save
// from before selections were kept), starts with the type's first item.
TEST_F(GlobalManagerTest, SelectionsSurviveARelaunchWhenTheyNameAnOwnedItem) {
    struct Case {
        std::vector<std::pair<const char*, int>> stored;
        int pillow, push, cannon;
    };
    const Case cases[] = {
        {{{"tq2", 1}, {"tq6", 1}, {"tq9", 1}, {"selpillow", 2}, {"selpush", 4}, {"selcannon", 2}}, 2, 4, 2},
        {{{"tq9", 1}}, 0, 0, 0},                                                // an old save
        {{{"selpillow", 1}, {"selpush", 9}, {"selcannon", -3}}, 0, 0, 0},       // not owned, not in the catalogue
        {{{"tq1", 1}, {"selpillow", 1}, {"selpush", 1}, {"selcannon", 2}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        for (const auto& [key, value] : c.stored) store().setIntegerForKey(key, value);
        gm->loadGameState();
        EXPECT_EQ(gm->selectedPillow, c.pillow);
        EXPECT_EQ(gm->selectedPush, c.push);
        EXPECT_EQ(gm->selectedCannon, c.cannon);
        EXPECT_FALSE(gm->hasUnsavedChanges());
        // What was loaded is what a save writes back, and a change is noticed and stored.
        gm->selectedCannon = 0;
        EXPECT_EQ(gm->hasUnsavedChanges(), c.cannon != 0);
        ASSERT_TRUE(gm->saveGameState());
        reload();
        EXPECT_EQ(gm->selectedPillow, c.pillow);
        EXPECT_EQ(gm->selectedPush, c.push);
        EXPECT_EQ(gm->selectedCannon, 0);
    }
}

TEST_F(GlobalManagerTest, SaveNeverWritesFalseSoABoughtItemStaysBought) {
    store().setBoolForKey("tq2", true);
    // This state never loaded tq2, so it does not own the dino pillow.
    gm->nuts = 1;
    gm->saveGameState();
    EXPECT_EQ(saved()["tq2"], 1);
    // Looks for the row itself, since reading rows["tq1"] would give 0 both for a stored false and
    // for no row at all.
    EXPECT_EQ(saved().count("tq1"), 0u);
    reload();
    EXPECT_TRUE(gm->isItemBought(2, 1));
}

TEST_F(GlobalManagerTest, BuyingPaysRecordsAndSavesOnlyWhenTheNutsCoverTheCost) {
    // Item (4, 2) is tq6 and costs 300, so 299 is one nut short and 300 is just enough. The exact
    // price must be accepted and leaves 0.
    gm->nuts = 299;
    gm->buyItem(4, 2);
    EXPECT_EQ(gm->nuts, 299);
    EXPECT_FALSE(gm->isItemBought(4, 2));
    EXPECT_EQ(gm->items.size(), 3u);
    EXPECT_EQ(saved().count("nut"), 0u);  // no save happened

    gm->nuts = 300;
    EXPECT_TRUE(gm->isEnoughtFunds(4, 2));
    gm->buyItem(4, 2);
    EXPECT_EQ(gm->nuts, 0);
    EXPECT_TRUE(gm->isItemBought(4, 2));
    EXPECT_EQ(saved()["tq6"], 1);
    EXPECT_EQ(saved()["nut"], 0);
    EXPECT_FALSE(gm->isEnoughtFunds(2, 3));
    // The default item of type 3 costs nothing, so even an empty purse covers it, while the 30
    // nuts for (2, 3) are out of reach.
    EXPECT_TRUE(gm->isEnoughtFunds(0, 3));
}

TEST_F(GlobalManagerTest, CostsComeFromTheCatalogueAndEverythingElseIsFree) {
    for (const Item& item : catalogue) EXPECT_EQ(gm->getItemCost(item.id, item.type), item.cost) << item.key;
    // These are the three default items, the first id past the end of each type, a type that does
    // not exist and a negative id. None of them is in the catalogue, so each costs 0.
    const int freeItems[][2] = {{0, 1}, {0, 2}, {0, 3}, {3, 1}, {6, 2}, {3, 3}, {1, 4}, {-1, 1}};
    for (const auto& f : freeItems) EXPECT_EQ(gm->getItemCost(f[0], f[1]), 0) << f[0] << "," << f[1];
}

TEST_F(GlobalManagerTest, CountersAndBestScore) {
    gm->highScore = 10;
    struct Case { int score, best; };
    // The cases share one running best: 9 and 10 leave it at 10, 11 raises it, and -5 is then
    // measured against 11.
    const Case cases[] = {{9, 10}, {10, 10}, {11, 11}, {-5, 11}};
    for (const Case& c : cases) {
        gm->insertScore(c.score);
        EXPECT_EQ(gm->getHighScore(), c.best) << c.score;
    }
    gm->rescuePlayer();
    gm->rescuePlayer();
    gm->killPlayer();
    gm->addNuts(50);
    gm->addNuts(1);
    EXPECT_EQ(gm->getRescueCount(), 2);
    EXPECT_EQ(gm->getDeathCount(), 1);
    EXPECT_EQ(gm->getNuts(), 51);
    EXPECT_EQ(saved().size(), 0u);  // none of these saves by itself
}

// A stored count near the largest int stays the largest int instead of wrapping negative, in memory
// and in the save.
TEST_F(GlobalManagerTest, CountersStopAtTheLargestIntAndSaveIt) {
    store().beginBatch();
    store().setIntegerForKey("nut", INT_MAX - 30);
    store().setIntegerForKey("rescue", INT_MAX);
    store().setIntegerForKey("killed", INT_MAX - 1);
    store().commitBatch();
    reload();
    // One more still fits: INT_MAX - 30 becomes INT_MAX - 29. The 50 that follow would pass the
    // limit by 21, so the count stops at INT_MAX.
    gm->addNuts(1);
    EXPECT_EQ(gm->getNuts(), INT_MAX - 29);
    gm->addNuts(50);  // a share reward
    EXPECT_EQ(gm->getNuts(), INT_MAX);
    gm->addNuts(1);
    gm->rescuePlayer();
    // The first kill takes the count from INT_MAX - 1 to the limit, and the second has to leave it
    // there.
    gm->killPlayer();
    gm->killPlayer();
    EXPECT_EQ(gm->getNuts(), INT_MAX);
    EXPECT_EQ(gm->getRescueCount(), INT_MAX);
    EXPECT_EQ(gm->getDeathCount(), INT_MAX);
    ASSERT_TRUE(gm->saveGameState());
    std::map<std::string, int> rows = saved();
    EXPECT_EQ(rows["nut"], INT_MAX);
    EXPECT_EQ(rows["rescue"], INT_MAX);
    EXPECT_EQ(rows["killed"], INT_MAX);
}

// Counters are read as 64-bit and kept within 0 ... INT_MAX: a value past int's range neither wraps
// into a small number nor into the absent -1 (which would restart the best score), and a negative one
// is not kept. Each value that had to be moved is logged with its key.
TEST_F(GlobalManagerTest, StoredCountersOutOfRangeAreClampedToZeroAndTheLargestInt) {
    struct Case {
        const char* name;
        int64_t stored;
        int read;
        bool logged;
    };
    const Case cases[] = {
        {"INT64_MAX", INT64_MAX, INT_MAX, true},   {"INT64_MIN", INT64_MIN, 0, true},
        {"2^32+7", (int64_t(1) << 32) + 7, INT_MAX, true}, {"-5", -5, 0, true},
        {"2^31", int64_t(1) << 31, INT_MAX, true},  {"INT_MAX", INT_MAX, INT_MAX, false},
        {"0", 0, 0, false},
    };
    const char* const keys[] = {"hiscore", "killed", "rescue", "nut"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove(dir + "save.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir + "save.db").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", nullptr, nullptr, nullptr);
        for (const char* key : keys) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "INSERT INTO kv VALUES(?1, ?2)", -1, &st, nullptr);
            sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 2, c.stored);
            sqlite3_step(st);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);

        std::vector<std::string> lines;
        qe::setLogSink([&](qe::LogLevel, const std::string& line) { lines.push_back(line); });
        GlobalManager::resetForTests();
        gm->highScore = 77;  // only an absent key leaves a field alone
        gm->loadGameState();
        qe::setLogSink(nullptr);
        EXPECT_EQ(gm->getHighScore(), c.read);
        EXPECT_EQ(gm->getDeathCount(), c.read);
        EXPECT_EQ(gm->getRescueCount(), c.read);
        EXPECT_EQ(gm->getNuts(), c.read);
        EXPECT_EQ(lines.size(), c.logged ? 4u : 0u);
        if (c.logged && !lines.empty()) {
            EXPECT_EQ(lines[0], "WARNING: SAVE: save.db: \"hiscore\" holds " + std::to_string(c.stored) +
                                    ", outside 0 to 2147483647; read as " + std::to_string(c.read));
        }
        // A run at the maximum stays there, and the save holds the clamped value.
        gm->killPlayer();
        gm->rescuePlayer();
        gm->addNuts(1);
        gm->countRun();
        ASSERT_TRUE(gm->saveGameState());
        std::map<std::string, int> rows = saved();
        const int after = c.read == INT_MAX ? INT_MAX : c.read + 1;
        EXPECT_EQ(rows["hiscore"], c.read);
        EXPECT_EQ(rows["killed"], after);
        EXPECT_EQ(rows["rescue"], after);
        EXPECT_EQ(rows["nut"], after);
    }
}

// What a quit saves: nothing when nothing changed since the load, else everything; after an error
// stop nothing at all.
TEST_F(GlobalManagerTest, UnsavedChangesAreTrackedAndSavingCanBeSwitchedOff) {
    store().setIntegerForKey("nut", 5);
    // The store holds only the nut count, so the other fields are at their defaults. That alone
    // must not count as an unsaved change.
    reload();
    EXPECT_FALSE(gm->hasUnsavedChanges());
    gm->nutsOn = false;
    EXPECT_TRUE(gm->hasUnsavedChanges());
    gm->nutsOn = true;
    gm->sfxOn = false;
    EXPECT_TRUE(gm->hasUnsavedChanges());
    gm->sfxOn = true;
    // Both switches are back at their loaded values, so there is nothing to save. A flag that was
    // merely set on each change would fail here.
    EXPECT_FALSE(gm->hasUnsavedChanges());
    gm->addNuts(1);
    EXPECT_TRUE(gm->hasUnsavedChanges());
    ASSERT_TRUE(gm->saveGameState());
    EXPECT_FALSE(gm->hasUnsavedChanges());
    gm->items.push_back(ItemNode{3, 2});
    EXPECT_TRUE(gm->hasUnsavedChanges());

    qe::raiseErrorStop("test: a file the game cannot run without");
    gm->addNuts(10);
    EXPECT_FALSE(gm->saveGameState());
    qe::clearErrorStopForTests();
    // The 6 is the loaded 5 plus the one nut saved before the stop. The ten added during the stop
    // and the pushed item must not have reached the file.
    EXPECT_EQ(saved()["nut"], 6);
    EXPECT_EQ(saved().count("tq9"), 0u);
}

// A child process saves ever higher numbers and reports each one through a pipe until it is
// killed. The parent then compares the file with the last number reported. Rounds share one save
// file, so the numbers go on climbing from round to round.
TEST_F(GlobalManagerTest, SaveKilledAtAnyMomentLeavesOneWholeSave) {
    // The fixed seed repeats the same delays in each run of the test, though where a kill lands
    // within a save still depends on scheduling.
    std::mt19937 rng(31337);
    std::uniform_int_distribution<int> delayMs(2, 30);
    for (int round = 0; round < 15; round++) {
        qe::KeyValueStore::resetInstance();  // the child opens its own connection
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            GlobalManager::resetForTests();
            gm->loadGameState();
            for (int i = gm->nuts + 1; i < 1000000; i++) {
                // Four counters get the same number and the music switch follows its parity, so a
                // file mixing two saves would show values that disagree.
                gm->highScore = gm->deathCount = gm->rescueCount = gm->nuts = i;
                gm->musicOn = i % 2 == 0;
                // Each save reported as stored is told to the test.
                if (gm->saveGameState() && write(fds[1], &i, sizeof i) != sizeof i) break;
            }
            // _exit leaves at once, without the exit handlers and static destructors the child
            // copied from the test process.
            _exit(0);
        }
        // The parent has to give up its own write end. While it stayed open, the draining loop
        // after the kill would wait for more data and never see the end of the pipe.
        close(fds[1]);
        // The kill comes after the child's first save, at a random moment of the ones after it.
        int committed = 0, v = 0;
        ASSERT_EQ(read(fds[0], &committed, sizeof committed), static_cast<ssize_t>(sizeof committed)) << round;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        kill(pid, SIGKILL);
        // With the child gone, the pipe holds only the reports not yet read. The last of them is
        // the newest save known to be stored.
        waitpid(pid, nullptr, 0);
        while (read(fds[0], &v, sizeof v) == sizeof v) committed = v;
        close(fds[0]);

        std::map<std::string, int> rows = saved();
        ASSERT_FALSE(rows.empty()) << "round " << round << ": every round checks a real save";
        // The child may die after storing a save but before reporting it, so with 41 as the last
        // report the file may hold 41 or 42, and nothing else.
        int n = rows["nut"];
        EXPECT_GE(n, committed) << "round " << round << ": a save reported as stored is there";
        EXPECT_LE(n, committed + 1) << "round " << round << ": at most the save in flight is extra";
        EXPECT_EQ(rows["hiscore"], n) << "round " << round;
        EXPECT_EQ(rows["killed"], n) << "round " << round;
        EXPECT_EQ(rows["rescue"], n) << "round " << round;
        EXPECT_EQ(rows["musicon"], n % 2 == 0 ? 1 : 0) << "round " << round;
        EXPECT_EQ(rows["nuton"], 1) << "round " << round;
    }
}

}  // namespace

namespace {

// The records screen's part of the state: the ten best runs, best first (the earlier among equals),
// and the runs counter, saved with the rest and read back as they were.
TEST_F(GlobalManagerTest, RunRecordsKeepTheTenBestAndSurviveASave) {
    // The list has ties and more than ten entries. The scores 0, 1 and 2 drop out, and they belong
    // to runs 4, 10 and 12.
    const int scores[] = {5, 9, 5, 0, 12, 9, 3, 7, 7, 1, 20, 2, 8};
    for (int i = 0; i < 13; ++i) {
        RunRecord r;
        r.score = scores[i];
        r.nuts = i;
        r.deathKind = i % 2 ? 3 : 1;
        r.at = 1798160400 + i;
        // The replay number is the position in the input plus one, which tells equal scores apart:
        // the two nines are runs 2 and 6 and must stay in that order.
        r.replay = i + 1;
        gm->addRunRecord(r);
    }
    gm->runCount = 14;
    ASSERT_EQ(gm->records.size(), 10u);
    const int bestScores[] = {20, 12, 9, 9, 8, 7, 7, 5, 5, 3};
    const int bestRuns[] = {11, 5, 2, 6, 13, 8, 9, 1, 3, 7};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(gm->records[i].score, bestScores[i]) << i;
        EXPECT_EQ(gm->records[i].replay, bestRuns[i]) << i;
    }
    EXPECT_TRUE(gm->hasUnsavedChanges());
    ASSERT_TRUE(gm->saveGameState());
    EXPECT_FALSE(gm->hasUnsavedChanges());
    std::vector<RunRecord> saved = gm->records;

    // Both the store and the state are dropped, so the values compared below must come from the
    // file. The local copy named saved holds what they should be.
    qe::KeyValueStore::resetInstance();
    GlobalManager::resetForTests();
    gm->loadGameState();
    EXPECT_EQ(gm->runCount, 14);
    ASSERT_EQ(gm->records.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(gm->records[i].score, saved[i].score);
        EXPECT_EQ(gm->records[i].nuts, saved[i].nuts);
        EXPECT_EQ(gm->records[i].deathKind, saved[i].deathKind);
        EXPECT_EQ(gm->records[i].at, saved[i].at);
        EXPECT_EQ(gm->records[i].replay, saved[i].replay);
    }
    EXPECT_FALSE(gm->hasUnsavedChanges());
}

// A store edited by hand: a count past ten and negative values are held to what the screen can show.
TEST_F(GlobalManagerTest, RunRecordsFromAnEditedStoreStayInRange) {
    // The count of 50 must be cut to 10, although only three records have any keys. The best score
    // is stored last, as rec2, so finding 30 in front shows that loading also sorts.
    store().setIntegerForKey("recs", 50);
    store().setIntegerForKey("runs", -4);
    store().setIntegerForKey("rec0.score", 3);
    store().setIntegerForKey("rec1.score", -8);
    store().setIntegerForKey("rec1.replay", -2);
    store().setIntegerForKey("rec2.score", 30);
    gm->loadGameState();
    EXPECT_EQ(gm->runCount, 0);
    ASSERT_EQ(gm->records.size(), 10u);
    EXPECT_EQ(gm->records[0].score, 30);
    EXPECT_EQ(gm->records[1].score, 3);
    // Covers the stored -8 and -2 as well as the records without keys: none may end up with a
    // negative score or replay number.
    for (const RunRecord& r : gm->records) {
        EXPECT_GE(r.score, 0);
        EXPECT_GE(r.replay, 0);
    }
}

// The latest saved replay: a fresh save starts at 0; a save with deaths but no note (from before it)
// is unknown (-1) and keeps it so until a run finishes, and the note never goes below a run's replay.
TEST_F(GlobalManagerTest, TheLatestSavedReplayIsKnownOrMarkedUnknown) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> stored;
        int loaded;
        int storedAfterRun;  // the note after a run with replay 9, or one without a replay (-2: absent)
        int runReplay;
    };
    const Case cases[] = {
        {"fresh", {}, 0, 9, 9},
        {"noted", {{"killed", 5}, {"lastreplay", 4}}, 4, 9, 9},
        {"from before the note", {{"killed", 5}}, -1, 9, 9},
        {"from before the note, run without replay", {{"killed", 5}}, -1, -2, 0},
        {"noted, run without replay", {{"killed", 5}, {"lastreplay", 4}}, 4, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::KeyValueStore::resetInstance();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (const auto& [key, value] : c.stored) store().setIntegerForKey(key, value);
        reload();
        EXPECT_EQ(gm->lastReplay, c.loaded);
        RunRecord r;
        r.score = 2;
        r.replay = c.runReplay;
        gm->recordFinishedRun(r);
        ASSERT_TRUE(gm->saveGameState());
        std::map<std::string, int> rows = saved();
        EXPECT_EQ(rows.count("lastreplay") ? rows["lastreplay"] : -2, c.storedAfterRun);
        EXPECT_EQ(gm->replaysInSave().count(9), c.runReplay == 9 ? 1u : 0u);
    }
}

}  // namespace

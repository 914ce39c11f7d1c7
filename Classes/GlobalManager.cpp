#include "GlobalManager.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "engine/base/Assert.h"
#include "engine/base/KeyValueStore.h"
#include "engine/base/Log.h"
#include "GameLogTags.h"
#include "engine/scene/ErrorStop.h"

namespace {

// Counters stop at the ends of int instead of wrapping (a wrapped nut count would be saved).
int saturatingAdd(int a, int b) {
    // The sum is made in long long because int overflow is undefined. INT_MAX + 1 becomes
    // 2147483648 there and is returned as INT_MAX.
    long long sum = static_cast<long long>(a) + b;
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

GlobalManager* sharedManager = nullptr;

// A counter as stored: read as 64-bit and kept within 0 ... INT_MAX, so a value past int's range
// neither wraps into a small number nor into the absent -1, and a negative one is not kept. A stored
// -1 is absent, as the design reads it: the field keeps its value.
void readCounter(qe::KeyValueStore& store, const char* key, int& field) {
    int64_t stored = store.getInteger64ForKey(key, -1);
    if (stored == -1) return;
    int64_t kept = std::clamp<int64_t>(stored, 0, INT_MAX);
    if (kept != stored)
        qe::log(qe::LogLevel::Warning, gamelog::kSave, "%s: \"%s\" holds %lld, outside 0 to %d; read as %lld",
                std::filesystem::path(store.path()).filename().c_str(), key, static_cast<long long>(stored), INT_MAX,
                static_cast<long long>(kept));
    field = static_cast<int>(kept);
}

// The purchasable items in store-key order "tq1" to "tq9", with their costs in nuts.
struct CatalogueItem {
    const char* key;
    int type;
    int id;
    int cost;
};

// The keys are what saved games contain, so changing one loses that purchase for existing players.
// loadGameState counts nine entries by hand and must change along with this table.
const CatalogueItem catalogue[] = {
    {"tq1", 1, 1, 40},  {"tq2", 1, 2, 200}, {"tq3", 2, 1, 150}, {"tq4", 2, 2, 260}, {"tq5", 2, 3, 60},
    {"tq6", 2, 4, 300}, {"tq7", 2, 5, 60},  {"tq8", 3, 1, 90},  {"tq9", 3, 2, 30},
};

}  // namespace

GlobalManager* GlobalManager::getInstance() {
    if (!sharedManager) sharedManager = new GlobalManager();
    return sharedManager;
}

// Assigns in place, so pointers already obtained from getInstance stay valid. Without an instance
// there is nothing to reset.
void GlobalManager::resetForTests() {
    if (sharedManager) *sharedManager = GlobalManager();
}

// The three default items are owned from the start. The snapshot comes last so that a fresh object
// does not count as changed.
GlobalManager::GlobalManager() {
    items.push_back(ItemNode{3, 0});
    items.push_back(ItemNode{2, 0});
    items.push_back(ItemNode{1, 0});
    lastStored = persisted();
}

void GlobalManager::loadGameState() {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    readCounter(store, "hiscore", highScore);
    readCounter(store, "killed", deathCount);
    readCounter(store, "rescue", rescueCount);
    readCounter(store, "nut", nuts);

    nutsOn = store.getBoolForKey("nuton", true);
    musicOn = store.getBoolForKey("musicon", true);
    sfxOn = store.getBoolForKey("sfxon", true);
    foxHintSeen = store.getBoolForKey("foxhint", false);

    bool bought[9];
    for (int i = 0; i < 9; i++) bought[i] = store.getBoolForKey(catalogue[i].key, false);
    for (int i = 0; i < 9; i++) {
        if (bought[i]) items.push_back(ItemNode{catalogue[i].type, catalogue[i].id});
    }
    loadSelections();
    loadRunRecords();
    lastStored = persisted();
}

// A selection names an owned item of its type; anything else (a save from before the selections were
// kept, or an edited one) starts with the type's default item, so a run never asks for a missing look.
void GlobalManager::loadSelections() {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    const std::pair<const char*, int> keys[] = {{"selpillow", 1}, {"selpush", 2}, {"selcannon", 3}};
    for (const auto& [key, type] : keys) {
        int id = store.getIntegerForKey(key, 0);
        if (id != 0 && (getItemCost(id, type) == 0 || !isItemBought(id, type))) {
            qe::log(qe::LogLevel::Warning, gamelog::kSave, "save.db: %s = %d names no owned item; the first one is selected",
                    key, id);
            id = 0;
        }
        selectionOf(type) = id;
    }
}

int& GlobalManager::selectionOf(int type) {
    QE_ASSERT(type >= 1 && type <= 3, "item types are 1 pillow, 2 push motor, 3 cannon");
    return type == 1 ? selectedPillow : type == 2 ? selectedPush : selectedCannon;
}

bool GlobalManager::saveGameState() {
    // Only the player's own state is ever written; a copy (a watched run's) saving would put its
    // totals over the player's.
    QE_ASSERT(this == sharedManager, "saveGameState called on a copy of the game state");
    // After an error stop the game never ran: whatever is in memory is not the player's progress, and
    // the save file is left exactly as it was, whichever path (quit, signal, background) asks.
    if (qe::errorStopRaised()) {
        qe::log(qe::LogLevel::Info, gamelog::kSave, "not saved: the game stopped at the error screen");
        return false;
    }
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    store.beginBatch();
    store.setIntegerForKey("hiscore", highScore);
    store.setIntegerForKey("killed", deathCount);
    store.setIntegerForKey("rescue", rescueCount);
    store.setIntegerForKey("nut", nuts);
    store.setBoolForKey("nuton", nutsOn);
    store.setBoolForKey("musicon", musicOn);
    store.setBoolForKey("sfxon", sfxOn);
    store.setBoolForKey("foxhint", foxHintSeen);
    store.setIntegerForKey("selpillow", selectedPillow);
    store.setIntegerForKey("selpush", selectedPush);
    store.setIntegerForKey("selcannon", selectedCannon);
    for (const CatalogueItem& item : catalogue) {
        if (isItemBought(item.id, item.type)) store.setBoolForKey(item.key, true);
    }
    saveRunRecords();
    if (!store.commitBatch()) return false;
    lastStored = persisted();
    return true;
}

bool GlobalManager::Persisted::operator==(const Persisted& o) const {
    return nuts == o.nuts && rescueCount == o.rescueCount && deathCount == o.deathCount &&
           highScore == o.highScore && nutsOn == o.nutsOn && musicOn == o.musicOn && sfxOn == o.sfxOn &&
           foxHintSeen == o.foxHintSeen &&
           bought == o.bought && selected == o.selected && runCount == o.runCount && records == o.records && lastReplay == o.lastReplay;
}

GlobalManager::Persisted GlobalManager::persisted() {
    Persisted p{nuts,   rescueCount, deathCount, highScore, nutsOn, musicOn, sfxOn, foxHintSeen, {},
                {selectedPillow, selectedPush, selectedCannon}, runCount, {}, lastReplay};
    for (const CatalogueItem& item : catalogue) p.bought.push_back(isItemBought(item.id, item.type));
    for (const RunRecord& r : records) p.records.insert(p.records.end(), {r.score, r.nuts, r.deathKind, r.at, r.replay});
    return p;
}

bool GlobalManager::hasUnsavedChanges() {
    return !(persisted() == lastStored) || qe::KeyValueStore::getInstance().hasPendingChanges();
}

int GlobalManager::getRescueCount() { return rescueCount; }
int GlobalManager::getDeathCount() { return deathCount; }
int GlobalManager::getHighScore() { return highScore; }
int GlobalManager::getNuts() { return nuts; }

void GlobalManager::rescuePlayer() { rescueCount = saturatingAdd(rescueCount, 1); }
void GlobalManager::killPlayer() { deathCount = saturatingAdd(deathCount, 1); }
void GlobalManager::countRun() { runCount = saturatingAdd(runCount, 1); }

void GlobalManager::insertScore(int score) {
    if (highScore < score) highScore = score;
}

void GlobalManager::addNuts(int amount) { nuts = saturatingAdd(nuts, amount); }

bool GlobalManager::isItemBought(int id, int type) {
    for (const ItemNode& item : items) {
        if (item.type == type && item.id == id) return true;
    }
    return false;
}

// Default and unknown items cost 0. Mind the argument order: id 1 of type 3 costs 90, but id 3 of
// type 1 is not in the table and gives 0.
int GlobalManager::getItemCost(int id, int type) {
    for (const CatalogueItem& item : catalogue) {
        if (item.type == type && item.id == id) return item.cost;
    }
    return 0;
}

bool GlobalManager::isEnoughtFunds(int id, int type) { return nuts >= getItemCost(id, type); }

// Having exactly the cost is enough: 90 nuts buy "tq8" and leave 0. The result of the save is not
// passed on; if it fails, the purchase remains in memory for a later save.
void GlobalManager::buyItem(int id, int type) {
    int cost = getItemCost(id, type);
    if (nuts < cost) return;
    nuts -= cost;
    items.push_back(ItemNode{type, id});
    saveGameState();
}

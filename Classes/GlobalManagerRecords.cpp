// The records screen's part of the game state: the runs counter and the ten best runs, kept in the
// store's kv table beside the rest of the game state, so they are saved by the same commit.
#include <algorithm>
#include <string>

#include "GlobalManager.h"
#include "engine/base/KeyValueStore.h"

namespace {

const int kRecordsKept = 10;

std::string recordKey(int i, const char* field) { return "rec" + std::to_string(i) + "." + field; }

}  // namespace

void GlobalManager::addRunRecord(const RunRecord& record) {
    auto after = std::find_if(records.begin(), records.end(), [&](const RunRecord& r) { return r.score < record.score; });
    records.insert(after, record);
    if (records.size() > size_t(kRecordsKept)) records.resize(kRecordsKept);
}

void GlobalManager::recordFinishedRun(const RunRecord& record) {
    addRunRecord(record);
    if (record.replay > 0) lastReplay = record.replay;
}

std::set<int> GlobalManager::replaysInSave() {
    std::set<int> numbers;
    for (const RunRecord& r : records)
        if (r.replay > 0) numbers.insert(r.replay);
    if (lastReplay > 0) numbers.insert(lastReplay);
    return numbers;
}

void GlobalManager::loadRunRecords() {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    // A save that has counted deaths but not noted the latest replay comes from before the note:
    // none of its replays can be told from one whose run never finished saving.
    lastReplay = store.getIntegerForKey("lastreplay", -1);
    if (lastReplay < 0) lastReplay = store.getIntegerForKey("killed", -1) > 0 ? -1 : 0;
    runCount = std::max(0, store.getIntegerForKey("runs", 0));
    int count = std::clamp(store.getIntegerForKey("recs", 0), 0, kRecordsKept);
    records.clear();
    for (int i = 0; i < count; ++i) {
        RunRecord r;
        r.score = std::max(0, store.getIntegerForKey(recordKey(i, "score"), 0));
        r.nuts = std::max(0, store.getIntegerForKey(recordKey(i, "nuts"), 0));
        r.deathKind = store.getIntegerForKey(recordKey(i, "death"), 1);
        r.at = store.getIntegerForKey(recordKey(i, "at"), 0);
        r.replay = std::max(0, store.getIntegerForKey(recordKey(i, "replay"), 0));
        // A store edited by hand keeps its rows, in the order the screen shows them.
        addRunRecord(r);
    }
}

void GlobalManager::saveRunRecords() {
    qe::KeyValueStore& store = qe::KeyValueStore::getInstance();
    store.setIntegerForKey("runs", runCount);
    store.setIntegerForKey("recs", static_cast<int>(records.size()));
    if (lastReplay >= 0) store.setIntegerForKey("lastreplay", lastReplay);
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        const RunRecord& r = records[i];
        store.setIntegerForKey(recordKey(i, "score"), r.score);
        store.setIntegerForKey(recordKey(i, "nuts"), r.nuts);
        store.setIntegerForKey(recordKey(i, "death"), r.deathKind);
        store.setIntegerForKey(recordKey(i, "at"), r.at);
        store.setIntegerForKey(recordKey(i, "replay"), r.replay);
    }
}

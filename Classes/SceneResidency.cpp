#include "SceneResidency.h"

#include "engine/nodes/Residency.h"

namespace tq {

namespace {
// The sheets whose large frames each scene draws (backdrops, banners, the water and the hill).
const qe::PictureSet kMenuDrawn = {{"menuSheet2d.plist"}, {}};
const qe::PictureSet kRunDrawn = {{"gameSheet2d.plist"}, {}};
const qe::PictureSet kResultDrawn = {{"fallSheet2d.plist"}, {"bgFall.png"}};
const qe::PictureSet kShopDrawn = {{"menuSheet22d.plist"}, {}};
const qe::PictureSet kRecordsDrawn = {{"menuSheet2d.plist"}, {}};

qe::PictureSet drawnBy(SceneKind kind) {
    switch (kind) {
        case SceneKind::Menu: return kMenuDrawn;
        case SceneKind::Run:
        case SceneKind::WatchedRun: return kRunDrawn;
        case SceneKind::Result: return kResultDrawn;
        case SceneKind::Shop: return kShopDrawn;
        case SceneKind::Records: return kRecordsDrawn;
    }
    return {};
}

qe::PictureSet join(std::initializer_list<const qe::PictureSet*> sets) {
    qe::PictureSet all;
    for (const qe::PictureSet* s : sets) {
        all.sheets.insert(all.sheets.end(), s->sheets.begin(), s->sheets.end());
        all.pictures.insert(all.pictures.end(), s->pictures.begin(), s->pictures.end());
    }
    return all;
}

// Where each scene can go: the menu to a run, the shop or the records; a run to its result (or,
// through the pause, the menu: see KeepMenuReachable); a watched run back to the records; the
// result to the menu or another run; the shop back to the menu under it, which can start a run at
// once (so the run's sheet stays rather than being read again on the way back); the records to the
// menu or a watched run.
qe::PictureSet nextOf(SceneKind kind) {
    switch (kind) {
        case SceneKind::Menu: return join({&kRunDrawn, &kShopDrawn, &kRecordsDrawn});
        case SceneKind::Run: return kResultDrawn;
        case SceneKind::WatchedRun: return kRecordsDrawn;
        case SceneKind::Result: return join({&kMenuDrawn, &kRunDrawn});
        case SceneKind::Shop: return join({&kMenuDrawn, &kRunDrawn});
        case SceneKind::Records: return join({&kMenuDrawn, &kRunDrawn});
    }
    return {};
}
}  // namespace

void EnterSceneResidency(SceneKind kind) { qe::Residency::getInstance().enter(drawnBy(kind), nextOf(kind)); }

void EnsureSceneDrawn(SceneKind kind) { qe::Residency::getInstance().keepAlso(drawnBy(kind)); }

void KeepMenuReachable() { qe::Residency::getInstance().keepAlso(kMenuDrawn); }

}  // namespace tq

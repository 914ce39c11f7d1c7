#include "engine/base/Ref.h"

#include <algorithm>

#include "engine/base/Assert.h"

namespace qe {

void Ref::release() {
    QE_ASSERT(refCount_ > 0, "release of an object without references");
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::instance().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::instance() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // Objects autoreleased while this drain runs (by destructors, say) land in objects_ again
    // and wait for the next drain, so each pooled entry is released exactly once here.
    draining_.swap(objects_);
    for (Ref* object : draining_) object->release();
    draining_.clear();
}

bool AutoreleasePool::contains(const Ref* object) const {
    return std::find(objects_.begin(), objects_.end(), object) != objects_.end();
}

AutoreleasePool::~AutoreleasePool() {
    // At process exit the pooled objects are let go without running their destructors: other
    // singletons they reference may already be gone.
    objects_.clear();
}

}  // namespace qe

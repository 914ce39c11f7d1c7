#pragma once
// Intrusive reference counting for the node tree and the objects it holds (actions, listeners).
// A new object starts with one reference owned by its creator; create() helpers hand that reference
// to the autorelease pool, which the director drains at the end of each frame. So a node created and
// never added to the tree is released at the end of the frame, and one that was added lives as long
// as its parent keeps it.
#include <vector>

namespace qe {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refCount_; }
    // Drops one reference; deletes the object when none is left.
    void release();
    // Hands the creator's reference to the pool: released once when the pool is drained.
    Ref* autorelease();
    int getReferenceCount() const { return refCount_; }

private:
    int refCount_ = 1;
};

// The pool of pending releases; the director drains it after every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& instance();
    void add(Ref* object) { objects_.push_back(object); }
    void drain();
    bool contains(const Ref* object) const;
    ~AutoreleasePool();

private:
    std::vector<Ref*> objects_;
    std::vector<Ref*> draining_;
};

// The one way the engine's create() functions build a pooled object: new T(), then init(args...); when
// init refuses, the object is deleted and nullptr returned, otherwise the creator's reference goes to
// the pool (so an object nobody keeps dies at the end of the frame). A class whose constructor or init
// is not public names it a friend with QE_CREATED_AUTORELEASED.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* obj = new T();
    if (!obj->init(static_cast<Args&&>(args)...)) {
        delete obj;
        return nullptr;
    }
    obj->autorelease();
    return obj;
}

}  // namespace qe

// In a class body: lets createAutoreleased reach a protected constructor and init.
#define QE_CREATED_AUTORELEASED \
    template <class Created, class... CreateArgs>   \
    friend Created* ::qe::createAutoreleased(CreateArgs&&...)

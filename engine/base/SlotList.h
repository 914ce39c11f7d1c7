#pragma once
// A list whose slots stay constructed when it is emptied, so growing it again is a size bump and the
// caller writes the new elements in place. The renderer refills thousands of vertices a frame; a
// vector would value-initialise every element it grows by before they are overwritten.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/base/Assert.h"

namespace qe {

template <class T>
class SlotList {
public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return slots_.data(); }
    const T* data() const { return slots_.data(); }
    // n more elements at the end, holding whatever their slots held: the caller overwrites them.
    T* grow(size_t n) {
        const size_t at = size_;
        if (slots_.size() < at + n) slots_.resize(std::max(at + n, slots_.size() * 2));
        size_ = at + n;
        return slots_.data() + at;
    }
    void shrinkTo(size_t n) {
        QE_ASSERT(n <= size_, "a slot list only shrinks here");
        size_ = n;
    }
    void clear() { size_ = 0; }
    void reserve(size_t n) {
        if (slots_.size() < n) slots_.resize(n);
    }
    void swap(SlotList& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(size_, other.size_);
    }

private:
    std::vector<T> slots_;
    size_t size_ = 0;
};

}  // namespace qe

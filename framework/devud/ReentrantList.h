#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pv {

// A list of pointers that may change while it is walked: removals during a walk leave null
// slots, compacted when the outermost walk ends. The first N elements live inline.
template <class T, size_t N>
class ReentrantList {
public:
    size_t size() const { return inlineCount_ + heap_.size(); }
    // The heap part is used only while every inline slot is, so the inline count decides.
    bool empty() const { return inlineCount_ == 0; }
    T*& at(size_t i) { return i < N ? inline_[i] : heap_[i - N]; }
    T* at(size_t i) const { return i < N ? inline_[i] : heap_[i - N]; }
    T* last() const { return at(size() - 1); }
    bool walking() const { return depth_ != 0; }

    void append(T* element) {
        if (inlineCount_ < N)
            inline_[inlineCount_++] = element;
        else
            heap_.push_back(element);
    }

    void remove(T* element) {
        for (size_t i = 0, n = size(); i < n; ++i) {
            if (at(i) != element)
                continue;
            if (!walking()) {
                at(i) = last();
                dropLast();
            } else if (i + 1 == n) {
                dropLast();
                dropTrailingNulls();
            } else {
                at(i) = nullptr;
            }
            return;
        }
    }

    T* popLast() {
        T* element = last();
        dropLast();
        if (walking())
            dropTrailingNulls();
        return element;
    }

    void clear() {
        inlineCount_ = 0;
        heap_.clear();
    }

    // Visits every element present at the time of its visit, in index order; the length is
    // re-read after each visit.
    template <class F>
    void walk(F f) {
        ++depth_;
        for (size_t i = 0; i < size(); ++i)
            if (T* element = at(i))
                f(element);
        endWalk();
    }

private:
    void dropLast() {
        if (heap_.empty())
            --inlineCount_;
        else
            heap_.pop_back();
    }
    void dropTrailingNulls() {
        while (!empty() && !last())
            dropLast();
    }
    void endWalk() {
        if (--depth_ != 0)
            return;
        for (size_t i = 0; i < size(); ++i) {
            if (at(i))
                continue;
            dropTrailingNulls();
            if (i >= size())
                break;
            at(i) = last();
            dropLast();
        }
    }

    T* inline_[N] = {};
    uint64_t inlineCount_ = 0;
    std::vector<T*> heap_;
    uint32_t depth_ = 0;
};

} // namespace pv

#pragma once

#include <cstdint>
#include <map>

namespace zt {

// An inclusive range of a value type; first > last is empty.
template <class T>
struct range_t {
    T first;
    T last;
    bool empty() const { return last < first; }
    bool operator==(const range_t& o) const { return first == o.first && last == o.last; }
};

// Values over the whole 64-bit address space: the value of an address is that of the entry
// with the greatest first address not above it. There is always an entry at 0.
template <class V>
class RangeValueMap {
public:
    using Map = std::map<uint64_t, V>;

    explicit RangeValueMap(const V& initial) { entries_.emplace(0, initial); }

    const V& at(uint64_t address) const { return std::prev(entries_.upper_bound(address))->second; }
    // The last address of the range that holds `address`.
    uint64_t rangeEnd(uint64_t address) const {
        auto next = entries_.upper_bound(address);
        return next == entries_.end() ? ~uint64_t(0) : next->first - 1;
    }
    // The first address of the range that holds `address`.
    uint64_t rangeStart(uint64_t address) const { return std::prev(entries_.upper_bound(address))->first; }

    // Neighbouring ranges with equal values merge; a merged range keeps the surviving entry.
    void assign(uint64_t first, uint64_t last, const V& v) {
        if (last == ~uint64_t(0)) {
            entries_.erase(entries_.upper_bound(first), entries_.end());
        } else {
            const V after = at(last + 1);
            entries_.erase(entries_.upper_bound(first), entries_.upper_bound(last + 1));
            if (!(after == v))
                entries_.emplace(last + 1, after);
        }
        auto exact = entries_.find(first);
        if (exact != entries_.end()) {
            if (first != 0 && std::prev(exact)->second == v)
                entries_.erase(exact);
            else
                exact->second = v;
            return;
        }
        if (at(first) == v)
            return;
        entries_.emplace(first, v);
    }

    const Map& entries() const { return entries_; }

private:
    Map entries_;
};

} // namespace zt

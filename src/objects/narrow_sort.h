// A stable sort for the per-frame lists whose keys lie in a narrow range (the hit list's enemy-side
// priorities, the enemies' x): counting passes over 8-bit digits of the key less the least key, only
// as many as the range between the least and the greatest key needs, so a few hundred keys within a
// screen's width cost two passes over 256 counts, with nothing spent on the digits every key shares.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

// Sorts items[0..n) by key(item), whose values must all lie within 2^32 of each other; `scratch`
// holds n items. Returns the one of the two buffers that holds the result.
template <typename T, typename Key>
T* NarrowSortBy(T* items, T* scratch, uint32_t n, Key key) {
    if (n < 2) return items;
    auto least = key(items[0]), most = least;
    for (uint32_t i = 1; i < n; ++i) {
        const auto k = key(items[i]);
        least = std::min(least, k);
        most = std::max(most, k);
    }
    const uint32_t range = static_cast<uint32_t>(most - least);
    const int passes = range == 0 ? 0 : (32 - __builtin_clz(range) + 7) / 8;
    const auto relative = [least, &key](const T& t) { return static_cast<uint32_t>(key(t) - least); };
    T* from = items;
    T* to = scratch;
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * 8;
        uint32_t counts[256] = {};
        for (uint32_t i = 0; i < n; ++i) ++counts[(relative(from[i]) >> shift) & 0xFF];
        uint32_t at = 0;
        for (uint32_t& c : counts) {
            const uint32_t k = c;
            c = at;
            at += k;
        }
        for (uint32_t i = 0; i < n; ++i) to[counts[(relative(from[i]) >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

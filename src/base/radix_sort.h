// A stable sort by a key for the per-frame lists (thousands of entries whose keys differ in few
// bits): counting passes over kDigitBits-wide digits of the key less the least key, each pass
// skipped when every key has the same digit there, so such keys cost one or two passes.
#pragma once
#include <algorithm>
#include <cstdint>

// Sorts items[0..n) by key(item), whose values must all lie within 2^32 of each other; `scratch`
// holds n items. Returns the one of the two buffers that holds the result.
template <int kDigitBits, typename T, typename Key>
T* RadixSortBy(T* items, T* scratch, uint32_t n, Key key) {
    constexpr int kDigits = 1 << kDigitBits, kPasses = (32 + kDigitBits - 1) / kDigitBits;
    constexpr uint32_t kMask = kDigits - 1;
    if (n < 2) return items;
    auto least = key(items[0]);
    for (uint32_t i = 1; i < n; ++i) least = std::min(least, key(items[i]));
    const auto relative = [least, &key](const T& t) { return static_cast<uint32_t>(key(t) - least); };
    // On the stack: the compiler then knows that no item stored aliases a count.
    uint32_t counts[kPasses][kDigits] = {};
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = relative(items[i]);
        for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][(k >> (pass * kDigitBits)) & kMask];
    }
    T* from = items;
    T* to = scratch;
    for (int pass = 0; pass < kPasses; ++pass) {
        uint32_t* c = counts[pass];
        const int shift = pass * kDigitBits;
        if (c[(relative(from[0]) >> shift) & kMask] == n) continue;
        uint32_t at = 0;
        for (int v = 0; v < kDigits; ++v) {
            const uint32_t k = c[v];
            c[v] = at;
            at += k;
        }
        for (uint32_t i = 0; i < n; ++i) to[c[(relative(from[i]) >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

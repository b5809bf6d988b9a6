// A stable sort by a key for the per-frame lists (thousands of entries whose keys differ in few
// bits): counting passes over kDigitBits-wide digits of the key less the least key, each pass
// skipped when every key has the same digit there, so such keys cost one or two passes.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

// Sorts items[0..n) by key(item), whose values must all lie within 2^32 of each other; `scratch`
// holds n items. Returns the one of the two buffers that holds the result.
template <int kDigitBits, typename T, typename Key>
T* RadixSortBy(T* items, T* scratch, uint32_t n, Key key) {
    constexpr int kDigits = 1 << kDigitBits, kPasses = (32 + kDigitBits - 1) / kDigitBits;
    if (n < 2) return items;
    auto least = key(items[0]);
    for (uint32_t i = 1; i < n; ++i) least = std::min(least, key(items[i]));
    auto digit = [&](const T& t, int pass) {
        return (static_cast<uint32_t>(key(t) - least) >> (pass * kDigitBits)) & (kDigits - 1);
    };
    // The game runs on one thread; a static table keeps the stack small.
    static uint32_t counts[kPasses][kDigits];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t i = 0; i < n; ++i)
        for (int pass = 0; pass < kPasses; ++pass) ++counts[pass][digit(items[i], pass)];
    T* from = items;
    T* to = scratch;
    for (int pass = 0; pass < kPasses; ++pass) {
        uint32_t* c = counts[pass];
        if (c[digit(from[0], pass)] == n) continue;
        uint32_t at = 0;
        for (int v = 0; v < kDigits; ++v) {
            const uint32_t k = c[v];
            c[v] = at;
            at += k;
        }
        for (uint32_t i = 0; i < n; ++i) to[c[digit(from[i], pass)]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

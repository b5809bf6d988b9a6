// Stable sorts by a key for the per-frame lists: counting passes over digits of the key less the
// least key. RadixSortBy (thousands of entries whose keys differ in few bits) counts every digit at
// once and skips each pass where every key has the same digit; NarrowSortBy (a few hundred keys
// within a narrow range, such as the enemies' x) runs only as many 8-bit passes as the range between
// the least and the greatest key needs, with nothing spent on the digits every key shares.
#pragma once
#include <algorithm>
#include <cstdint>

namespace radix_detail {

// One counting pass: turns the digit counts into places and moves every item to its place.
template <typename T, typename Relative>
void Scatter(const T* from, T* to, uint32_t n, uint32_t* counts, int digits, int shift, uint32_t mask,
             const Relative& relative) {
    uint32_t at = 0;
    for (int v = 0; v < digits; ++v) {
        const uint32_t k = counts[v];
        counts[v] = at;
        at += k;
    }
    for (uint32_t i = 0; i < n; ++i) to[counts[(relative(from[i]) >> shift) & mask]++] = from[i];
}

}  // namespace radix_detail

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
        radix_detail::Scatter(from, to, n, c, kDigits, shift, kMask, relative);
        std::swap(from, to);
    }
    return from;
}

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
        radix_detail::Scatter(from, to, n, counts, 256, shift, 0xFFu, relative);
        std::swap(from, to);
    }
    return from;
}

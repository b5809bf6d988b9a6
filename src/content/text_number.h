// Numbers in the text forms of the content formats: the whole word and nothing else, within the
// range the field allows.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>

// Whole numbers: decimal, 0x hex or 0 octal as strtol reads them.
inline bool ParseNumberInRange(const std::string& s, long lo, long hi, long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0' || x < lo || x > hi) return false;
    *v = x;
    return true;
}

// Real numbers as strtod reads them; NaN is never in range.
inline bool ParseRealInRange(std::string_view s, double lo, double hi, double* out) {
    const std::string copy(s);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (copy.empty() || *end != '\0' || !(v >= lo && v <= hi)) return false;
    *out = v;
    return true;
}

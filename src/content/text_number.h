// Whole numbers in the text forms of the content formats: decimal, 0x hex or 0 octal as strtol reads
// them, the whole word and nothing else, within the range the field allows.
#pragma once
#include <cstdlib>
#include <string>

inline bool ParseNumberInRange(const std::string& s, long lo, long hi, long* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    const long x = std::strtol(s.c_str(), &end, 0);
    if (*end != '\0' || x < lo || x > hi) return false;
    *v = x;
    return true;
}

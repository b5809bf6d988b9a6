// Edit distance over short names; the tables are small, so the plain two-row dynamic program is
// fast enough for every error a source can hold.
#include "content/near_name.h"

#include <algorithm>
#include <cctype>

namespace {

// std::tolower is undefined for negative arguments other than EOF, so the byte goes through
// unsigned char first; a plain char may be signed.
char Fold(char ch) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

// Three rows suffice: `before`, `prev` and `row` hold the distances for i-2, i-1 and i characters
// of `a`. The older row is there for swaps: "ab" against "ba" costs one edit through before[0] +
// 1, where two changes would cost 2.
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const bool same = Fold(a[i - 1]) == Fold(b[j - 1]);
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && Fold(a[i - 1]) == Fold(b[j - 2]) && Fold(a[i - 2]) == Fold(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // After both swaps `row` holds the stale oldest line, which the next round overwrites from
        // column 0.
        before.swap(prev);
        prev.swap(row);
    }
    return prev[b.size()];
}

}  // namespace

std::string NearestName(std::string_view word, const std::vector<std::string>& known) {
    // A word of 3 to 5 letters allows one edit, one of 9 allows three.
    const size_t limit = std::max<size_t>(1, word.size() / 3);
    std::string best;
    size_t bestDistance = limit + 1;
    for (const std::string& name : known) {
        const size_t d = Distance(word, name);
        if (d < bestDistance && d > 0) best = name, bestDistance = d;
        if (d == 0 && name != word) return name;  // differs in case only
    }
    return best;
}

std::string DidYouMean(std::string_view word, const std::vector<std::string>& known) {
    const std::string near = NearestName(word, known);
    return near.empty() ? "" : " (did you mean '" + near + "'?)";
}

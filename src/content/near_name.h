// "Did you mean" for names a text source gets wrong: the known name nearest to a word by edit
// distance (insertions, deletions, changes and swaps of neighbours), ignoring case, when it is
// near enough to be a likely slip rather than another word altogether.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The nearest of `known` to `word`, or empty when none lies within a third of the word's length
// (at least one edit). Ties go to the first in `known`.
std::string NearestName(std::string_view word, const std::vector<std::string>& known);

// " (did you mean 'NAME'?)" for the nearest name, or empty.
std::string DidYouMean(std::string_view word, const std::vector<std::string>& known);

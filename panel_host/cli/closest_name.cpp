// The edit distance between two names, and the closest of a list. Holds no state.
#include "closest_name.h"

#include <ctype.h>  // tolower

#include <algorithm>  // std::min

namespace panelhost {

size_t NameDistance(const std::string& a, const std::string& b) {
    // One row of the edit table is kept: after i letters of a, row[j] is the edits from those to
    // the first j letters of b.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            bool same = tolower(static_cast<unsigned char>(a[i - 1])) == tolower(static_cast<unsigned char>(b[j - 1]));
            // diagonal is the previous row's value at j - 1, saved before it was overwritten; a
            // replacement builds on it.
            row[j] = std::min(std::min(row[j] + 1, row[j - 1] + 1), diagonal + (same ? 0 : 1));
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "Sound5" has 6 characters, so 6 / 4 + 1 = 2 edits; even an empty name gets 1.
size_t MisspellingEdits(const std::string& name) { return name.size() / 4 + 1; }

std::string ClosestName(const std::string& name, const std::vector<std::string>& candidates, size_t mostEdits) {
    std::string best;
    size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        size_t d = NameDistance(name, candidate);
        if (candidate.empty() || d == 0 || d > mostEdits) continue;
        // Strictly fewer, so the first of equals stays.
        if (best.empty() || d < bestDistance) best = candidate, bestDistance = d;
    }
    return best;
}

std::string MeantName(const std::string& name, const std::vector<std::string>& candidates) {
    return ClosestName(name, candidates, MisspellingEdits(name));
}

}  // namespace panelhost

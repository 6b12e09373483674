// The name a misspelling meant: of the names a run, a check or a scenario
// knows, the one fewest edits away, when it is close enough to be meant.
// State: none.
#pragma once

#include <string>
#include <vector>

namespace panelhost {

// Edits (insertions, deletions, replacements) from one name to the other, in any letter case.
size_t NameDistance(const std::string& a, const std::string& b);

// The most edits a name of this length is still a misspelling of another
// after: about one a four letters, so that "Sound5" means Sound05 and
// "mp_engine" means no FSSoundIsOn.
size_t MisspellingEdits(const std::string& name);

// The candidate fewest edits away from the name (the first of equals), if no
// more than mostEdits; never one that differs from it in letter case alone
// (that is the name itself); empty: none.
std::string ClosestName(const std::string& name, const std::vector<std::string>& candidates,
                        size_t mostEdits = static_cast<size_t>(-1));

// The closest that a misspelling of the name could have meant; empty: none is close.
std::string MeantName(const std::string& name, const std::vector<std::string>& candidates);

}  // namespace panelhost

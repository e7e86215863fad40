#pragma once
// Entities a note seems to mention: titles in quotes, multi-word names and
// other proper names, found by their typography.
#include <string>
#include <string_view>
#include <vector>

#include "ai/analysis_request.hpp"
#include "ai/terms.hpp"

namespace kov::ai {

struct EntityCandidate {
    std::string name;
    std::string type;    // book, person, project or other
    std::string reason;  // why it was proposed, in the note's language
};

inline constexpr std::size_t kMaxEntityCandidates = 6;

// Candidates in order of first appearance, at most `kMaxEntityCandidates`:
// - a text in «», “”, „“ or straight double quotes (up to ten words): `book`;
// - two or more capitalised words in a row: `person` (`project` when one of
//   them is an acronym or holds a digit);
// - a single capitalised word: `project` when it is an acronym, mixes cases
//   inside (CamelCase) or is Latin in a Russian note, else `other`.
// A capitalised word that begins a sentence counts only if the word also
// appears capitalised inside a sentence. Inflected forms of one name (same
// stems) are one candidate shown in its most frequent form; a single word that
// is part of a longer name is dropped, and so is anything whose stems match an
// entity the note already has.
std::vector<EntityCandidate> find_entity_candidates(std::string_view text, const std::vector<EntityRef>& existing,
                                                    Language language);

}  // namespace kov::ai

#pragma once
// One sentence on the mood sent with a note set against the tone of its text.
#include <optional>
#include <string>

#include "ai/analysis_request.hpp"
#include "ai/terms.hpp"
#include "ai/tone.hpp"

namespace kov::ai {

// Names the level the user sees for the mood (or its absence) and says whether
// the text's tone agrees with it.
std::string mood_insight(const std::optional<MoodMark>& mood, const Tone& tone, Language language);

}  // namespace kov::ai

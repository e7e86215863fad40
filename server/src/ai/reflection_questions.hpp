#pragma once
// Questions for reflection built from a note's themes and mood.
#include <optional>
#include <string>
#include <vector>

#include "ai/analysis_request.hpp"
#include "ai/keywords.hpp"
#include "ai/terms.hpp"

namespace kov::ai {

inline constexpr std::size_t kMaxQuestions = 3;

// Up to three questions: one on the main theme, one linking the first two
// themes, one on the mood (or, without a mood, on a next step). Only themes that
// are nouns are asked about; without them a general question takes the theme's
// place.
std::vector<std::string> reflection_questions(const std::vector<Theme>& themes, const std::optional<MoodMark>& mood,
                                              Language language);

}  // namespace kov::ai

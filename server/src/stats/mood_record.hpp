#pragma once
// The mood of a note as the statistics count it, read from the note's stored
// content (the note envelope's `mood`).
#include <cstdint>
#include <optional>
#include <string_view>

#include "stats/statistics_report.hpp"

namespace kov::stats {

// The envelope's mood, leniently: a finite numeric `value` (rounded, clamped to
// 0-100) is required; an unknown `label` is derived from the value; the instant
// is `recordedAt`, or `saved_at_ms` when that is missing or not a time; activity
// labels are trimmed, blank ones dropped, repeats kept once.
std::optional<MoodRow> mood_from_content(std::string_view content, std::int64_t saved_at_ms);

// The number of words a text gains (whitespace-separated pieces), never negative.
std::int64_t words_added(std::string_view previous_text, std::string_view text);

}  // namespace kov::stats

#pragma once
// The request of an analysis, read from its JSON body.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kov::ai {

// The mood sent with a note: its value 0-100 and stored label.
struct MoodMark {
    int value = 50;
    std::string label;  // awful, bad, ok, good or great
};

struct EntityRef {
    std::string name;
    std::string type;
};

struct AnalysisRequest {
    std::string note_id;
    std::string title;
    std::string text;
    std::optional<MoodMark> mood;
    std::vector<EntityRef> entities;
};

// Reads `{ noteId, title, text, mood?, entities? }`. `noteId` and `text` must be
// strings (a missing title is empty); a mood without a finite numeric value is
// no mood; entities without a name are skipped. Throws std::invalid_argument
// with a Russian message for a body of the wrong shape.
AnalysisRequest read_analysis_request(const nlohmann::json& body);

// The level the user sees for a value: the nearest anchor of 0, 25, 50, 75,
// 100 (the earlier on a tie), as an index 0 (awful) to 4 (great).
int nearest_mood_level(int value);

// The titles of the five levels, worst first.
const char* mood_title(int level);

}  // namespace kov::ai

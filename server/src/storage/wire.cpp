#include "storage/wire.hpp"

#include <cstdio>
#include <ctime>

namespace kov::storage {

using nlohmann::json;

std::string iso_utc(std::int64_t ms) {
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ms % 1000));
    return buffer;
}

bool valid_note_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

static void add_records(json& out, const StoredNote& note) {
    if (!note.entities.is_null()) out["entities"] = note.entities;
    if (!note.mood.is_null()) out["mood"] = note.mood;
}

json summary_json(const StoredNote& note) {
    json out = {{"id", note.id}, {"title", note.title}, {"updatedAt", iso_utc(note.updated_at_ms)},
                {"version", note.version}};
    add_records(out, note);
    out["preview"] = note.preview;
    return out;
}

json note_json(const StoredNote& note) {
    json out = {{"id", note.id}, {"title", note.title}, {"content", note.content}};
    add_records(out, note);
    out["version"] = note.version;
    out["updatedAt"] = iso_utc(note.updated_at_ms);
    return out;
}

json activity_json(const MoodActivity& activity) {
    return {{"label", activity.label},
            {"source", activity.source},
            {"kind", activity.kind},
            {"usageCount", activity.usage_count}};
}

}  // namespace kov::storage

/*
 * Records of the storage layer become the JSON objects a client receives, and JSON values pass to
 * and from nullable text columns. Times leave as ISO text made from milliseconds. Optional parts
 * of a note are left out of the object when they are unset, so a client has to expect missing
 * keys.
 */
#include "storage/wire.hpp"

#include "common/utc_time.hpp"

namespace kov::storage {

using nlohmann::json;

// Parsing runs with exceptions off: bad text gives a discarded value, which becomes null here. One
// damaged column therefore reads like an absent one instead of failing the whole request.
json parse_json_column(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    json value = json::parse(*text, nullptr, false);
    return value.is_discarded() ? json(nullptr) : value;
}

// The counterpart of parse_json_column: a JSON null becomes SQL NULL and is read back as null, not
// stored as the text "null".
std::optional<std::string> json_column_or_null(const json& value) {
    if (value.is_null()) return std::nullopt;
    return value.dump();
}

// Size is in bytes, which equals characters here because a byte outside the listed ASCII ranges is
// refused. The explicit ranges do not depend on the locale.
bool valid_note_id(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    for (char c : id) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// Shared by the summary and the full note, so both leave out the same fields when they are null.
static void add_records(json& out, const StoredNote& note) {
    if (!note.entities.is_null()) out["entities"] = note.entities;
    if (!note.mood.is_null()) out["mood"] = note.mood;
}

json summary_json(const StoredNote& note) {
    json out = {{"id", note.id},
                {"title", note.title},
                {"updatedAt", common::format_iso_millis(note.updated_at_ms)},
                {"entryDate", common::format_iso_millis(note.entry_at_ms)},
                {"version", note.version}};
    add_records(out, note);
    out["preview"] = note.preview;
    // Unset marks give no key, while marks that are set but empty give an empty array. One mark
    // from 4 to 7 is written as [[4,7]].
    if (note.preview_marks) {
        json marks = json::array();
        for (auto [begin, end] : *note.preview_marks) marks.push_back({begin, end});
        out["previewMarks"] = std::move(marks);
    }
    return out;
}

json note_json(const StoredNote& note) {
    json out = {{"id", note.id}, {"title", note.title}, {"content", note.content}};
    add_records(out, note);
    out["version"] = note.version;
    out["updatedAt"] = common::format_iso_millis(note.updated_at_ms);
    out["entryDate"] = common::format_iso_millis(note.entry_at_ms);
    return out;
}

json activity_json(const MoodActivity& activity) {
    return {{"label", activity.label},
            {"source", activity.source},
            {"kind", activity.kind},
            {"usageCount", activity.usage_count}};
}

json revision_json(const Revision& revision) {
    // Sent as text, so a client that reads JSON numbers as doubles cannot lose digits of a large
    // id.
    return {{"id", std::to_string(revision.id)},
            {"version", revision.version},
            {"title", revision.title},
            {"savedAt", common::format_iso_millis(revision.saved_at_ms)},
            {"kind", revision.kind},
            {"words", revision.words}};
}

}  // namespace kov::storage

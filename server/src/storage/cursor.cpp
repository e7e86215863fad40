/*
 * Turns a list position into a base64url token and back: the token holds a JSON array of a leading
 * 1, the snapshot, the position and the note id, and decoding answers nothing for another shape.
 */
#include "storage/cursor.hpp"

#include <nlohmann/json.hpp>

#include "crypto/encoding.hpp"

namespace kov::storage {

using nlohmann::json;

std::string encode_cursor(const ListCursor& cursor) {
    json fields = json::array({1, cursor.snapshot_ms, cursor.position_ms, cursor.note_id});
    return crypto::base64url_encode(fields.dump());
}

std::optional<ListCursor> decode_cursor(std::string_view text) {
    if (text.empty() || text.size() > 1024) return std::nullopt;
    auto bytes = crypto::base64url_decode(text);
    if (!bytes) return std::nullopt;
    // Text that is not JSON gives a discarded value instead of an exception, and is_array refuses
    // it; the size is checked before the elements are indexed.
    json fields = json::parse(*bytes, nullptr, false);
    if (!fields.is_array() || fields.size() != 4 || fields[0] != 1 || !fields[1].is_number_integer() ||
        !fields[2].is_number_integer() || !fields[3].is_string())
        return std::nullopt;
    ListCursor cursor{fields[1].get<std::int64_t>(), fields[2].get<std::int64_t>(), fields[3].get<std::string>()};
    if (cursor.snapshot_ms < 0 || cursor.position_ms < 0) return std::nullopt;
    return cursor;
}

}  // namespace kov::storage

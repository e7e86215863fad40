/*
 * Packs the place a listing has reached into one base64url text and unpacks it again. Decoding
 * checks length, encoding, JSON shape, tag and ranges in turn, and a text failing one of them
 * gives nothing instead of an exception.
 */
#include "storage/cursor.hpp"

#include <nlohmann/json.hpp>

#include "crypto/encoding.hpp"

namespace kov::storage {

using nlohmann::json;

namespace {

// The first field tells the order: 1 for `updatedAt`, 3 for `entryDate`
// (which may lie before 1970).
constexpr int kUpdatedTag = 1;
constexpr int kEntryTag = 3;

}  // namespace

// For example, an `entry` listing begun at 2000 whose last note is "a", dated -500, becomes
// [3,2000,-500,"a"] before encoding.
std::string encode_cursor(const ListCursor& cursor) {
    json fields = json::array({cursor.order == ListOrder::entry ? kEntryTag : kUpdatedTag, cursor.snapshot_ms,
                               cursor.position_ms, cursor.note_id});
    return crypto::base64url_encode(fields.dump());
}

std::optional<ListCursor> decode_cursor(std::string_view text) {
    if (text.empty() || text.size() > 1024) return std::nullopt;
    auto bytes = crypto::base64url_decode(text);
    if (!bytes) return std::nullopt;
    json fields = json::parse(*bytes, nullptr, false);
    if (!fields.is_array() || fields.size() != 4 || !fields[0].is_number_integer() || !fields[1].is_number_integer() ||
        !fields[2].is_number_integer() || !fields[3].is_string())
        return std::nullopt;
    int tag = fields[0].get<int>();
    if (tag != kUpdatedTag && tag != kEntryTag) return std::nullopt;
    ListCursor cursor{fields[1].get<std::int64_t>(), fields[2].get<std::int64_t>(), fields[3].get<std::string>(),
                      tag == kEntryTag ? ListOrder::entry : ListOrder::updated};
    // A negative position is refused for `updated` alone, since entry dates may be negative.
    if (cursor.snapshot_ms < 0 || (cursor.order == ListOrder::updated && cursor.position_ms < 0)) return std::nullopt;
    return cursor;
}

}  // namespace kov::storage

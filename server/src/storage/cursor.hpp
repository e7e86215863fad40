// The opaque cursor of the note list. It remembers when the listing began
// (`snapshot_ms`) and the position of the last note given out, so that
// later pages keep the order of that moment: a note saved meanwhile is still
// found where it stood, and none is given out twice.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::storage {

// The order of a listing: newest `updatedAt` first, or newest `entryDate` first.
enum class ListOrder { updated, entry };

struct ListCursor {
    std::int64_t snapshot_ms;
    std::int64_t position_ms;  // the last note's `updatedAt` (or `entryDate`) as of the snapshot
    std::string note_id;       // the last note's id (ties at the same time)
    ListOrder order = ListOrder::updated;
};

std::string encode_cursor(const ListCursor& cursor);
// Nothing when the text is not a cursor this service made.
std::optional<ListCursor> decode_cursor(std::string_view text);

}  // namespace kov::storage

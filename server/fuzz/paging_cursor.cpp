// The `cursor` of a notes listing: any text decodes to a cursor or nothing,
// and a decoded cursor encodes back to one that decodes the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "storage/cursor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto cursor = kov::storage::decode_cursor(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!cursor) return 0;
    auto again = kov::storage::decode_cursor(kov::storage::encode_cursor(*cursor));
    if (!again || again->snapshot_ms != cursor->snapshot_ms || again->position_ms != cursor->position_ms ||
        again->note_id != cursor->note_id)
        __builtin_trap();
    return 0;
}

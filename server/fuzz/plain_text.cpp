// The plain text of stored note content (JSON text or plain text).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json_depth.hpp"
#include "text/plain_text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view stored(reinterpret_cast<const char*>(data), size);
    // Stored content passed the nesting check when it was saved.
    if (!kov::common::json_depth_within(stored) && nlohmann::json::accept(stored)) return 0;
    (void)kov::text::extract_plain_text(stored);
    return 0;
}

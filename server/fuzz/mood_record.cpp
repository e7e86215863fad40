// The mood of a note envelope as the statistics record it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stats/mood_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view content(reinterpret_cast<const char*>(data), size);
    if (auto mood = kov::stats::mood_from_content(content, 1772400000000LL)) {
        if (mood->value < 0 || mood->value > 100) __builtin_trap();
    }
    (void)kov::stats::words_added(content.substr(0, size / 2), content.substr(size / 2));
    return 0;
}

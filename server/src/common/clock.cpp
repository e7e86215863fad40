#include "common/clock.hpp"

#include <chrono>

namespace kov::common {

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t now_seconds() { return now_ms() / 1000; }

}  // namespace kov::common

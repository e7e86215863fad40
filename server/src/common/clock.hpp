// The one wall clock of the server: every stored time comes from here.
#pragma once

#include <cstdint>

namespace kov::common {

// The time now, in milliseconds since the epoch (UTC).
std::int64_t now_ms();
// The time now, in whole seconds since the epoch (UTC).
std::int64_t now_seconds();

}  // namespace kov::common

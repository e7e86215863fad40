// How deeply JSON may nest. Parsing is iterative, but printing and walking a
// parsed value recurse once per level, so every JSON text from outside is
// checked with json_depth_within() before it is parsed.
#pragma once

#include <string_view>

namespace kov::common {

// The deepest nesting accepted: the outermost array or object is level 1.
inline constexpr int kMaxJsonDepth = 64;

// Whether the text nests arrays and objects at most `limit` levels deep,
// brackets inside strings not counted. The text need not be valid JSON.
bool json_depth_within(std::string_view text, int limit = kMaxJsonDepth);

}  // namespace kov::common

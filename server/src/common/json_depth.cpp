/*
 * Scans the text once with a depth counter and an in-string flag, without recursion, and stops at
 * the first bracket that goes too deep.
 */
#include "common/json_depth.hpp"

namespace kov::common {

bool json_depth_within(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            // Skips the escaped byte, so the quote in \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
            case '"': in_string = true; break;
            case '[':
            case '{':
                if (++depth > limit) return false;
                break;
            case ']':
            case '}':
                // Stray closers must not push the depth below zero, or they would offset later
                // nesting: "]][[" counts as 2 levels.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace kov::common

// Small UTF-8 helpers: decoding, encoding, case folding of the scripts notes
// are written in, whitespace collapsing and cutting at UTF-16 lengths (the
// unit in which the front end counts characters).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kov::common {

// Decodes the code point at `pos` and advances `pos`; an invalid byte yields
// U+FFFD and advances by one.
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t code_point);

// Lower case for Latin, Latin-1, Latin Extended-A, Greek and Cyrillic letters.
char32_t to_lower(char32_t code_point);
std::string to_lower(std::string_view text);

bool is_space(char32_t code_point);
// Trims and replaces every inner run of whitespace with one space.
std::string collapse_whitespace(std::string_view text);
// Trims whitespace at both ends.
std::string trim(std::string_view text);

// Length in UTF-16 code units.
std::size_t utf16_length(std::string_view text);
// The longest prefix of at most `limit` UTF-16 code units that does not split
// a character.
std::string_view utf16_prefix(std::string_view text, std::size_t limit);

}  // namespace kov::common

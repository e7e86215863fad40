// How many words a person wrote: the count the writing statistics keep and the
// front end shows.
#pragma once

#include <cstddef>
#include <string_view>

namespace kov::common {

// The number of whitespace-separated tokens of `text` (Unicode whitespace, as
// is_space): "один, два…три — четыре" has 4, the dash being one.
std::size_t count_words(std::string_view text);

}  // namespace kov::common

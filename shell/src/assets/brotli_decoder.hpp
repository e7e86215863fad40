#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace kov::shell {

// Raised when compressed bytes do not decode to exactly the expected size.
class BrotliDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decompresses a Brotli stream (RFC 7932) whose decompressed size is known.
std::string decompress_brotli(std::span<const std::uint8_t> compressed, std::size_t expected_size);

}  // namespace kov::shell

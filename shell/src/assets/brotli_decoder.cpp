/*
 * Decompresses a Brotli stream in one call and accepts the result only if it has exactly the
 * announced size.
 */
#include "assets/brotli_decoder.hpp"

#include <brotli/decode.h>

namespace kov::shell {

std::string decompress_brotli(std::span<const std::uint8_t> compressed, std::size_t expected_size) {
    std::string out(expected_size, '\0');
    // One spare byte lets a stream longer than announced show up as a size mismatch.
    out.push_back('\0');
    // Holds the buffer's capacity going in and the decoded length coming out. With 10 bytes
    // expected the capacity is 11: a stream of 11 fails the size check below, and one of 12 fails
    // in the decoder.
    std::size_t decoded_size = out.size();
    const auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded_size,
                                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS)
        throw BrotliDecodeError("Brotli stream is corrupt or longer than " + std::to_string(expected_size) + " bytes");
    if (decoded_size != expected_size) {
        throw BrotliDecodeError("Brotli stream decodes to " + std::to_string(decoded_size) + " bytes, expected " +
                                std::to_string(expected_size));
    }
    out.resize(expected_size);
    return out;
}

}  // namespace kov::shell

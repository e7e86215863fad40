#include "assets/brotli_decoder.hpp"

#include <brotli/decode.h>

namespace kov::shell {

std::string decompressBrotli(std::span<const std::uint8_t> compressed, std::size_t expectedSize) {
  std::string out(expectedSize, '\0');
  // One spare byte lets a stream longer than announced show up as a size mismatch.
  out.push_back('\0');
  std::size_t decodedSize = out.size();
  const auto result = BrotliDecoderDecompress(compressed.size(), compressed.data(), &decodedSize,
                                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) throw BrotliDecodeError("Brotli stream is corrupt or longer than " + std::to_string(expectedSize) + " bytes");
  if (decodedSize != expectedSize) {
    throw BrotliDecodeError("Brotli stream decodes to " + std::to_string(decodedSize) + " bytes, expected " +
                            std::to_string(expectedSize));
  }
  out.resize(expectedSize);
  return out;
}

}  // namespace kov::shell

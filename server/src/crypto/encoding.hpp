// Encodings and primitives over libsodium: base64 and base64url, random tokens, SHA-256
// and HMAC-SHA-256, constant-time comparison, sealing a message under a key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kov::crypto {

// Initialises libsodium; call once before any other function here.
void initialise();

std::string base64url_encode(std::string_view bytes);
// Standard base64 with padding.
std::string base64_encode(std::string_view bytes);
// Nothing when the text is not unpadded base64url.
std::optional<std::string> base64url_decode(std::string_view text);
std::string hex_encode(std::string_view bytes);

// `bytes` random bytes, base64url-encoded.
std::string random_token(std::size_t bytes = 32);
std::string random_bytes(std::size_t bytes);
std::string sha256(std::string_view data);
std::string hmac_sha256(std::string_view key, std::string_view message);
bool equal_constant_time(std::string_view a, std::string_view b);

// `message` encrypted and authenticated under a 32-byte `key` (a random nonce
// in front); open_sealed gives it back, or nothing for another key or
// altered bytes.
std::string seal(std::string_view key, std::string_view message);
std::optional<std::string> open_sealed(std::string_view key, std::string_view sealed);

}  // namespace kov::crypto

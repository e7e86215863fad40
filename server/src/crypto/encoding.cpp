/*
 * Passes byte strings through libsodium: an output string is made at full size, the library writes
 * into it, and it is cut where a terminating NUL or an unused tail is left. random_token chains
 * random_bytes into base64url_encode, and open_sealed reads back the layout that seal writes. No
 * state is kept here between calls.
 */
#include "crypto/encoding.hpp"

#include <sodium.h>

#include <stdexcept>

namespace kov::crypto {

void initialise() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}

static std::string base64_with(std::string_view bytes, int variant) {
    // The library's length counts the NUL: 32 bytes in the URL-safe variant give 44, so 43
    // characters remain after the cut.
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

std::string base64url_encode(std::string_view bytes) {
    return base64_with(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

std::string base64_encode(std::string_view bytes) { return base64_with(bytes, sodium_base64_VARIANT_ORIGINAL); }

std::optional<std::string> base64url_decode(std::string_view text) {
    std::string out(text.size(), '\0');
    size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, libsodium stops at a foreign character without failing, so the
    // text counts as decoded only when that pointer has reached its end.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                          &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

std::string hex_encode(std::string_view bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.resize(bytes.size() * 2);
    return out;
}

std::string random_bytes(std::size_t bytes) {
    std::string out(bytes, '\0');
    randombytes_buf(out.data(), out.size());
    return out;
}

std::string random_token(std::size_t bytes) { return base64url_encode(random_bytes(bytes)); }

std::string sha256(std::string_view data) {
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                       reinterpret_cast<const unsigned char*>(data.data()), data.size());
    return out;
}

std::string hmac_sha256(std::string_view key, std::string_view message) {
    // The init, update and final calls take a key of any length, where libsodium's one-shot
    // crypto_auth_hmacsha256 expects exactly 32 bytes.
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
    // sodium_memcmp reads a.size() bytes from both sides, so unequal sizes must be ruled out
    // first; its time depends on that size and not on where the bytes differ.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string seal(std::string_view key, std::string_view message) {
    if (key.size() != crypto_secretbox_KEYBYTES) throw std::invalid_argument("a sealing key has 32 bytes");
    // Layout: 24 bytes of nonce, 16 of MAC, then ciphertext as long as the message, so 100 bytes
    // seal to 140.
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + message.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(message.data()),
                          message.size(), bytes, reinterpret_cast<const unsigned char*>(key.data()));
    return out;
}

std::optional<std::string> open_sealed(std::string_view key, std::string_view sealed) {
    // A wrong key size gives nothing here, while seal throws. The shortest input let through has
    // 40 bytes, which stands for an empty message.
    if (key.size() != crypto_secretbox_KEYBYTES ||
        sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), bytes + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, bytes,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0)
        return std::nullopt;
    return out;
}

}  // namespace kov::crypto

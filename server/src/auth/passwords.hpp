// Password hashing with Argon2id at libsodium's interactive limits; at most two
// hashes (or checks) run at a time, so a burst of sign-ups cannot take all
// memory and cores. Blocking: call from a worker, never a network thread.
#pragma once

#include <string>
#include <string_view>

namespace kov::auth {

inline constexpr std::size_t min_password_length = 8;

// The encoded Argon2id hash (salt and parameters included).
std::string hash_password(std::string_view password);
// Whether `password` matches the encoded hash; false for a damaged hash.
bool verify_password(const std::string& encoded_hash, std::string_view password);
// A hash to verify against when the account does not exist, so that a wrong
// email costs as much time as a wrong password.
const std::string& decoy_hash();

}  // namespace kov::auth

#include "auth/passwords.hpp"

#include <sodium.h>

#include <stdexcept>

namespace kov::auth {

std::string hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verify_password(const std::string& encoded_hash, std::string_view password) {
    return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoy_hash() {
    static const std::string hash = hash_password("decoy password that matches nothing");
    return hash;
}

}  // namespace kov::auth

#include "auth/passwords.hpp"

#include <sodium.h>

#include <semaphore>
#include <stdexcept>

namespace kov::auth {
namespace {

// Each hash takes 64 MiB and a core for about 0.1 s: at most two run at once,
// the others wait their turn.
std::counting_semaphore<2> hashing_slots(2);

class HashingSlot {
public:
    HashingSlot() { hashing_slots.acquire(); }
    ~HashingSlot() { hashing_slots.release(); }
    HashingSlot(const HashingSlot&) = delete;
    HashingSlot& operator=(const HashingSlot&) = delete;
};

}  // namespace

std::string hash_password(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    HashingSlot slot;
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool verify_password(const std::string& encoded_hash, std::string_view password) {
    HashingSlot slot;
    return crypto_pwhash_str_verify(encoded_hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoy_hash() {
    static const std::string hash = hash_password("decoy password that matches nothing");
    return hash;
}

}  // namespace kov::auth

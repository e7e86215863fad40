// Access tokens: any text verifies to a user or nothing. Half the inputs are
// signed with the service's key first, so the payload reader is reached too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string key(32, 'k');
    static const kov::auth::TokenService tokens(key, 900);
    std::string input(reinterpret_cast<const char*>(data), size);
    (void)tokens.verify(input, 1'800'000'000);
    if (size > 0 && data[0] % 2 == 0) {
        std::string signing_input = kov::crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})") + "." +
                                    kov::crypto::base64url_encode(input.substr(1));
        std::string token =
            signing_input + "." + kov::crypto::base64url_encode(kov::crypto::hmac_sha256(key, signing_input));
        (void)tokens.verify(token, 1'800'000'000);
    }
    return 0;
}

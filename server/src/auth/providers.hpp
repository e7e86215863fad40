// Identity providers of the auth service. Each provider owns its pages under
// `/auth/<id>/...` (at least `start?redirect=URL[&state=NONCE]`) and ends a
// successful sign-in with start_session and finish_sign_in, passing the state
// on. The local provider "kov" (email and password)
// is the only one today; an OAuth/OIDC provider is one more class here that
// links the provider's subject to a user through the `identities` table.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http/message.hpp"

namespace kov::app {
struct Services;
}
namespace kov::http {
class Router;
}

namespace kov::auth {

struct IssuedTokens;

class IdentityProvider {
public:
    virtual ~IdentityProvider() = default;
    virtual std::string id() const = 0;
    virtual void register_routes(http::Router& router, app::Services& services) = 0;
};

// Every provider offered by GET /auth/providers, in order.
std::vector<std::shared_ptr<IdentityProvider>> make_identity_providers();

// The `redirect` parameter of a start page when its origin is allowed.
std::optional<std::string> allowed_redirect(const app::Services& services, const http::Request& request);

// The longest `state` a start page takes.
inline constexpr std::size_t max_state_length = 256;

// The `state` parameter of a start page: the client's sign-in nonce, handed
// back unchanged with the tokens. Absent is fine (nothing inside); one longer
// than `max_state_length` is refused (nothing outside).
std::optional<std::optional<std::string>> sign_in_state(const http::Request& request);

// Answers 303 to `redirect` with the new session's
// `#access_token=…&refresh_token=…&expires_in=…`, and `&state=…` when given.
http::Response finish_sign_in(const IssuedTokens& issued, const std::string& redirect,
                              const std::optional<std::string>& state);

}  // namespace kov::auth

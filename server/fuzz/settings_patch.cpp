// A settings patch (PATCH /auth/me/settings) merged into stored settings and
// written back as JSON text.
#include <cstddef>
#include <cstdint>

#include "auth/settings_merge.hpp"
#include "http/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kov::http::Request request;
    request.body.assign(reinterpret_cast<const char*>(data), size);
    try {
        auto body = kov::http::parse_json_object(request);
        const auto& patch = kov::http::require_object(body, "settings");
        static const auto stored = nlohmann::json::parse(R"({"featureFlags":{"a":true},"editor":{"widthPx":800}})");
        auto merged = kov::auth::merge_settings(stored, patch);
        // Merging again into its own result (as the next patch does) must hold too.
        (void)kov::auth::merge_settings(merged, patch).dump();
    } catch (const kov::http::HttpError&) {
    }
    return 0;
}

// The body of POST /ai/analyze as the AI service reads it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ai/analysis_request.hpp"
#include "http/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kov::http::Request request;
    request.body.assign(reinterpret_cast<const char*>(data), size);
    try {
        auto body = kov::http::parse_json_object(request);
        (void)kov::ai::read_analysis_request(body);
    } catch (const kov::http::HttpError&) {
    } catch (const std::invalid_argument&) {
        // A request the service answers with 400.
    }
    return 0;
}

// JSON answers, the JSON error shape and strict reading of JSON request bodies.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "http/message.hpp"

namespace kov::http {

using json = nlohmann::json;

// Thrown by handlers for any failure the client should see; the router turns
// it into `{ "error": code, "message": message, "details"?: details }`.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string code, std::string message, json details = nullptr)
        : std::runtime_error(message), status_(status), code_(std::move(code)), details_(std::move(details)) {}
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const json& details() const { return details_; }

private:
    int status_;
    std::string code_;
    json details_;
};

// A JSON body with the given status.
Response json_response(int status, const json& body);
inline Response json_ok(const json& body) { return json_response(200, body); }
// The JSON error body; `details` is left out when null.
Response error_response(int status, const std::string& code, const std::string& message, const json& details = nullptr);
Response no_content();

// The request body as a JSON object; 400 `json_too_deep` when it nests deeper
// than common::kMaxJsonDepth, 400 `invalid_json` when it does not parse and
// 400 `invalid_request` when it is not an object.
json parse_json_object(const Request& request);
// Raises the 400 `json_too_deep` error for `what` (a Russian noun phrase, such
// as "Содержимое заметки").
[[noreturn]] void refuse_deep_json(const char* what);

// Members of a request object; each throws 400 `invalid_request` naming the
// member when it is missing or of another type.
const std::string& require_string(const json& object, const char* member);
const json& require_array(const json& object, const char* member);
const json& require_object(const json& object, const char* member);
// Raises the 400 `invalid_request` error with a Russian message.
[[noreturn]] void bad_request(const std::string& message);

}  // namespace kov::http

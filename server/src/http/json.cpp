/*
 * Builds JSON answers and reads JSON request bodies. A handler first calls parse_json_object, then
 * takes members with the require functions; whatever does not fit is thrown as a 400 HttpError, so
 * the values returned need no further type check.
 */
#include "http/json.hpp"

#include "common/json_depth.hpp"

namespace kov::http {

Response json_response(int status, const json& body) {
    Response response;
    response.status = status;
    response.content_type = "application/json; charset=utf-8";
    // Compact output. Invalid UTF-8 in a string is written as the replacement character; the
    // default handler would throw here instead.
    response.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return response;
}

Response error_response(int status, const std::string& code, const std::string& message, const json& details) {
    json body = {{"error", code}, {"message", message}};
    if (!details.is_null()) body["details"] = details;
    return json_response(status, body);
}

Response no_content() {
    Response response;
    response.status = 204;
    return response;
}

void bad_request(const std::string& message) { throw HttpError(400, "invalid_request", message); }

void refuse_deep_json(const char* what) {
    throw HttpError(400, "json_too_deep",
                    std::string(what) + " вложено слишком глубоко: допускается не больше " +
                        std::to_string(common::kMaxJsonDepth) + " уровней.");
}

json parse_json_object(const Request& request) {
    // The depth is checked on the raw text, before the parser builds any nested values from it.
    if (!common::json_depth_within(request.body)) refuse_deep_json("Тело запроса");
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line turns into a 400.
    json value = json::parse(request.body, nullptr, false);
    if (value.is_discarded()) throw HttpError(400, "invalid_json", "Тело запроса не является корректным JSON.");
    if (!value.is_object()) bad_request("Ожидался JSON-объект.");
    return value;
}

// Returns a reference into `object`, as do the require functions built on it, so `object` must
// outlive the result and must not be a temporary. A member that is present but null is found here
// and then fails the caller's type check.
static const json& member_of(const json& object, const char* member) {
    auto it = object.find(member);
    if (it == object.end()) bad_request(std::string("Не указано поле ") + member + ".");
    return *it;
}

const std::string& require_string(const json& object, const char* member) {
    const json& value = member_of(object, member);
    if (!value.is_string()) bad_request(std::string("Поле ") + member + " должно быть строкой.");
    return value.get_ref<const std::string&>();
}

const json& require_array(const json& object, const char* member) {
    const json& value = member_of(object, member);
    if (!value.is_array()) bad_request(std::string("Поле ") + member + " должно быть списком.");
    return value;
}

const json& require_object(const json& object, const char* member) {
    const json& value = member_of(object, member);
    if (!value.is_object()) bad_request(std::string("Поле ") + member + " должно быть объектом.");
    return value;
}

}  // namespace kov::http
